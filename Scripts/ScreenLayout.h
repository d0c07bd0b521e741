#pragma once
// How the screens fit the device, whichever way it is held: the canvas size in reference units for the
// current screen (the interface scales by the screen's shorter side), whether the screen is turned
// sideways, the safe area every control and popup stays inside (the screen less the banner strip along
// the bottom and a margin), and a component that moves and, where it must, shrinks a popup's card into
// that area.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {
class Canvas;
class GameObject;
class RectTransform;
class Transform;
}

namespace screens {

// The reference canvas the screens are laid out on (1080 x 1920 portrait).
inline constexpr eng::Vector2 kReferenceCanvas{1080, 1920};
// The strip along the bottom edge that the banner advertisement covers, in reference units.
inline constexpr float kBannerStripHeight = 160;
// Controls and cards keep this far from the safe area's edges.
inline constexpr float kSafeMargin = 24;

// Target pixels per reference unit on the current screen, for the canvas `within` sits on (with the
// player's interface size), or for a plain game canvas.
float CanvasScale(const eng::GameObject* within = nullptr);
// The same for a canvas found already (null: a plain game canvas).
float ScaleOf(const eng::Canvas* canvas);
// The canvas in reference units on the current screen.
eng::Vector2 CanvasSize(const eng::GameObject* within = nullptr);
// The same at a scale worked out already.
eng::Vector2 SizeAt(float scale);
// The screen is wider than it is tall (a turned phone, a desktop window).
bool IsLandscape();
// Where controls and popups may sit, in reference units from the canvas's lower left: the canvas less
// the banner strip and the margin.
eng::Rect SafeArea(const eng::GameObject* within = nullptr);
// The same for a canvas of that size in reference units.
eng::Rect SafeAreaOf(eng::Vector2 canvasSize);

}  // namespace screens

// Where a rect transform hangs in its parent: its anchors, pivot, position and size.
struct RectPlacement {
  eng::Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  static RectPlacement Of(const eng::RectTransform& rect);
  void ApplyTo(eng::RectTransform& rect) const;
};

// Places pieces of a screen one way while the screen is upright and another while it is turned on its
// side, switching whenever the orientation changes (a resized window, a turned phone). The placement a
// piece has when it is added is its upright one.
class OrientationLayout : public eng::Behaviour<OrientationLayout> {
 public:
  struct Entry {
    eng::Ref<eng::RectTransform> rect;
    RectPlacement portrait, landscape;
  };
  std::vector<Entry> entries;

  void Add(eng::RectTransform* rect, const RectPlacement& landscape);
  void Update() override { Apply(screens::IsLandscape()); }
  void Apply(bool landscape);
  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  int applied_ = -1;  // the orientation last placed: -1 none yet, 0 upright, 1 sideways
};

// Keeps a popup inside the safe area: each frame it makes sure its targets (children of a full-screen
// parent, each with its pivot at its own centre) are placed so the box they cover together lies inside the
// safe area, shrinking them about the box's centre when the box is larger than the area. The placing is
// worked out again only when the canvas size, the box, a target or a target's rect differs from what the
// last placing saw and left. A target's scale may go to
// another object (a child stretched over it) when the target's own scale is the popup's grow tween.
class SafeAreaFit : public eng::Behaviour<SafeAreaFit> {
 public:
  struct Target {
    eng::Ref<eng::RectTransform> move;
    eng::Ref<eng::RectTransform> scale;  // unset: no scaling (the card fits any safe area)
    eng::Vector2 designPosition;         // the anchored position the layout gave `move`
  };
  std::vector<Target> targets;
  eng::Rect design;  // the box the targets cover at scale 1, relative to the canvas centre

  void Update() override { Apply(); }
  void Apply();
  void RemapRefs(const eng::RefRemap& remap) override;
  // The scale of the last Apply (1 while everything fits).
  float appliedScale() const { return appliedScale_; }

  // A target that moves and scales itself, placed where the layout put it.
  void Add(eng::RectTransform* move, eng::RectTransform* scale);

 private:
  float appliedScale_ = 1;
  // What the last placing worked from and what it left on each target: while all of it still holds, the
  // placing would write the same values again.
  struct Placed {
    const eng::RectTransform* move;
    const eng::RectTransform* scale;
    const eng::Transform* scaled;  // the scale target's transform, where its scale is read back
    eng::Vector2 from, at;
  };
  std::vector<Placed> placed_;
  eng::Vector2 placedCanvas_{-1, -1};
  eng::Rect placedDesign_;
  bool StillPlaced(eng::Vector2 canvas) const;
  eng::Ref<eng::Canvas> canvas_;  // the canvas above, as found when objects had been moved this often
  long canvasFoundAt_ = -1;
};
