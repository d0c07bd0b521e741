#include "engine/render/Camera.h"

#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

namespace eng {

namespace Screen {
int width() { return Engine::HasCurrent() ? Engine::Current().config().screenWidth : EngineConfig{}.screenWidth; }
int height() { return Engine::HasCurrent() ? Engine::Current().config().screenHeight : EngineConfig{}.screenHeight; }
}  // namespace Screen

namespace {

uint64_t g_nextCameraSerial = 1;

// Cameras that have been enabled at least once; dead ones drop out when main() walks the list.
std::vector<Ref<Camera>>& Registry() {
  static std::vector<Ref<Camera>> cameras;
  return cameras;
}

// A size this small would turn every world point into infinity; treat it as the smallest usable one.
constexpr float kMinSize = 1e-6f;

struct CameraFrame {
  Vector3 position;
  float cosr = 1, sinr = 0;
};

CameraFrame FrameOf(const Camera& cam) {
  CameraFrame f;
  if (Transform* t = cam.transform()) {
    f.position = t->position();
    float r = t->rotation() * Mathf::Deg2Rad;
    f.cosr = std::cos(r);
    f.sinr = std::sin(r);
  }
  return f;
}

}  // namespace

Camera::Serial::Serial() : value(g_nextCameraSerial++) {}

float Camera::aspect() const {
  int w = Screen::width(), h = Screen::height();
  return h > 0 && w > 0 ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
}

float Camera::WorldUnitsPerPixel() const {
  int h = Screen::height();
  return h > 0 ? 2.0f * std::max(orthographicSize, kMinSize) / static_cast<float>(h) : 0.0f;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  CameraFrame f = FrameOf(*this);
  float halfH = std::max(orthographicSize, kMinSize), halfW = halfH * aspect();
  // Screen pixels to view units centred on the camera, then turned by the camera's rotation.
  float vx = w > 0 ? (screen.x / w * 2.0f - 1.0f) * halfW : 0.0f;
  float vy = h > 0 ? (screen.y / h * 2.0f - 1.0f) * halfH : 0.0f;
  return {f.position.x + vx * f.cosr - vy * f.sinr, f.position.y + vx * f.sinr + vy * f.cosr, f.position.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
  float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  CameraFrame f = FrameOf(*this);
  float halfH = std::max(orthographicSize, kMinSize), halfW = halfH * aspect();
  float dx = world.x - f.position.x, dy = world.y - f.position.y;
  float vx = dx * f.cosr + dy * f.sinr, vy = -dx * f.sinr + dy * f.cosr;
  return {(vx / halfW + 1.0f) * 0.5f * w, (vy / halfH + 1.0f) * 0.5f * h, world.z - f.position.z};
}

void Camera::OnEnable() {
  auto& reg = Registry();
  for (auto& r : reg)
    if (r.get() == this) return;
  reg.emplace_back(this);
}

Camera* Camera::main() {
  auto& reg = Registry();
  reg.erase(std::remove_if(reg.begin(), reg.end(), [](const Ref<Camera>& r) { return !r; }), reg.end());
  Camera* marked = nullptr;
  Camera* any = nullptr;
  auto consider = [&](Camera* c) {
    if (!c->isActiveAndEnabled() || c->gameObject()->pendingDestroy()) return;
    if (!any || c->serial.value < any->serial.value) any = c;
    if (c->isMainCamera && (!marked || c->serial.value < marked->serial.value)) marked = c;
  };
  for (auto& r : reg) consider(r.get());
  // A camera whose creation step is still waiting (a scene under construction) is not listed yet.
  if (!any && Engine::HasCurrent())
    for (Camera* c : Engine::Current().tree().FindObjectsOfType<Camera>()) consider(c);
  return marked ? marked : any;
}

}  // namespace eng
