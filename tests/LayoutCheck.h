#pragma once
// A check of what the interface shows right now: every control a player can press (an active, visible
// button that takes taps, not behind another screen's dim) lies on the screen and, unless it is the advertisement's own, inside the safe
// area (off the banner strip); no two controls overlap (a button inside another counts as part of it);
// and no snake segment on the board lies under a control or off the screen; the HUD keeps out of the
// area it reports free for the board. Each finding is one line
// naming the objects, so a failing test says what is wrong where.
#include <string>
#include <vector>

#include "Scripts/BoardManager.h"
#include "Scripts/GameUI.h"
#include "Scripts/ScreenLayout.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"

namespace testsupport {

struct Control {
  std::string path;
  eng::Rect rect;  // screen pixels, origin lower left
  const eng::GameObject* object;
  bool advert;     // part of the advertisement overlay
};

inline std::string PathOf(const eng::GameObject* go) {
  std::string path = go->name();
  for (const eng::Transform* t = go->transform()->parent(); t; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

inline bool IsAncestor(const eng::GameObject* maybe, const eng::GameObject* of) {
  for (const eng::Transform* t = of->transform()->parent(); t; t = t->parent())
    if (t->gameObject() == maybe) return true;
  return false;
}

// Whether every canvas group above the object lets taps through (a fading-out screen does not).
inline bool TakesTaps(const eng::GameObject* go) {
  for (const eng::Transform* t = go->transform(); t; t = t->parent())
    for (const auto* g : t->gameObject()->GetComponents<eng::CanvasGroup>())
      if (!g->blocksRaycasts || !g->interactable) return false;
  return true;
}

inline std::vector<Control> VisibleControls() {
  eng::UIService& ui = eng::UIService::Get();
  ui.Layout();
  std::vector<Control> controls;
  for (eng::Button* b : eng::Engine::Current().tree().FindObjectsOfType<eng::Button>()) {
    const eng::GameObject* go = b->gameObject();
    if (!go->activeInHierarchy() || !ui.IsVisible(go) || !TakesTaps(go)) continue;
    const auto* rt = go->GetComponent<eng::RectTransform>();
    if (!rt) continue;
    // Under a screen on top (behind a popup's dim) it cannot be pressed: not a control now. (Covered by
    // another control it still counts, and the two are reported as overlapping.)
    if (!ui.ButtonAt(rt->screenRect().center())) continue;
    const std::string path = PathOf(go);
    controls.push_back({path, rt->screenRect(), go, path.find("Ads") != std::string::npos});
  }
  return controls;
}

inline bool Overlap(const eng::Rect& a, const eng::Rect& b, float slack = 1) {
  return a.x + slack < b.x + b.width && b.x + slack < a.x + a.width && a.y + slack < b.y + b.height &&
         b.y + slack < a.y + a.height;
}

// Controls off the screen or outside the safe area, and pairs of controls that overlap.
inline std::vector<std::string> LayoutProblems() {
  std::vector<std::string> problems;
  const std::vector<Control> controls = VisibleControls();
  const float s = screens::CanvasScale();
  // The safe area in pixels; the margin inside it is for the layouts, the check allows the edge itself.
  const eng::Rect safePx{0, screens::kBannerStripHeight * s, static_cast<float>(eng::Screen::width()),
                         static_cast<float>(eng::Screen::height()) - screens::kBannerStripHeight * s};
  for (const Control& c : controls) {
    const eng::Rect& r = c.rect;
    const eng::Rect& bound = c.advert ? eng::Rect{0, 0, static_cast<float>(eng::Screen::width()),
                                                  static_cast<float>(eng::Screen::height())}
                                      : safePx;
    if (r.x < bound.x - 1 || r.y < bound.y - 1 || r.x + r.width > bound.x + bound.width + 1 ||
        r.y + r.height > bound.y + bound.height + 1)
      problems.push_back(c.path + (c.advert ? " is off the screen" : " is outside the safe area"));
  }
  for (size_t i = 0; i < controls.size(); ++i)
    for (size_t j = i + 1; j < controls.size(); ++j) {
      const Control& a = controls[i];
      const Control& b = controls[j];
      if (IsAncestor(a.object, b.object) || IsAncestor(b.object, a.object)) continue;
      if (Overlap(a.rect, b.rect)) problems.push_back(a.path + " overlaps " + b.path);
    }
  return problems;
}

// Snake segments (their tap colliders) under a control or off the screen.
inline std::vector<std::string> SnakesUnderControls(const BoardManager& board) {
  std::vector<std::string> problems;
  eng::Camera* cam = eng::Camera::main();
  if (!cam) return {"no main camera"};
  const std::vector<Control> controls = VisibleControls();
  const float half = SnakeBodySegment::kColliderSize / 2 / cam->WorldUnitsPerPixel();
  const eng::Rect screen{0, 0, static_cast<float>(eng::Screen::width()), static_cast<float>(eng::Screen::height())};
  for (const auto& snake : board.snakes) {
    if (!snake) continue;
    for (const auto& seg : snake->GetAllSegments()) {
      if (!seg) continue;
      const eng::Vector3 p = cam->WorldToScreenPoint(seg->transform()->position());
      const eng::Rect r{p.x - half, p.y - half, 2 * half, 2 * half};
      const std::string name = PathOf(seg->gameObject());
      if (r.x < 0 || r.y < 0 || r.x + r.width > screen.width || r.y + r.height > screen.height) {
        problems.push_back(name + " is off the screen");
        continue;
      }
      for (const Control& c : controls)
        if (Overlap(r, c.rect, 0)) problems.push_back(name + " is under " + c.path);
    }
  }
  return problems;
}

// The area the HUD reports free for the board, checked against what it shows: no visible piece of the
// HUD (buttons, the level card, hearts, counter, banner strip) reaches into it, and every snake segment
// (its tap collider) lies inside it.
inline std::vector<std::string> FreeAreaProblems(const GameUI& hud, const BoardManager& board) {
  std::vector<std::string> problems;
  eng::UIService& ui = eng::UIService::Get();
  ui.Layout();
  const eng::Rect area = hud.GetFreePlayArea();
  const eng::Rect inner{area.x + 1, area.y + 1, area.width - 2, area.height - 2};
  for (const eng::UIService::Placed& p : ui.placed()) {
    const eng::Graphic* g = p.graphic.get();
    if (!g || p.item.alpha <= 0 || !IsAncestor(hud.gameObject(), g->gameObject())) continue;
    // The top bar's soft shade may reach over the board's edge; it is no control and hides nothing.
    if (g->gameObject()->name() == "Top") continue;
    if (Overlap(p.item.rect, inner, 0)) problems.push_back(PathOf(g->gameObject()) + " reaches into the board's area");
  }
  eng::Camera* cam = eng::Camera::main();
  if (!cam) return problems;
  const float half = SnakeBodySegment::kColliderSize / 2 / cam->WorldUnitsPerPixel();
  for (const auto& snake : board.snakes) {
    if (!snake) continue;
    for (const auto& seg : snake->GetAllSegments()) {
      if (!seg) continue;
      const eng::Vector3 s = cam->WorldToScreenPoint(seg->transform()->position());
      if (s.x - half < area.x - 1 || s.y - half < area.y - 1 || s.x + half > area.x + area.width + 1 ||
          s.y + half > area.y + area.height + 1)
        problems.push_back(PathOf(seg->gameObject()) + " lies outside the board's area");
    }
  }
  return problems;
}

}  // namespace testsupport
