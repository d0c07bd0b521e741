#pragma once
// Looking at what is on screen in tests: a headless render target for the test's engine, pixel reads in
// screen coordinates (origin bottom left) or at a world point, colour comparison with a tolerance, and
// counting pixels. Frames drawn by Engine::Step land here too while the probe exists.
//
//   testsupport::RenderProbe probe(engine());
//   Step();                                   // or probe.Render() to draw without stepping
//   EXPECT_TRUE(testsupport::ColorNear(probe.PixelAtWorld({0, 0}), Color::White()));
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace testsupport {

// A real SDL window without a display: SDL's offscreen video driver. Under the sanitizers the dummy
// driver (software drawing) instead, since Mesa's EGL and GL libraries keep allocations past their
// unloading, which the leak checker reports.
// gcc names its AddressSanitizer build by a macro, clang by a feature test.
#if defined(__SANITIZE_ADDRESS__)
#define SERPENTINE_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SERPENTINE_TEST_ASAN 1
#endif
#endif
inline void UseWindowWithoutDisplay() {
#ifdef SERPENTINE_TEST_ASAN
  setenv("SDL_VIDEODRIVER", "dummy", 1);
#else
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
#endif
}

// Channel-wise comparison within tol (0..1); alpha is ignored unless asked for.
inline bool ColorNear(eng::Color a, eng::Color b, float tol = 0.02f, bool withAlpha = false) {
  return std::fabs(a.r - b.r) <= tol && std::fabs(a.g - b.g) <= tol && std::fabs(a.b - b.b) <= tol &&
         (!withAlpha || std::fabs(a.a - b.a) <= tol);
}

inline std::string ColorText(eng::Color c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ", " +
         std::to_string(c.a) + ")";
}

class RenderProbe {
 public:
  explicit RenderProbe(eng::Engine& engine) : target_(engine) {
    EXPECT_TRUE(target_.ok()) << target_.error();
  }

  eng::platform::HeadlessTarget& target() { return target_; }
  int width() const { return target_.width(); }
  int height() const { return target_.height(); }

  // Draws the current state without stepping a frame.
  bool Render() { return target_.Render(); }
  bool Resize(int w, int h) { return target_.Resize(w, h); }

  // The pixel at screen position (x, y), origin bottom left.
  eng::Color Pixel(int x, int y) const { return target_.Pixel(x, y); }
  // The pixel under a world point, through the main camera (clear when there is none).
  eng::Color PixelAtWorld(eng::Vector2 world) const {
    eng::Camera* cam = eng::Camera::main();
    if (!cam) return eng::Color::Clear();
    eng::Vector3 s = cam->WorldToScreenPoint(world);
    return Pixel(static_cast<int>(std::floor(s.x)), static_cast<int>(std::floor(s.y)));
  }
  // How many pixels satisfy pred.
  int CountPixels(const std::function<bool(eng::Color)>& pred) const {
    int n = 0;
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x)
        if (pred(Pixel(x, y))) ++n;
    return n;
  }
  int CountNear(eng::Color c, float tol = 0.02f) const {
    return CountPixels([&](eng::Color p) { return ColorNear(p, c, tol); });
  }
  // Pixels that differ from the colour the frame was cleared with.
  int CountNot(eng::Color background, float tol = 0.02f) const {
    return CountPixels([&](eng::Color p) { return !ColorNear(p, background, tol); });
  }
  // Whether what is on the target now (the engine's last frame) is exactly what drawing the same state
  // again in full gives, pixel for pixel; the target shows the full draw afterwards.
  bool MatchesFullDraw() {
    const std::vector<uint32_t> drawn = Pixels();
    return target_.Render() && drawn == Pixels();
  }
  bool SavePNG(const std::string& path) const {
    std::string why;
    bool ok = target_.SavePNG(path, &why);
    EXPECT_TRUE(ok) << why;
    return ok;
  }

 private:
  std::vector<uint32_t> Pixels() const {
    std::vector<uint32_t> px;
    px.reserve(static_cast<size_t>(width()) * static_cast<size_t>(height()));
    for (int y = 0; y < height(); ++y)
      for (int x = 0; x < width(); ++x) px.push_back(target_.RawPixel(x, y));
    return px;
  }
  eng::platform::HeadlessTarget target_;
};

// A w x h texture of one colour as a sprite, pivot in the middle.
inline std::shared_ptr<eng::Sprite> SolidSprite(int w, int h, eng::Color c, float ppu = 1) {
  auto t = eng::Texture::Create(w, h);
  t->Fill(c);
  t->Apply();
  return eng::Sprite::Create(t, eng::Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, {0.5f, 0.5f}, ppu);
}

// A world of tinted squares seen through one camera.
class SquaresTest : public EngineTest {
 protected:
  // A camera at (x, y, -10) of the given half height, clearing to black.
  eng::Camera* AddCamera(float size = 5, eng::Vector2 at = {}) {
    eng::GameObject* go = engine().tree().CreateGameObject("Main Camera");
    go->transform()->SetPosition({at.x, at.y, -10});
    auto* cam = go->AddComponent<eng::Camera>();
    cam->orthographicSize = size;
    cam->backgroundColor = eng::Color::Black();
    return cam;
  }
  // A white 1 x 1 unit square tinted c, scaled and placed.
  eng::SpriteRenderer* AddSquare(const std::string& name, eng::Vector2 at, eng::Vector2 scale, eng::Color c,
                                 int order = 0, int layer = 0) {
    eng::GameObject* go = engine().tree().CreateGameObject(name);
    go->transform()->SetPosition(at);
    go->transform()->SetLocalScale({scale.x, scale.y, 1});
    auto* sr = go->AddComponent<eng::SpriteRenderer>();
    sr->sprite = white_ ? white_ : (white_ = SolidSprite(1, 1, eng::Color::White()));
    sr->color = c;
    sr->sortingOrder = order;
    sr->sortingLayer = layer;
    return sr;
  }

  std::shared_ptr<eng::Sprite> white_;
};

}  // namespace testsupport
