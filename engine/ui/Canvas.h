#pragma once
// The root of a screen-space user interface, drawn over the world after it. Its object's rectangle is
// the whole target, measured in reference units: the target's pixels are divided by a scale factor that
// blends (in log space) between matching the reference width and matching the reference height, so a
// portrait phone, a taller phone and the desktop window all show the whole layout.
// Canvases draw in sortingOrder, then creation order; inside one, in hierarchy order (later on top).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Canvas final : public Behaviour<Canvas> {
 public:
  Canvas() { wantsUpdate_ = false; }

  Vector2 referenceResolution{1080, 1920};
  float matchWidthOrHeight = 0.5f;  // 0: match width, 1: match height
  // Instead of the blend: the target's shorter side matches the reference's shorter side, unless the
  // longer side would then hold less than the reference's longer side. A phone shows the same layout
  // turned either way at the same size, and a squarish screen still holds the whole reference.
  bool scaleByShorterSide = false;
  int sortingOrder = 0;
  // The player's interface size on top of the fit (1.25 draws every text and control a quarter larger,
  // and leaves correspondingly fewer reference units for the layout).
  float userScale = 1.0f;

  // Target pixels per reference unit for a target of the given pixel size.
  float ScaleFactorFor(int pixelWidth, int pixelHeight) const;
  // The scaleByShorterSide rule on its own.
  static float ShorterSideScale(int pixelWidth, int pixelHeight, Vector2 reference);
  // The scale factor of the last layout (1 before it).
  float scaleFactor() const { return scaleFactor_; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UIService;
  float scaleFactor_ = 1;
  uint64_t serial_ = 0;
  // The last ScaleFactorFor, asked for every frame by the layout and the screens' fitting with the same
  // target and settings: its inputs and result.
  struct ScaleAsked {
    int w = -1, h = -1;
    Vector2 reference;
    float match = 0, user = 0;
    bool shorterSide = false;
    float result = 1;
  };
  mutable ScaleAsked lastScale_;
  float ComputeScaleFactor(int pixelWidth, int pixelHeight) const;
};

}  // namespace eng
