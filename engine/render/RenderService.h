#pragma once
// Draws the world once per frame into an SDL_Renderer handed to it by a platform backend (a window or
// the headless surface). Without a target it does nothing, so plain engine tests pay nothing for it.
//
// One frame, in this order:
//   1. clear with the main camera's background colour (black without a camera);
//   2. every active, enabled sprite, line and particle effect, sorted by sorting layer, then sorting
//      order, then (sprites) texture, then creation order, seen through Camera::main(). Within one
//      layer and order the pieces of a board are side by side, so drawing them texture by texture
//      changes nothing visible and makes a few draw calls instead of one per piece (a software GL
//      driver keeps memory for every call: 1,800 calls on the largest board cost it over 100 MB);
//   3. the overlay passes (the UI), in the order they were added;
//   4. the debug shapes, only while DebugDraw is enabled.
// The service never presents on its own: OnRender draws and presents, RenderFrame only draws, so a
// backend can read the pixels of a frame before it goes to the screen.
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "../core/EngineService.h"
#include "../core/Math.h"
#include "../core/Object.h"
#include "Drawable.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Texture;
class Camera;

class RenderService final : public EngineService {
 public:
  RenderService();
  ~RenderService() override;
  RenderService(const RenderService&) = delete;
  RenderService& operator=(const RenderService&) = delete;

  // The renderer to draw into (not owned); nullptr detaches. Changing or clearing the target frees
  // every texture uploaded to the old one, so call SetTarget(nullptr) before destroying a renderer.
  void SetTarget(SDL_Renderer* renderer);
  SDL_Renderer* target() const { return target_; }
  // Whether OnRender presents after drawing (a window does; an off-screen surface needs no present).
  void SetPresentEnabled(bool on) { present_ = on; }

  // Draws a full frame now, without presenting. False without a target.
  bool RenderFrame();

  // --- extension point for screen-space passes drawn after the world (the UI). Callbacks run in the
  // order they were added, each with the target renderer, every frame. The returned id removes it.
  using OverlayPass = std::function<void(SDL_Renderer*)>;
  int AddOverlay(OverlayPass pass);
  void RemoveOverlay(int id);

  // The texture on the current target for tex, uploaded on first use and again whenever its
  // version() changes. Null without a target or for an empty texture. For overlay passes.
  SDL_Texture* TextureFor(const std::shared_ptr<Texture>& tex);
  size_t uploadedTextureCount() const { return cache_.size(); }
  long textureUploads() const { return uploads_; }

  // Maps a world point to target pixels (origin top left, y down) through the main camera as the last
  // frame saw it; for overlay passes that follow world objects.
  Vector2 WorldToTargetPixel(Vector3 world) const;

  struct FrameStats {
    int sprites = 0;    // sprite renderers drawn (after culling)
    int lines = 0;
    int particles = 0;  // single particles
    int triangles = 0;
    int batches = 0;    // geometry calls
  };
  const FrameStats& lastFrameStats() const { return stats_; }

  // Alive while the service is; lets a backend that outlives its engine skip detaching.
  std::weak_ptr<void> lifetime() const { return lifetime_; }

  // --- used by the drawable components and DebugDraw
  void AddDrawable(Component& c, DrawableKind kind, uint64_t serial);
  void AddDebugLine(Vector2 from, Vector2 to, Color color, double expiresAt);
  void AddDebugCircle(Vector2 center, float radius, Color color, double expiresAt);
  void AddDebugDisc(Vector2 center, float radius, Color color, double expiresAt);
  size_t debugShapeCount() const { return debug_.size(); }
  size_t drawableCount() const { return drawables_.size(); }  // listed, destroyed ones not yet dropped

  void OnRender() override;
  void OnEndFrame() override;

 private:
  struct Entry {
    Ref<Component> ref;
    DrawableKind kind;
    uint64_t serial;
  };
  struct DebugShape {
    bool circle;
    Vector2 a, b;  // line ends, or centre and (radius, 0)
    Color color;
    double expiresAt;
    bool filled = false;  // a circle drawn solid
  };
  struct CachedTexture {
    std::weak_ptr<Texture> owner;
    SDL_Texture* sdl = nullptr;
    uint64_t version = 0;
  };
  struct View;
  class Batcher;

  void ReleaseTextures();
  void SweepDeadTextures();
  bool Upload(const std::shared_ptr<Texture>& tex, CachedTexture& entry);
  void DrawWorld(const View& view, Batcher& batch);
  void DrawDebug(const View& view, Batcher& batch);
  const std::shared_ptr<Texture>& DotTexture();

  SDL_Renderer* target_ = nullptr;
  bool softwareTarget_ = false;
  // The world as last drawn, kept for frames where only the interface changed (a countdown's second
  // on a standing board): those copy it instead of drawing every piece again.
  SDL_Texture* worldCache_ = nullptr;
  int worldCacheW_ = 0, worldCacheH_ = 0;
  bool worldCacheValid_ = false;
  bool targetTextures_ = false;  // the target can draw into textures
  bool inFrameRender_ = false;   // RenderFrame called by OnRender, inside the engine's frame
  bool DrawWorldCached(const View& view, int w, int h, Color background);
  void DropWorldCache();
  bool present_ = true;
  std::vector<Entry> drawables_;
  size_t drawablesAfterSweep_ = 0;
  std::vector<std::pair<int, OverlayPass>> overlays_;
  int nextOverlayId_ = 1;
  std::vector<DebugShape> debug_;
  std::unordered_map<const Texture*, CachedTexture> cache_;
  long uploads_ = 0;
  long framesSinceSweep_ = 0;
  std::shared_ptr<Texture> dot_;
  FrameStats stats_;
  // The last frame's view, for WorldToTargetPixel.
  struct ViewCache {
    bool valid = false;
    float cx = 0, cy = 0, cosr = 1, sinr = 0, ppu = 1, w = 0, h = 0;
  } lastView_;
  std::shared_ptr<int> lifetime_;
  // What the last drawn frame saw of the camera beyond its transform, so a zoom or a colour change
  // makes the next frame busy (see Engine's frame pacing).
  struct DrawnCamera {
    const Camera* camera = nullptr;
    float size = 0;
    Color background;
    bool operator==(const DrawnCamera&) const = default;
  } drawnCamera_;
  static DrawnCamera SeeCamera();
  int busySource_ = 0;
};

}  // namespace eng
