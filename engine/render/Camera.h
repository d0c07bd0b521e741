#pragma once
// Orthographic camera: orthographicSize is half the visible height in world units; the aspect comes
// from the screen. Screen points are pixels with the origin at the bottom left, y up. The view follows
// the camera object's world position and rotation about z; its scale plays no part.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Camera : public Behaviour<Camera> {
 public:
  Camera() { wantsUpdate_ = false; }
  bool orthographic = true;  // only orthographic projection is drawn; false is treated the same
  float orthographicSize = 5;
  Color backgroundColor = Color::Hex(0x1E2438);
  bool isMainCamera = true;  // the one Camera::main() prefers
  int depth = 0;

  float aspect() const;  // screen width / height
  // screen.z is the distance in front of the camera: the world z is the camera's z plus screen.z.
  Vector3 ScreenToWorldPoint(Vector3 screen) const;
  // The returned z is the world point's distance in front of the camera (world z minus camera z).
  Vector3 WorldToScreenPoint(Vector3 world) const;
  // World units per screen pixel at the current size and screen height.
  float WorldUnitsPerPixel() const;
  // The first active camera marked main, else the first active camera; nullptr when none. "First" is
  // creation order.
  static Camera* main();

  void OnEnable() override;

  // Creation serial (a copy is a new camera); orders cameras for main().
  struct Serial {
    Serial();
    Serial(const Serial&) : Serial() {}
    Serial& operator=(const Serial&) { return *this; }
    uint64_t value;
  } serial;
};

namespace Screen {
int width();
int height();
}  // namespace Screen

}  // namespace eng
