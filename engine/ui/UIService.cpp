#include "engine/ui/UIService.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <array>
#include <type_traits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/RenderService.h"
#include "engine/render/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiKinds.h"
#include "engine/ui/UiParticleSystem.h"

namespace eng {

namespace {

// The game's face (Debian's fonts-quicksand) and the fallback for glyphs it lacks (fonts-dejavu-core).
const char* const kFontDirs[] = {"/usr/share/fonts/truetype/quicksand", "/usr/share/fonts/truetype/dejavu"};

std::string FontFile(bool bold, bool fallback) {
  if (fallback) return std::string(kFontDirs[1]) + (bold ? "/DejaVuSans-Bold.ttf" : "/DejaVuSans.ttf");
  return std::string(kFontDirs[0]) + (bold ? "/Quicksand-Bold.ttf" : "/Quicksand-Medium.ttf");
}

// The negated test also sends NaN to 0, which would otherwise reach the integer conversion. In
// between the value is rounded: 0.5 gives 127.5 and so 128.
uint8_t ToByte(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(std::lround(v * 255.0f));
}

// Writes out even when there is no overlap, with a width or height of zero. Rectangles that only
// share an edge count as apart.
bool Intersect(const Rect& a, const Rect& b, Rect& out) {
  float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  float x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
  out = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  return x1 > x0 && y1 > y0;
}

}  // namespace

// What a subtree inherits from the objects above it. It is passed by value, so a group or mask
// changes it for its own descendants and not for siblings.
struct UIService::Walk {
  float alpha = 1;
  bool blocks = true;
  bool interactable = true;
  bool clipped = false;
  Rect clip{};
  float scale = 1;
};

// What a node's parent hands it: the parent's rectangle in the parent's own units, the map from those
// units to target pixels, and the walk's opacity, switches and clip.
struct UIService::Inputs {
  Rect parentLocal;
  float sx = 1, sy = 1, tx = 0, ty = 0;
  Walk w;
  bool operator==(const Inputs& o) const;
};

// What the layout read on one object: whether it entered it, the components it found there and what
// they said, and its children by identity and order.
struct UIService::NodeState {
  bool entered = false;  // active and not being destroyed (the walk goes no further otherwise)
  uint8_t kinds = 0;
  RectTransform* rt = nullptr;  // the first rect transform and canvas on it
  Canvas* canvas = nullptr;
  size_t components = 0;
  uint64_t children = 0;
  std::array<float, 12> rect{};           // the rect transform's anchors, pivot, position, size and scale
  uint32_t watchBegin = 0, watchEnd = 0;  // its groups and graphics, in the walk's list of them
};

namespace {
// A float's bits (std::bit_cast, which the browser build's standard library does not have yet).
uint32_t BitsOf(float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}
}  // namespace

// A group's opacity and switches, or whether a graphic is enabled, as the layout read it.
struct UIService::Watch {
  const Component* component = nullptr;
  uint8_t kind = 0;
  uint8_t flags = 0;
  float alpha = 0;
  bool operator==(const Watch& o) const {
    return component == o.component && kind == o.kind && flags == o.flags && BitsOf(alpha) == BitsOf(o.alpha);
  }
};

struct UIService::Node {
  Ref<GameObject> go;
  Inputs in;
  NodeState state;
  uint32_t end = 0;                         // one past the last node of its subtree
  uint32_t placedBegin = 0, placedEnd = 0;  // the graphics its subtree placed
};

struct UIService::Root {
  Canvas* canvas = nullptr;
  float scale = 1;
  Rect rect{};
};

// One walk: the nodes and graphics it places, and where it is in the last walk's nodes.
struct UIService::Pass {
  std::vector<Node> nodes;
  std::vector<Watch> watches;
  std::vector<Placed> placed;
  bool keep = true;  // take over unchanged subtrees from the last walk
  uint32_t cursor = 0;
  std::unordered_map<const GameObject*, uint32_t> index;  // the last walk's nodes, made on first miss
};

namespace {

bool Same(float a, float b) { return BitsOf(a) == BitsOf(b); }
bool Same(const Rect& a, const Rect& b) {
  return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.width, b.width) && Same(a.height, b.height);
}

// A word-wise mix: every step is a bijection of the running value, so a single changed word always
// changes the result.
struct WordMix {
  uint64_t h = 1469598103934665603ull;
  void Add(uint64_t v) { h = (h ^ v) * 1099511628211ull; }
  void Add(const void* p) { Add(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p))); }
  void Add(float v) { Add(static_cast<uint64_t>(BitsOf(v))); }
};

bool g_checkKeptLayout = false;

uint64_t ChildrenKey(const Transform* t) {
  WordMix mix;
  const int n = t->childCount();
  mix.Add(static_cast<uint64_t>(n));
  for (int i = 0; i < n; ++i) mix.Add(t->GetChild(i));
  return mix.h;
}

std::array<float, 12> RectInputs(const RectTransform* rt, const Transform* t) {
  const Vector3 k = t->localScale();
  return {rt->anchorMin.x,        rt->anchorMin.y,        rt->anchorMax.x, rt->anchorMax.y, rt->pivot.x, rt->pivot.y,
          rt->anchoredPosition.x, rt->anchoredPosition.y, rt->sizeDelta.x, rt->sizeDelta.y, k.x,         k.y};
}

}  // namespace

UIService::UIService() {
  // Frame pacing (a window draws only frames that may look different): the interface is something to
  // draw when what a fresh layout places differs from what was drawn last. Only asked where frames are
  // skipped, so headless runs pay no second layout.
  if (Engine::HasCurrent()) {
    Engine* engine = &Engine::Current();
    busySource_ = engine->pacing().AddBusySource(
        [this, engine] {
          if (!engine->pacing().drawOnlyWhenBusy() || canvases_.empty()) return false;
          Layout();
          placedFingerprint_ = PlacedFingerprint();
          placedFrame_ = engine->time().frameCount;
          return placedFingerprint_ != drawnFingerprint_;
        },
        /*interfaceOnly=*/true);
  }
}

UIService::~UIService() {
  if (busySource_ && Engine::HasCurrent()) Engine::Current().pacing().RemoveBusySource(busySource_);
  if (overlayId_ && !renderLifetime_.expired() && Engine::HasCurrent())
    if (auto* render = Engine::Current().services().Find<RenderService>()) render->RemoveOverlay(overlayId_);
  for (auto& [key, font] : fonts_)
    if (font) TTF_CloseFont(font);
  fonts_.clear();
  if (ttfInitialised_) TTF_Quit();
}

UIService& UIService::Get() { return Engine::Current().services().Get<UIService>(); }

UIService* UIService::Existing() {
  return Engine::HasCurrent() ? Engine::Current().services().Find<UIService>() : nullptr;
}

// Adding a canvas twice keeps its first serial. One that was removed and added again gets a new
// serial, and so comes in front of others with an equal sorting order.
void UIService::AddCanvas(Canvas* c) {
  for (auto& r : canvases_)
    if (r.get() == c) return;
  c->serial_ = ++canvasSerial_;
  canvases_.emplace_back(c);
  EnsureOverlay();
}

void UIService::RemoveCanvas(Canvas* c) {
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(),
                                 [c](const Ref<Canvas>& r) { return !r || r.get() == c; }),
                  canvases_.end());
}

void UIService::EnsureOverlay() {
  if (!Engine::HasCurrent()) return;
  // The render service is made here if need be (it costs nothing without a target), so a target
  // attached later draws the interface from its first frame.
  auto* render = &Engine::Current().services().Get<RenderService>();
  if (overlayId_ && !renderLifetime_.expired()) return;
  renderLifetime_ = render->lifetime();
  overlayId_ = render->AddOverlay([this](SDL_Renderer* r) { Draw(r); },
                                  [this](std::vector<SDL_Rect>& changed) { return ChangesSinceDrawn(changed); });
}

// ---------------------------------------------------------------- layout

bool UIService::Inputs::operator==(const Inputs& o) const {
  return Same(parentLocal, o.parentLocal) && Same(sx, o.sx) && Same(sy, o.sy) && Same(tx, o.tx) && Same(ty, o.ty) &&
         Same(w.alpha, o.w.alpha) && w.blocks == o.w.blocks && w.interactable == o.w.interactable &&
         w.clipped == o.w.clipped && Same(w.clip, o.w.clip) && Same(w.scale, o.w.scale);
}

void UIService::SetCheckKeptLayout(bool on) { g_checkKeptLayout = on; }

using namespace ui;

void UIService::Layout() {
  const Engine& engine = Engine::Current();
  const int W = engine.config().screenWidth, H = engine.config().screenHeight;
  // Canvases in sorting order, then the order they were enabled: nearly always the order they are in
  // already from the last frame, which a stable sort would leave as it is.
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& r) { return !r; }),
                  canvases_.end());
  const auto drawsBefore = [](const Ref<Canvas>& a, const Ref<Canvas>& b) {
    return a->sortingOrder != b->sortingOrder ? a->sortingOrder < b->sortingOrder : a->serial_ < b->serial_;
  };
  if (!std::is_sorted(canvases_.begin(), canvases_.end(), drawsBefore))
    std::stable_sort(canvases_.begin(), canvases_.end(), drawsBefore);
  std::vector<Root> roots;
  roots.reserve(canvases_.size());
  for (auto& ref : canvases_) {
    Canvas* canvas = ref.get();
    if (!canvas || !canvas->isActiveAndEnabled()) continue;
    const float s = canvas->ScaleFactorFor(W, H);
    // The canvas's own rectangle is the whole target, in reference units.
    roots.push_back({canvas, s, Rect{0, 0, static_cast<float>(W) / s, static_cast<float>(H) / s}});
  }
  if (LayoutStale(roots)) Relayout(roots, true);
  if (g_checkKeptLayout) CheckKeptLayout();
}

bool UIService::ShapeChanged(const GameObject* go, const NodeState& s) {
  return go->components().size() != s.components || ChildrenKey(go->transform()) != s.children;
}

bool UIService::NodeUnchanged(const Node& n, bool shapeSame) const {
  const GameObject* go = n.go.get();
  if (!go) return false;
  const NodeState& s = n.state;
  const bool entered = go->activeInHierarchy() && !go->pendingDestroy();
  if (entered != s.entered) return false;
  if (!entered) return true;
  if (!shapeSame && ShapeChanged(go, s)) return false;
  if (s.rt) {
    const std::array<float, 12> now = RectInputs(s.rt, go->transform());
    if (std::memcmp(now.data(), s.rect.data(), sizeof now) != 0) return false;
  }
  for (uint32_t i = s.watchBegin; i < s.watchEnd; ++i)
    if (!(WatchOf(watches_[i].component, watches_[i].kind) == watches_[i])) return false;
  return true;
}

bool UIService::LayoutStale(const std::vector<Root>& roots) {
  bool stale = roots.size() != roots_.size() || layoutCount_ == 0;
  for (size_t i = 0; !stale && i < roots.size(); ++i)
    stale = roots[i].canvas != roots_[i].canvas || !Same(roots[i].scale, roots_[i].scale) ||
            !Same(roots[i].rect, roots_[i].rect);
  // While the hierarchy kept its shape, no object's components or children can have changed.
  const long structure = Engine::Current().transformChanges().structure;
  const bool shapeSame = structure == structureSeen_;
  changedBefore_.resize(nodes_.size() + 1);
  changedBefore_[0] = 0;
  for (size_t i = 0; i < nodes_.size(); ++i)
    changedBefore_[i + 1] = changedBefore_[i] + (NodeUnchanged(nodes_[i], shapeSame) ? 0 : 1);
  stale = stale || changedBefore_.back() > 0;
  if (!stale) structureSeen_ = structure;
  return stale;
}

void UIService::Relayout(std::vector<Root>& roots, bool keep) {
  // The check of a kept layout is no layout of its own: it stamps what it reaches as this one.
  if (keep || layoutCount_ == 0) ++layoutCount_;
  structureSeen_ = Engine::Current().transformChanges().structure;
  Pass pass;
  pass.keep = keep && changedBefore_.size() == nodes_.size() + 1;
  pass.nodes.reserve(nodes_.size());
  pass.placed.reserve(placed_.size());
  for (const Root& root : roots) {
    root.canvas->scaleFactor_ = root.scale;
    Inputs in;
    in.parentLocal = root.rect;
    in.sx = in.sy = root.scale;
    in.w.scale = root.scale;
    LayoutNode(root.canvas->gameObject(), in, pass);
  }
  nodes_ = std::move(pass.nodes);
  watches_ = std::move(pass.watches);
  placed_ = std::move(pass.placed);
  roots_ = std::move(roots);
  changedBefore_.clear();
}

void UIService::CheckKeptLayout() {
  std::vector<Placed> kept = placed_;
  std::vector<Root> roots = roots_;
  Relayout(roots, false);
  ENG_ASSERT(kept.size() == placed_.size(), "A kept layout places another number of graphics than a fresh one");
  for (size_t i = 0; i < kept.size() && i < placed_.size(); ++i) {
    const UiDrawItem &a = kept[i].item, &b = placed_[i].item;
    const bool same = kept[i].graphic.raw() == placed_[i].graphic.raw() && kept[i].blocks == placed_[i].blocks &&
                      Same(a.rect, b.rect) && Same(a.pixelSize.x, b.pixelSize.x) &&
                      Same(a.pixelSize.y, b.pixelSize.y) && Same(a.scale, b.scale) && Same(a.alpha, b.alpha) &&
                      a.interactable == b.interactable && a.clipped == b.clipped &&
                      (!a.clipped || Same(a.clip, b.clip));
    if (!same) {
      const Graphic* g = placed_[i].graphic.get();
      Log::Error("A kept layout differs from a fresh one at graphic {0} ({1})", i,
                 g && g->gameObject() ? g->gameObject()->name() : std::string("gone"));
    }
    ENG_ASSERT(same, "A kept layout differs from a fresh one");
  }
}

UIService::Watch UIService::WatchOf(const Component* c, uint8_t kind) {
  Watch w{c, kind};
  if (kind & kKindGroup) {
    const auto* g = static_cast<const CanvasGroup*>(c);
    w.alpha = g->alpha;
    w.flags = static_cast<uint8_t>((g->blocksRaycasts ? 1 : 0) | (g->interactable ? 2 : 0));
  } else {
    w.flags = c->enabled() ? 1 : 0;
  }
  return w;
}

UIService::NodeState UIService::ReadNode(const GameObject* go, std::vector<Watch>& watches) {
  NodeState s;
  s.entered = go->activeInHierarchy() && !go->pendingDestroy();
  s.watchBegin = s.watchEnd = static_cast<uint32_t>(watches.size());
  if (!s.entered) return s;
  const auto& components = go->components();
  s.components = components.size();
  for (const auto& c : components) {
    const Component* comp = c.get();
    const uint8_t kind = KindOf(comp);
    // The kind says what the component is, so a plain downcast finds the same object the checked cast did.
    if ((kind & kKindRect) && !s.rt) s.rt = static_cast<RectTransform*>(const_cast<Component*>(comp));
    if ((kind & kKindCanvas) && !s.canvas) s.canvas = static_cast<Canvas*>(const_cast<Component*>(comp));
    if (kind & (kKindGroup | kKindGraphic)) watches.push_back(WatchOf(comp, kind & (kKindGroup | kKindGraphic)));
    s.kinds |= kind;
  }
  s.watchEnd = static_cast<uint32_t>(watches.size());
  s.children = ChildrenKey(go->transform());
  if (s.rt) s.rect = RectInputs(s.rt, go->transform());
  return s;
}

// The last walk's node for this object, found where the walk is in it (or by looking it up); UINT32_MAX
// when it has none.
uint32_t UIService::FindKeptNode(const GameObject* go, Pass& pass) const {
  if (!pass.keep) return UINT32_MAX;
  uint32_t old = UINT32_MAX;
  if (pass.cursor < nodes_.size() && nodes_[pass.cursor].go.raw() == go) {
    old = pass.cursor;
  } else {
    if (pass.index.empty())
      for (uint32_t i = 0; i < nodes_.size(); ++i) pass.index.emplace(nodes_[i].go.raw(), i);
    if (auto it = pass.index.find(go); it != pass.index.end()) old = it->second;
  }
  if (old != UINT32_MAX && nodes_[old].go.get() != go) old = UINT32_MAX;
  return old;
}

// Nothing in the subtree at `old` changed and it is handed the same: its last result stands, moved over
// (the last walk's lists are dropped after this one).
void UIService::MoveOverKept(uint32_t old, Pass& pass) {
  const Node& was = nodes_[old];
  const uint32_t end = was.end, placedFrom = was.placedBegin, placedTo = was.placedEnd;
  const uint32_t nodeShift = static_cast<uint32_t>(pass.nodes.size()) - old;
  const uint32_t placedShift = static_cast<uint32_t>(pass.placed.size()) - placedFrom;
  const uint32_t watchFrom = was.state.watchBegin, watchTo = nodes_[end - 1].state.watchEnd;
  const uint32_t watchShift = static_cast<uint32_t>(pass.watches.size()) - watchFrom;
  for (uint32_t i = old; i < end; ++i) {
    Node& n = pass.nodes.emplace_back(std::move(nodes_[i]));
    n.end += nodeShift;
    n.placedBegin += placedShift;
    n.placedEnd += placedShift;
    n.state.watchBegin += watchShift;
    n.state.watchEnd += watchShift;
    if (n.state.rt) n.state.rt->layoutFrame_ = layoutCount_;
  }
  pass.watches.insert(pass.watches.end(), watches_.begin() + watchFrom, watches_.begin() + watchTo);
  pass.placed.insert(pass.placed.end(), std::make_move_iterator(placed_.begin() + placedFrom),
                     std::make_move_iterator(placed_.begin() + placedTo));
  pass.cursor = end;
}

// Places a rect transform in its parent's rectangle: its screen rectangle, pixel size and size, and the
// scale and offset its children are placed with. `own` becomes its rectangle in its own units, origin at
// its pivot.
void UIService::PlaceRect(RectTransform* rt, bool isCanvas, const Transform* t, const Inputs& in, Place& at) {
  const Rect r = isCanvas ? in.parentLocal : rt->RectIn(in.parentLocal);
  const float pivotX = r.x + rt->pivot.x * r.width, pivotY = r.y + rt->pivot.y * r.height;
  // The rect transform's scale is its object's transform scale.
  const Vector3 k = isCanvas ? Vector3{1, 1, 1} : t->localScale();
  at.tx += at.sx * pivotX;
  at.ty += at.sy * pivotY;
  at.sx *= k.x;
  at.sy *= k.y;
  at.own = {r.x - pivotX, r.y - pivotY, r.width, r.height};
  const float x0 = at.tx + at.sx * at.own.x, x1 = at.tx + at.sx * (at.own.x + at.own.width);
  const float y0 = at.ty + at.sy * at.own.y, y1 = at.ty + at.sy * (at.own.y + at.own.height);
  rt->screenRect_ = {std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
  rt->pixelSize_ = {r.width * in.w.scale, r.height * in.w.scale};
  rt->size_ = {r.width, r.height};
}

// Every enabled graphic on the object, placed where its rectangle sits with the walk's opacity and clip.
void UIService::PlaceGraphics(const GameObject* go, const RectTransform* rt, const Place& at, const Walk& w,
                              Pass& pass) {
  for (const auto& c : go->components()) {
    if (!(KindOf(c.get()) & kKindGraphic)) continue;
    auto* g = static_cast<Graphic*>(c.get());
    if (!g->enabled()) continue;
    Placed& p = pass.placed.emplace_back();
    p.graphic = g;
    p.blocks = w.blocks;
    p.item.rect =
        rt ? rt->screenRect_
           : Rect{at.tx + at.sx * at.own.x, at.ty + at.sy * at.own.y, at.sx * at.own.width, at.sy * at.own.height};
    p.item.pixelSize = {at.own.width * w.scale, at.own.height * w.scale};
    p.item.scale = w.scale;
    p.item.alpha = w.alpha;
    p.item.interactable = w.interactable;
    p.item.clipped = w.clipped;
    p.item.clip = w.clip;
  }
}

void UIService::LayoutNode(GameObject* go, const Inputs& in, Pass& pass) {
  const uint32_t old = FindKeptNode(go, pass);
  if (old != UINT32_MAX) {
    const Node& was = nodes_[old];
    if (changedBefore_[was.end] == changedBefore_[old] && was.in == in) return MoveOverKept(old, pass);
    pass.cursor = old + 1;
  }
  const uint32_t self = static_cast<uint32_t>(pass.nodes.size());
  {
    Node& n = pass.nodes.emplace_back();
    n.go = go;
    n.in = in;
    n.state = ReadNode(go, pass.watches);
    n.placedBegin = static_cast<uint32_t>(pass.placed.size());
  }
  const NodeState s = pass.nodes[self].state;
  auto finish = [&] {
    pass.nodes[self].end = static_cast<uint32_t>(pass.nodes.size());
    pass.nodes[self].placedEnd = static_cast<uint32_t>(pass.placed.size());
  };
  if (!s.entered) return finish();
  Place at{in.parentLocal, in.sx, in.sy, in.tx, in.ty};
  Walk w = in.w;
  RectTransform* rt = s.rt;
  Transform* t = go->transform();
  if (rt) PlaceRect(rt, s.canvas != nullptr, t, in, at);
  // Canvas groups on this object narrow what the subtree does.
  if (s.kinds & kKindGroup)
    for (const auto& c : go->components()) {
      if (!(KindOf(c.get()) & kKindGroup)) continue;
      auto* g = static_cast<CanvasGroup*>(c.get());
      w.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
      w.blocks = w.blocks && g->blocksRaycasts;
      w.interactable = w.interactable && g->interactable;
    }
  if (rt) {
    rt->alpha_ = w.alpha;
    rt->layoutFrame_ = layoutCount_;
  }
  // Under a group at opacity 0 that takes no taps nothing is drawn or hit: the subtree is left as it was
  // (hidden panels and popups, the home screen's road during play). Its rectangles are those of the
  // last layout that reached it, and its effective opacity reads 0.
  if (w.alpha <= 0 && !w.blocks) return finish();
  if (s.kinds & kKindGraphic) PlaceGraphics(go, rt, at, w, pass);
  if (rt && (s.kinds & kKindMask)) {
    Rect mine = rt->screenRect_;
    if (w.clipped) {
      Rect both;
      Intersect(w.clip, mine, both);
      w.clip = both;
    } else {
      w.clip = mine;
    }
    w.clipped = true;
  }
  Inputs child{at.own, at.sx, at.sy, at.tx, at.ty, w};
  for (int i = 0; i < t->childCount(); ++i) LayoutNode(t->GetChild(i)->gameObject(), child, pass);
  finish();
}

namespace {
// FNV-1a over the bytes of each value.
struct Fingerprint {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    // The result depends on the order of the bytes, so the same graphics stacked differently give
    // another value.
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) {
    static_assert(std::is_trivially_copyable_v<T>);
    Bytes(&v, sizeof v);
  }
  void Add(const std::string& s) {
    // The length goes in first to mark where the text ends and the following values begin.
    Add(s.size());
    Bytes(s.data(), s.size());
  }
  // Listing the floats hashes exactly these members, whatever else the type's memory may hold.
  void Add(const Rect& r) { Add(std::array<float, 4>{r.x, r.y, r.width, r.height}); }
  void Add(const Color& c) { Add(std::array<float, 4>{c.r, c.g, c.b, c.a}); }
  void Add(Vector2 v) { Add(std::array<float, 2>{v.x, v.y}); }
};
}  // namespace

uint64_t UIService::PlacedFingerprint() const {
  Fingerprint f;
  f.Add(placed_.size());
  for (const Placed& p : placed_) f.Add(ItemKey(p));
  return f.h;
}

uint64_t UIService::ItemKey(const Placed& p) const {
  Fingerprint f;
  const Graphic* g = p.graphic.get();
  f.Add(reinterpret_cast<uintptr_t>(g));
  if (!g) return f.h;
  const UiDrawItem& it = p.item;
  f.Add(it.rect);
  f.Add(it.pixelSize);
  f.Add(std::array<float, 2>{it.scale, it.alpha});
  f.Add(std::array<bool, 2>{it.interactable, it.clipped});
  if (it.clipped) f.Add(it.clip);
  f.Add(g->color);
  f.Add(g->tint);
  if (const auto* text = ComponentCast<const Text>(g)) {
    f.Add(text->text);
    f.Add(std::array<float, 3>{text->fontSize, text->lineSpacing, text->outlineWidth});
    f.Add(std::array<int, 2>{static_cast<int>(text->alignment), static_cast<int>(text->verticalAlignment)});
    f.Add(std::array<bool, 3>{text->bold, text->wrap, text->fixedDigits});
    f.Add(text->outlineColor);
    f.Add(text->shadowOffset);
    f.Add(text->shadowColor);
  } else if (const auto* image = ComponentCast<const Image>(g)) {
    f.Add(image->sprite);
    f.Add(reinterpret_cast<uintptr_t>(image->texture.get()));
    f.Add(static_cast<int>(image->type));
    f.Add(std::array<float, 8>{image->border.left, image->border.bottom, image->border.right, image->border.top,
                               image->spriteSize.x, image->spriteSize.y, image->fillAmount, image->cornerRadius});
    f.Add(image->preserveAspect);
  } else if (const auto* burst = ComponentCast<const UiParticleSystem>(g)) {
    f.Add(burst->changes());
  }
  return f.h;
}

bool UIService::IsVisible(const GameObject* go) { return EffectiveAlpha(go) > 0; }

// Runs a full layout on each call, which also rebuilds the list that ray casts read. The nearest
// rect transform, on the object itself or above it, supplies the value. If this layout did not
// reach it, for instance because its canvas is disabled, the answer is 0.
float UIService::EffectiveAlpha(const GameObject* go) {
  if (!go || !go->activeInHierarchy()) return 0;
  Layout();
  for (Transform* t = go->transform(); t; t = t->parent())
    if (auto* rt = t->gameObject()->GetComponent<RectTransform>())
      return rt->layoutFrame_ == layoutCount_ ? rt->alpha_ : 0;
  return 0;
}

// ---------------------------------------------------------------- ray casts and pointer

namespace {
// A placed graphic that takes a ray cast at this point.
bool Hits(const UIService::Placed& pl, Vector2 p) {
  // The cheap tests first: most graphics are nowhere near the point.
  if (!pl.blocks || !pl.item.rect.Contains(p) || (pl.item.clipped && !pl.item.clip.Contains(p))) return false;
  Graphic* g = pl.graphic.get();
  return g && g->raycastTarget && g->isActiveAndEnabled();
}
}  // namespace

// Topmost first, from the latest layout; nothing is laid out here. The loop tests before it
// decrements, so the unsigned index ends properly at 0 and an empty list is fine.
std::vector<Graphic*> UIService::RaycastAll(Vector2 p) {
  std::vector<Graphic*> out;
  for (size_t i = placed_.size(); i-- > 0;)
    if (Hits(placed_[i], p)) out.push_back(placed_[i].graphic.get());
  return out;
}

Graphic* UIService::Raycast(Vector2 p) {
  for (size_t i = placed_.size(); i-- > 0;)
    if (Hits(placed_[i], p)) return placed_[i].graphic.get();
  return nullptr;
}

// Only the topmost hit counts. A label inside a button finds the button above it in the tree,
// while an unrelated graphic lying over a button hides it.
Button* UIService::ButtonAt(Vector2 p) {
  Graphic* g = Raycast(p);
  return g ? g->gameObject()->GetComponentInParent<Button>() : nullptr;
}

namespace {
struct Pointer {
  bool down = false, held = false, up = false;
  Vector2 pos;
};
// Merges the left mouse button and the first touch into one pointer. While a touch exists its
// position replaces the mouse's, but its press states are added to the mouse's, not put in their
// place.
Pointer ReadPointer(const Input& in) {
  Pointer s;
  s.down = in.GetMouseButtonDown(0);
  s.held = in.GetMouseButton(0);
  s.up = in.GetMouseButtonUp(0);
  s.pos = in.mousePosition();
  if (in.touchCount() > 0) {
    Touch first = in.GetTouch(0);
    s.pos = first.position;
    if (first.phase == TouchPhase::Began) s.down = true;
    if (first.phase == TouchPhase::Ended || first.phase == TouchPhase::Canceled)
      s.up = true;
    else
      s.held = true;
  }
  return s;
}
}  // namespace

bool UIService::IsPointerOverUI() {
  // A press that began on the interface counts as over it even after the pointer has moved off.
  if (pressOverUI_) return true;
  if (placed_.empty()) return false;
  Pointer p = ReadPointer(Engine::Current().input());
  return Raycast(p.pos) != nullptr;
}

void UIService::OnBeginFrame() {
  EnsureOverlay();
  // A press that began over the interface keeps the board out until the frame after its release.
  if (!pressHeld_) pressOverUI_ = false;
  canvases_.erase(std::remove_if(canvases_.begin(), canvases_.end(), [](const Ref<Canvas>& r) { return !r; }),
                  canvases_.end());
  if (canvases_.empty()) {
    placed_.clear();
    nodes_.clear();
    watches_.clear();
    roots_.clear();
    return;
  }
  Layout();
  ProcessPointer();
}

void UIService::ProcessPointer() {
  Pointer p = ReadPointer(Engine::Current().input());
  if (p.down) {
    Graphic* hit = Raycast(p.pos);
    pressOverUI_ = hit != nullptr;
    pressHeld_ = true;
    pressPos_ = lastPos_ = p.pos;
    pressed_ = hit ? hit->gameObject()->GetComponentInParent<Button>() : nullptr;
    scrollCandidate_ = hit ? hit->gameObject()->GetComponentInParent<ScrollView>() : nullptr;
    dragging_ = nullptr;
    if (Button* b = pressed_.get()) b->OnPointerDown();
  } else if (pressHeld_ && (p.held || p.up) && (p.pos.x != lastPos_.x || p.pos.y != lastPos_.y)) {
    ScrollView* view = scrollCandidate_.get();
    if (view && !dragging_ && std::fabs(p.pos.y - pressPos_.y) > view->dragThreshold) {
      dragging_ = view;
      view->BeginDrag();
      lastPos_ = pressPos_;  // the view follows from where the press began
      if (Button* b = pressed_.get()) b->OnPointerUp();
      pressed_ = nullptr;
    }
    if (ScrollView* d = dragging_.get()) {
      // Pixels per unit of the view's own rectangle: the canvas's scale and any scale above the view,
      // so the content keeps under the finger.
      float scale = 1;
      if (Canvas* c = d->gameObject()->GetComponentInParent<Canvas>()) scale = c->scaleFactor();
      if (RectTransform* rt = d->GetComponent<RectTransform>(); rt && rt->size().y > 0 && rt->screenRect().height > 0)
        scale = rt->screenRect().height / rt->size().y;
      d->Drag(p.pos.y - lastPos_.y, scale);
    }
    lastPos_ = p.pos;
  }
  if (p.up && pressHeld_) {
    if (ScrollView* d = dragging_.get()) d->EndDrag();
    if (Button* b = pressed_.get()) {
      b->OnPointerUp();
      if (ButtonAt(p.pos) == b) b->Press();
    }
    pressed_ = nullptr;
    scrollCandidate_ = nullptr;
    dragging_ = nullptr;
    pressHeld_ = false;
  }
}

// ---------------------------------------------------------------- drawing

void UIService::OnRender() {
  // This frame is drawn: what the busy check's layout placed is what the screen shows now.
  if (Engine::Current().pacing().drawOnlyWhenBusy()) drawnFingerprint_ = PlacedFingerprint();
}

bool UIService::ChangesSinceDrawn(std::vector<SDL_Rect>& changed) {
  // Asked once per frame before the world is drawn; the layout then is the one this frame draws.
  moved_.clear();
  if (canvases_.empty()) return boundsValid_ && itemBounds_.empty();
  const long frame = Engine::Current().time().frameCount;
  // The frame pacing's check has laid out this frame already (in a window); else lay out now.
  if (placedFrame_ != frame) {
    Layout();
    placedFingerprint_ = PlacedFingerprint();
    placedFrame_ = frame;
  }
  if (!BoundsFitPlaced() || drawnItems_.size() != placed_.size()) return false;
  if (placedFingerprint_ == boundsFingerprint_) return true;
  // The same graphics in the same order, some of them moved, scaled, faded or changed (a tutorial hand's
  // bob, a countdown's text): each changes only where it drew and where it draws now.
  auto* render = Engine::Current().services().Find<RenderService>();
  SDL_Renderer* target = render ? render->target() : nullptr;
  int w = 0, h = 0;
  if (!target || SDL_GetRendererOutputSize(target, &w, &h) != 0) return false;
  for (size_t i = 0; i < placed_.size(); ++i) {
    if (placed_[i].graphic.get() != drawnItems_[i].graphic) return false;
    const uint64_t key = ItemKey(placed_[i]);
    if (key == drawnItems_[i].key) continue;
    const SDL_Rect now = MeasureDrawn(placed_[i], target, h);
    changed.push_back(itemBounds_[i]);
    changed.push_back(now);
    moved_.push_back(Moved{i, now, key});
  }
  movedFrame_ = frame;
  return true;
}

SDL_Rect UIService::MeasureDrawn(const Placed& pl, SDL_Renderer* renderer, int targetHeight) {
  SDL_Rect bounds{0, 0, 0, 0};
  Graphic* g = pl.graphic.get();
  if (!g || pl.item.alpha <= 0) return bounds;
  if (pl.item.clipped && !(pl.item.clip.width > 0 && pl.item.clip.height > 0)) return bounds;
  measuring_ = true;
  recording_ = &bounds;
  g->Draw(*this, renderer, pl.item, targetHeight);
  recording_ = nullptr;
  measuring_ = false;
  return bounds;
}

void UIService::Draw(SDL_Renderer* renderer) {
  if (!renderer) return;
  if (canvases_.empty()) {
    itemBounds_.clear();
    boundsValid_ = true;
    return;
  }
  Layout();
  int w = 0, h = 0;
  if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) return;
  auto clipOf = [h](const Placed& pl) {
    const Rect& c = pl.item.clip;
    return SDL_Rect{static_cast<int>(std::floor(c.x)), static_cast<int>(std::floor(h - (c.y + c.height))),
                    static_cast<int>(std::ceil(c.width)), static_cast<int>(std::ceil(c.height))};
  };
  // A frame drawn by regions: each graphic again only where it draws meets a region, clipped to it. The
  // graphics that changed since the last draw are drawn where they draw now, which the regions cover
  // (see ChangesSinceDrawn).
  auto* render = Engine::Current().services().Find<RenderService>();
  if (render && !render->redrawRegions().empty() && BoundsFitPlaced()) {
    if (movedFrame_ == Engine::Current().time().frameCount) {
      for (const Moved& m : moved_) {
        itemBounds_[m.index] = m.bounds;
        drawnItems_[m.index].key = m.key;
      }
      boundsFingerprint_ = placedFingerprint_;
    }
    for (const SDL_Rect& region : render->redrawRegions()) {
      for (size_t i = 0; i < placed_.size(); ++i) {
        const Placed& pl = placed_[i];
        Graphic* g = pl.graphic.get();
        if (!g || pl.item.alpha <= 0 || !SDL_HasIntersection(&itemBounds_[i], &region)) continue;
        SDL_Rect clip = region;
        if (pl.item.clipped) {
          const SDL_Rect own = clipOf(pl);
          if (!SDL_IntersectRect(&own, &region, &clip)) continue;
        }
        SDL_RenderSetClipRect(renderer, &clip);
        g->Draw(*this, renderer, pl.item, h);
      }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    return;
  }
  itemBounds_.assign(placed_.size(), SDL_Rect{0, 0, 0, 0});
  drawnItems_.resize(placed_.size());
  for (size_t i = 0; i < placed_.size(); ++i) drawnItems_[i] = DrawnItem{placed_[i].graphic.get(), ItemKey(placed_[i])};
  bool clipOn = false;
  for (size_t i = 0; i < placed_.size(); ++i) {
    const Placed& pl = placed_[i];
    Graphic* g = pl.graphic.get();
    if (!g || pl.item.alpha <= 0) continue;
    if (pl.item.clipped) {
      const SDL_Rect r = clipOf(pl);
      if (r.w <= 0 || r.h <= 0) continue;
      SDL_RenderSetClipRect(renderer, &r);
      clipOn = true;
    } else if (clipOn) {
      SDL_RenderSetClipRect(renderer, nullptr);
      clipOn = false;
    }
    recording_ = &itemBounds_[i];
    g->Draw(*this, renderer, pl.item, h);
    recording_ = nullptr;
  }
  if (clipOn) SDL_RenderSetClipRect(renderer, nullptr);
  boundsValid_ = true;
  boundsFingerprint_ = PlacedFingerprint();
}

// Widens the current graphic's bounds by one drawn rectangle. Blit reports its own; anything a
// graphic draws by other means must be reported too, or a redraw by regions could miss it. Outside
// a full drawing this does nothing.
void UIService::NoteDrawn(const SDL_FRect& d) {
  if (!recording_ || !(d.w > 0) || !(d.h > 0)) return;
  // Whole pixels around it, one wider for edges blended into their neighbours.
  const int x0 = static_cast<int>(std::floor(d.x)) - 1, y0 = static_cast<int>(std::floor(d.y)) - 1;
  // For x = 10.5 and width 30 the left edge is 10 - 1 = 9 and the right edge 41 + 1 = 42, so 33
  // pixels are noted.
  const int x1 = static_cast<int>(std::ceil(d.x + d.w)) + 1, y1 = static_cast<int>(std::ceil(d.y + d.h)) + 1;
  const SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
  // The first piece replaces the empty rectangle, so the bounds do not stretch to the corner at 0,
  // 0.
  if (recording_->w <= 0 || recording_->h <= 0) *recording_ = r;
  else SDL_UnionRect(recording_, &r, recording_);
}

void UIService::Blit(SDL_Renderer* renderer, const std::shared_ptr<Texture>& tex, const Rect& src, const Rect& dst,
                     Color color, int targetHeight) {
  if (!tex || dst.width <= 0 || dst.height <= 0 || src.width <= 0 || src.height <= 0) return;
  auto* render = Engine::Current().services().Find<RenderService>();
  if (!render) return;
  SDL_Texture* sdl = render->TextureFor(tex);
  if (!sdl) return;
  int tw = 0, th = 0;
  SDL_QueryTexture(sdl, nullptr, nullptr, &tw, &th);
  // Small textures may be uploaded enlarged (whole texels repeated); source rectangles follow.
  float fx = static_cast<float>(tw) / static_cast<float>(std::max(1, tex->width()));
  float fy = static_cast<float>(th) / static_cast<float>(std::max(1, tex->height()));
  SDL_Rect s{static_cast<int>(std::lround(src.x * fx)), static_cast<int>(std::lround(src.y * fy)),
             std::max(1, static_cast<int>(std::lround(src.width * fx))),
             std::max(1, static_cast<int>(std::lround(src.height * fy)))};
  SDL_FRect d{dst.x, static_cast<float>(targetHeight) - (dst.y + dst.height), dst.width, dst.height};
  NoteDrawn(d);
  if (measuring_) return;
  SDL_SetTextureColorMod(sdl, ToByte(color.r), ToByte(color.g), ToByte(color.b));
  SDL_SetTextureAlphaMod(sdl, ToByte(color.a));
  SDL_RenderCopyF(renderer, sdl, &s, &d);
}

// ---------------------------------------------------------------- shared resources

TTF_Font* UIService::OpenFont(bool bold, int px, int outline, bool fallback) {
  px = std::clamp(px, 1, 1024);
  auto key = std::make_tuple(bold, px, outline, fallback);
  auto it = fonts_.find(key);
  // Failures are stored as null and returned here as well, so a missing font is logged once per
  // key and not tried again.
  if (it != fonts_.end()) return it->second;
  if (!TTF_WasInit()) {
    if (TTF_Init() != 0) {
      Log::Error("Cannot start the font library: {0}", TTF_GetError());
      fonts_[key] = nullptr;
      return nullptr;
    }
    // Set only when the library was not already running, so the destructor does not shut it down
    // under another user.
    ttfInitialised_ = true;
  }
  std::string file = FontFile(bold, fallback);
  TTF_Font* font = TTF_OpenFont(file.c_str(), px);
  if (!font && !fallback) {
    // Without the game's face every text is drawn in the fallback.
    file = FontFile(bold, true);
    font = TTF_OpenFont(file.c_str(), px);
  }
  if (!font) {
    Log::Error("Cannot open font {0}: {1}", file, TTF_GetError());
  } else {
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    if (outline > 0) TTF_SetFontOutline(font, outline);
  }
  // A fallback opened in place of the game's face is stored under the key that was asked for. Each
  // entry has its own handle, which the destructor closes once.
  fonts_[key] = font;
  return font;
}

TTF_Font* UIService::Font(bool bold, int px, int outline) { return OpenFont(bold, px, outline, false); }
TTF_Font* UIService::FallbackFont(bool bold, int px, int outline) { return OpenFont(bold, px, outline, true); }

// The answer is found once and kept. It is also true when only the fallback could be opened.
bool UIService::fontsAvailable() {
  if (!fontsChecked_) {
    fontsChecked_ = true;
    fontsOk_ = Font(true, 16) != nullptr;
  }
  return fontsOk_;
}

std::shared_ptr<Texture> UIService::SvgTexture(const std::string& path, int w, int h) {
  w = std::clamp(w, 1, 4096);
  h = std::clamp(h, 1, 4096);
  std::string key = "svg:" + path + ":" + std::to_string(w) + "x" + std::to_string(h);
  // The cache holds weak references, so callers keep the texture alive. Once the last one lets go,
  // the next request loads it anew.
  auto& slot = textures_[key];
  if (auto t = slot.lock()) return t;
  auto t = Texture::LoadSVG(path, w, h);
  slot = t;
  return t;
}

std::shared_ptr<Texture> UIService::RoundedRect(int w, int h, int radius) {
  // All square-cornered requests share one small texture, whatever their size.
  if (radius <= 0) {
    w = h = 4;  // a plain white block stretches to any size
    radius = 0;
  }
  w = std::clamp(w, 1, 4096);
  h = std::clamp(h, 1, 4096);
  // A radius can be at most half the shorter side: 100 by 20 with radius 30 gets 10, fully round
  // ends. A side of 1 brings it to 0, which takes the plain fill below.
  radius = std::min(radius, std::min(w, h) / 2);
  std::string key = "rrect:" + std::to_string(w) + "x" + std::to_string(h) + "r" + std::to_string(radius);
  auto& slot = textures_[key];
  if (auto t = slot.lock()) return t;
  std::shared_ptr<Texture> t;
  if (radius == 0) {
    t = Texture::Create(w, h);
    t->Fill(Color::White());
  } else {
    // The shape is white so that the colour given to Blit comes out unchanged when multiplied in.
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(w) + "' height='" +
                      std::to_string(h) + "' viewBox='0 0 " + std::to_string(w) + " " + std::to_string(h) +
                      "'><rect width='" + std::to_string(w) + "' height='" + std::to_string(h) + "' rx='" +
                      std::to_string(radius) + "' fill='#ffffff'/></svg>";
    t = Texture::FromSVGText(svg, w, h);
  }
  // Stored before the sweep, so the new entry counts as held and is kept. The sweep also clears
  // expired entries made by SvgTexture, which shares this map.
  slot = t;
  // Forget textures nobody holds any more, now and then.
  if (textures_.size() > 256)
    for (auto i = textures_.begin(); i != textures_.end();) i = i->second.expired() ? textures_.erase(i) : std::next(i);
  return t;
}

}  // namespace eng
