/*
 * Draws engine frames into a memory surface through SDL's software renderer, and steps an engine
 * headless with an optional screenshot at the end. Creation makes the surface, then the renderer
 * over it, then hands that renderer to the engine's RenderService; teardown runs in the reverse
 * order. Surface and renderer are both set or both null between calls, so either one tells whether
 * there is something to draw on. Drawing is batched, so pixels are flushed before they are read or
 * saved.
 */
#include "engine/platform/HeadlessTarget.h"

#include <SDL.h>
#include <SDL_image.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/PngFile.h"
#include "engine/render/RenderService.h"

namespace eng::platform {

HeadlessTarget::HeadlessTarget(Engine& engine) : engine_(engine) {
  Create(engine.config().screenWidth, engine.config().screenHeight);
}

HeadlessTarget::~HeadlessTarget() { Destroy(); }

int HeadlessTarget::width() const { return surface_ ? surface_->w : 0; }
int HeadlessTarget::height() const { return surface_ ? surface_->h : 0; }

bool HeadlessTarget::Create(int width, int height) {
  error_.clear();
  if (width <= 0 || height <= 0) {
    error_ = "the screen size must be positive, got " + std::to_string(width) + "x" + std::to_string(height);
    return false;
  }
  // This format keeps red in the lowest byte of each 32-bit pixel and alpha in the highest;
  // Pixel's shifts depend on it.
  surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
  if (!surface_) {
    error_ = std::string("cannot make a ") + std::to_string(width) + "x" + std::to_string(height) +
             " surface: " + SDL_GetError();
    return false;
  }
  renderer_ = SDL_CreateSoftwareRenderer(surface_);
  if (!renderer_) {
    error_ = std::string("cannot make a software renderer: ") + SDL_GetError();
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
    return false;
  }
  auto& service = engine_.services().Get<RenderService>();
  // Held weakly, so Destroy can tell whether the service still exists before asking the engine for
  // it.
  serviceAlive_ = service.lifetime();
  // The surface is read straight after drawing; there is nothing to present to.
  service.SetPresentEnabled(false);
  service.SetTarget(renderer_);
  return true;
}

void HeadlessTarget::Destroy() {
  if (renderer_) {
    // The textures belong to this renderer: detach (which frees them) before it goes.
    if (!serviceAlive_.expired()) {
      auto& service = engine_.services().Get<RenderService>();
      // If another renderer has become the target since, it and its present setting are left
      // alone.
      if (service.target() == renderer_) {
        service.SetTarget(nullptr);
        service.SetPresentEnabled(true);
      }
    }
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (surface_) {
    SDL_FreeSurface(surface_);
    surface_ = nullptr;
  }
}

// The old target goes before the new one is made, so a failure leaves none: ok() is false and the
// engine keeps its former screen size.
bool HeadlessTarget::Resize(int width, int height) {
  Destroy();
  if (!Create(width, height)) return false;
  engine_.SetScreenSize(width, height);
  return true;
}

bool HeadlessTarget::Render() {
  if (!renderer_) return false;
  bool drawn = engine_.services().Get<RenderService>().RenderFrame();
  SDL_RenderFlush(renderer_);
  return drawn;
}

uint32_t HeadlessTarget::RawPixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->w || y >= surface_->h) return 0;
  // Drawing is batched; make sure every command has reached the surface.
  SDL_RenderFlush(renderer_);
  // The surface stores its top row first while y counts from the bottom: with a height of 100, y =
  // 0 reads row 99. The pitch is in bytes, hence the byte pointer until the row is found.
  const auto* row = static_cast<const uint8_t*>(surface_->pixels) + (surface_->h - 1 - y) * surface_->pitch;
  return reinterpret_cast<const uint32_t*>(row)[x];
}

Color HeadlessTarget::Pixel(int x, int y) const {
  uint32_t p = RawPixel(x, y);
  // For example, 0xFF0000FF gives red 1, green 0, blue 0 and alpha 1.
  return {(p & 0xFF) / 255.0f, ((p >> 8) & 0xFF) / 255.0f, ((p >> 16) & 0xFF) / 255.0f, ((p >> 24) & 0xFF) / 255.0f};
}

bool HeadlessTarget::SavePNG(const std::string& path, std::string* error) const {
  if (!surface_) {
    if (error) *error = "nothing was rendered" + (error_.empty() ? std::string() : ": " + error_);
    return false;
  }
  SDL_RenderFlush(renderer_);
  std::string why;
  if (!SavePngFile(surface_, path, &why)) {
    if (error) *error = why;
    return false;
  }
  return true;
}

RunResult HeadlessRun(Engine& engine, const HeadlessOptions& options) {
  RunResult result;
  std::unique_ptr<HeadlessTarget> target;
  if (!options.screenshot.empty()) {
    // Made before any stepping, so that the frames have a target to draw into.
    target = std::make_unique<HeadlessTarget>(engine);
    if (!target->ok()) {
      result.status = RunStatus::RenderFailed;
      result.message = "cannot render headless: " + target->error();
      return result;
    }
  }
  long before = engine.time().frameCount;
  engine.StepFrames(options.frames > 0 ? options.frames : 0, options.delta);
  // Counted from the engine's own clock, since a quit request can stop the stepping short of
  // options.frames.
  result.frames = engine.time().frameCount - before;
  if (target) {
    if (result.frames == 0) target->Render();  // nothing stepped: still show the state as it is
    std::string why;
    if (!target->SavePNG(options.screenshot, &why)) {
      result.status = RunStatus::ScreenshotFailed;
      result.message = "cannot write the screenshot " + options.screenshot + ": " + why;
    }
  }
  return result;
}

}  // namespace eng::platform
