#pragma once
// Off-screen rendering without a display: SDL's software renderer drawing into an RGBA surface of the
// engine's screen size. No video driver and no X server are needed. While it exists it is the engine's
// render target; it detaches (freeing the uploaded textures) when it goes.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/Math.h"
#include "engine/platform/RunResult.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace eng {
class Engine;
}

namespace eng::platform {

class HeadlessTarget {
 public:
  // Sized from the engine's screen size. Check ok(); error() says why it failed.
  explicit HeadlessTarget(Engine& engine);
  ~HeadlessTarget();
  HeadlessTarget(const HeadlessTarget&) = delete;
  HeadlessTarget& operator=(const HeadlessTarget&) = delete;

  bool ok() const { return renderer_ != nullptr; }
  const std::string& error() const { return error_; }
  int width() const;
  int height() const;

  // A new surface of this size; the engine's screen size follows.
  bool Resize(int width, int height);
  // Draws the current state now, without stepping a frame.
  bool Render();

  // Pixels of the last drawn frame. (0, 0) is the bottom-left pixel, like screen positions; outside
  // the surface reads as clear.
  Color Pixel(int x, int y) const;
  uint32_t RawPixel(int x, int y) const;  // 0xAABBGGRR
  // Writes the last frame as a PNG; false with a message in *error on failure.
  bool SavePNG(const std::string& path, std::string* error = nullptr) const;

  SDL_Renderer* renderer() const { return renderer_; }
  SDL_Surface* surface() const { return surface_; }

 private:
  bool Create(int width, int height);
  void Destroy();

  Engine& engine_;
  std::weak_ptr<void> serviceAlive_;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::string error_;
};

struct HeadlessOptions {
  int frames = 1;
  float delta = 1.0f / 60.0f;
  std::string screenshot;  // a PNG of the last frame when set
};

// Steps frames of a fixed delta (stopping early on a quit request). With a screenshot path the frames
// are drawn into a HeadlessTarget and the last one is written as a PNG.
RunResult HeadlessRun(Engine& engine, const HeadlessOptions& options);

}  // namespace eng::platform
