#pragma once
// The user-interface service: lays out every canvas, draws it over the world, and is the event system.
//
// Layout walks each enabled canvas's hierarchy (active objects only, children in order), computing every
// RectTransform's rectangle in target pixels, the opacity and input switches the canvas groups give it,
// and the clip of the RectMasks above it. Draw order is that walk's order: later siblings on top. A
// subtree under canvas groups that make it fully transparent and let ray casts through is neither drawn
// nor hit, so the walk does not enter it.
// Every object the walk reached keeps what it read there (its components and children, its rect
// transform's anchors, pivot, position, size and scale, its groups' switches, which graphics are on)
// and what its parent handed it. A layout first compares those with the objects as they are now: when
// nothing changed it keeps the last result; otherwise it walks again, and a subtree where nothing
// changed and whose parent hands it the same rectangle, scale and switches keeps its last result too.
//
// Event system, once per frame right after input is read (before any Update, so a button's handler runs
// before the board looks at the same tap): the primary pointer (mouse button 0 or the first touch) is
// ray cast; a press on a button's subtree presses it, the release over the same button clicks it. A press
// inside a scroll view that moves further than its threshold drags the view instead of clicking.
// The ray cast considers only raycastTarget graphics on active objects whose canvas groups all block ray
// casts, inside their clip; the topmost hit wins. IsPointerOverUI answers whether the pointer is over such
// a graphic now, or the current press began over one.
#include <SDL_rect.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/ui/Graphic.h"

struct SDL_Renderer;
typedef struct _TTF_Font TTF_Font;

namespace eng {

class Canvas;
class Button;
class ScrollView;
class RectTransform;
class Texture;

class UIService final : public EngineService {
 public:
  UIService();
  ~UIService() override;
  UIService(const UIService&) = delete;
  UIService& operator=(const UIService&) = delete;

  static UIService& Get();             // the current engine's, created on first use
  static UIService* Existing();        // or null when none was made

  // --- layout and ray casts
  // Lays out every canvas for the current screen size; called by the frame loop, and by ray casts.
  void Layout();
  // Every ray-cast target under a point (target pixels, y up), topmost first.
  std::vector<Graphic*> RaycastAll(Vector2 screenPoint);
  Graphic* Raycast(Vector2 screenPoint);
  // The button a press at this point would press (the topmost target's nearest button), or null.
  Button* ButtonAt(Vector2 screenPoint);
  bool IsPointerOverUI();
  // The graphics as the last layout placed them, in draw order.
  struct Placed {
    Ref<Graphic> graphic;
    UiDrawItem item;
    bool blocks = true;
  };
  const std::vector<Placed>& placed() const { return placed_; }
  // Whether the object is drawn: active, under an enabled canvas, and every canvas group above it has an
  // opacity above 0 (lays out first). Objects without a RectTransform count by their nearest parent's.
  bool IsVisible(const GameObject* go);
  float EffectiveAlpha(const GameObject* go);
  // How often the layout was worked out again (a layout that found nothing changed does not count).
  long layoutCount() const { return layoutCount_; }
  // Each layout that keeps results is checked against a fresh one, and a difference is a failed engine
  // check naming the graphic (for the tests: every interface they drive checks the kept results).
  static void SetCheckKeptLayout(bool on);

  // --- drawing
  void Draw(SDL_Renderer* renderer);
  // Draws texels src (texture pixels, y down) of tex into dst (target pixels, y up), tinted.
  void Blit(SDL_Renderer* renderer, const std::shared_ptr<Texture>& tex, const Rect& src, const Rect& dst,
            Color color, int targetHeight);
  // For graphics that draw into the renderer themselves: where (target pixels, y down) they drew. While
  // measuring() a graphic only says where it would draw and draws nothing.
  void NoteDrawn(const SDL_FRect& d);
  bool measuring() const { return measuring_; }

  // --- shared resources
  // A font of the game's family at a pixel size; the fallback covers glyphs the main face lacks.
  TTF_Font* Font(bool bold, int pixelSize, int outline = 0);
  TTF_Font* FallbackFont(bool bold, int pixelSize, int outline = 0);
  bool fontsAvailable();
  // An SVG from Resources rasterised at exactly w x h pixels, shared by every image asking the same.
  std::shared_ptr<Texture> SvgTexture(const std::string& path, int w, int h);
  // A white rectangle with rounded corners, for plain images (tinted by their colour).
  std::shared_ptr<Texture> RoundedRect(int w, int h, int radius);

  // --- canvases (Canvas registers itself while enabled)
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);

  void OnBeginFrame() override;
  void OnRender() override;

  // A fingerprint of what the last layout placed: every graphic, where and how opaque it sits, its
  // colours and what it shows (a text's words and look, an image's art and fill). Frame pacing compares
  // it with the one last drawn, so a countdown's text, a fading panel or a moving anchor is drawn
  // although no transform changed.
  uint64_t PlacedFingerprint() const;

 private:
  struct Walk;
  struct Inputs;
  struct NodeState;
  struct Watch;
  struct Node;
  struct Root;
  struct Pass;
  // Whether anything the last layout read has changed since (marks which nodes did).
  bool LayoutStale(const std::vector<Root>& roots);
  void Relayout(std::vector<Root>& roots, bool keep);
  // Where a node's rectangle sits while the walk is in it: its own rectangle (origin at its pivot) and
  // the scale and offset that take its units to the screen.
  struct Place {
    Rect own;
    float sx, sy, tx, ty;
  };
  void LayoutNode(GameObject* go, const Inputs& in, Pass& pass);
  uint32_t FindKeptNode(const GameObject* go, Pass& pass) const;
  void MoveOverKept(uint32_t old, Pass& pass);
  static void PlaceRect(RectTransform* rt, bool isCanvas, const Transform* t, const Inputs& in, Place& at);
  static void PlaceGraphics(const GameObject* go, const RectTransform* rt, const Place& at, const Walk& w, Pass& pass);
  static Watch WatchOf(const Component* c, uint8_t kind);
  static NodeState ReadNode(const GameObject* go, std::vector<Watch>& watches);
  // Asked of every node every frame: kept in line in the check's loop, the rare look at a changed shape
  // out of it.
  [[gnu::always_inline]] inline bool NodeUnchanged(const Node& n, bool shapeSame) const;
  [[gnu::noinline]] static bool ShapeChanged(const GameObject* go, const NodeState& s);
  void CheckKeptLayout();
  void ProcessPointer();
  void EnsureOverlay();

  std::vector<Ref<Canvas>> canvases_;
  uint64_t canvasSerial_ = 0;
  std::vector<Placed> placed_;
  // What the last layout read (see the top of this file): every node it reached in walk order, the
  // canvases it started from, and which nodes changed since (a running count, for any subtree's range).
  std::vector<Node> nodes_;
  std::vector<Watch> watches_;
  std::vector<Root> roots_;
  std::vector<uint32_t> changedBefore_;
  long structureSeen_ = -1;  // the hierarchy's edits when nodes_ was read (see TransformChanges::structure)
  long layoutCount_ = 0;
  long layoutFrame_ = -1;
  int overlayId_ = 0;
  int busySource_ = 0;
  uint64_t drawnFingerprint_ = 0;
  std::weak_ptr<void> renderLifetime_;
  // Drawing by regions (RenderService::redrawRegions): where each placed graphic drew in the last draw
  // (target pixels, y down), which graphic it was and what it looked like then (its ItemKey), and the
  // fingerprint of what that draw placed.
  bool ChangesSinceDrawn(std::vector<SDL_Rect>& changed);
  // The recorded bounds are of a draw of the same number of graphics as are placed now.
  bool BoundsFitPlaced() const { return boundsValid_ && itemBounds_.size() == placed_.size(); }
  uint64_t ItemKey(const Placed& p) const;
  // Where the graphic would draw now: its Draw run with nothing drawn, only its bounds noted.
  SDL_Rect MeasureDrawn(const Placed& p, SDL_Renderer* renderer, int targetHeight);
  std::vector<SDL_Rect> itemBounds_;
  struct DrawnItem {
    const Graphic* graphic = nullptr;
    uint64_t key = 0;
  };
  std::vector<DrawnItem> drawnItems_;  // beside itemBounds_
  // The graphics that changed since the last draw, found before this frame's world was drawn: where each
  // draws now and how it looks; the draw takes them over when it is drawn by regions.
  struct Moved {
    size_t index;
    SDL_Rect bounds;
    uint64_t key;
  };
  std::vector<Moved> moved_;
  long movedFrame_ = -1;
  SDL_Rect* recording_ = nullptr;
  bool measuring_ = false;  // Draw only notes where it would draw (see MeasureDrawn)
  bool boundsValid_ = false;
  uint64_t boundsFingerprint_ = 0;
  long placedFrame_ = -1;           // the frame whose layout placedFingerprint_ is of
  uint64_t placedFingerprint_ = 0;

  // pointer state
  Ref<Button> pressed_;
  Ref<ScrollView> scrollCandidate_;
  Ref<ScrollView> dragging_;
  Vector2 pressPos_{}, lastPos_{};
  bool pressOverUI_ = false;
  bool pressHeld_ = false;

  std::map<std::tuple<bool, int, int, bool>, TTF_Font*> fonts_;
  TTF_Font* OpenFont(bool bold, int pixelSize, int outline, bool fallback);
  bool ttfInitialised_ = false;
  bool fontsChecked_ = false, fontsOk_ = false;
  std::map<std::string, std::weak_ptr<Texture>> textures_;
};

}  // namespace eng
