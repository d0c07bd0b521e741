#pragma once
// Orthographic camera: orthographicSize is half the visible height in world units; the aspect comes
// from the screen. Screen points are pixels with the origin at the bottom left, y up.
#include "../core/Component.h"
#include "../core/Math.h"

namespace eng {

class Camera : public Behaviour<Camera> {
 public:
  Camera() { wantsUpdate_ = false; }
  bool orthographic = true;
  float orthographicSize = 5;
  Color backgroundColor = Color::Hex(0x1E2438);
  bool isMainCamera = true;  // the one Camera::main() prefers
  int depth = 0;

  float aspect() const;  // screen width / height
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // The first active camera marked main, else the first active camera; nullptr when none.
  static Camera* main();
};

namespace Screen {
int width();
int height();
}  // namespace Screen

}  // namespace eng
