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
//      Inside the engine's frame the standing pieces come from the kept layer (KeptLayer): a copy
//      of them drawn before, with only the pieces that changed since drawn over it, which looks the
//      same as drawing every piece in order;
//   3. the overlay passes (the UI), in the order they were added;
//   4. the debug shapes, only while DebugDraw is enabled.
// The service never presents on its own: OnRender draws and presents, RenderFrame only draws, so a
// backend can read the pixels of a frame before it goes to the screen.
#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/render/Drawable.h"
#include "engine/render/KeptLayer.h"
#include "engine/render/PieceBuilders.h"
#include "engine/render/RenderPieces.h"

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
  // Frames presented so far.
  long presentedFrameCount() const { return presentedFrames_; }

  // Draws a full frame now, without presenting. False without a target.
  bool RenderFrame();

  // --- extension point for screen-space passes drawn after the world (the UI). Callbacks run in the
  // order they were added, each with the target renderer, every frame. The returned id removes it.
  using OverlayPass = std::function<void(SDL_Renderer*)>;
  // A pass that can draw by regions (see redrawRegions) also says, before each frame, where what it shows
  // changed since the last frame drawn: it adds those rectangles (target pixels, origin top left, y down)
  // to `changed` (none when nothing changed), or returns false when the frame must be drawn whole. A
  // frame is drawn by regions only when every pass can; the regions then cover every changed rectangle.
  using OverlayChanges = std::function<bool(std::vector<SDL_Rect>& changed)>;
  int AddOverlay(OverlayPass pass, OverlayChanges changes = nullptr);
  void RemoveOverlay(int id);

  // Whether the target keeps its pixels from one frame to the next (a browser canvas that preserves its
  // drawing buffer, an off-screen surface). Then a frame drawn from the kept layer draws again only the
  // regions that changed since the last frame: the layer copied back where pieces were drawn over it or
  // left it and where the overlays changed, the changed pieces over that, and the overlays clipped to
  // those regions. Copying the whole layer costs a software rasteriser one screen of pixels a frame.
  // Off until set; SetTarget turns it off.
  void SetTargetKeepsPixels(bool keeps);
  // For overlay passes: in a frame drawn by regions, the regions to draw again (target pixels, origin
  // top left, y down; no two overlap), each once, and nothing outside them. Empty in a full frame.
  const std::vector<SDL_Rect>& redrawRegions() const { return kept_.regions(); }

  // The texture on the current target for tex, uploaded on first use and again whenever its
  // version() changes. Null without a target or for an empty texture. For overlay passes.
  SDL_Texture* TextureFor(const std::shared_ptr<Texture>& tex);
  size_t uploadedTextureCount() const { return cache_.size(); }
  long textureUploads() const { return uploads_; }

  // Maps a world point to target pixels (origin top left, y down) through the main camera as the last
  // frame saw it; for overlay passes that follow world objects.
  Vector2 WorldToTargetPixel(Vector3 world) const;

  // What the last frame drew: pieces, triangles and calls, and how the kept layer served it.
  using FrameStats = render::FrameStats;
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
    render::PieceState state;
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

  void ReleaseTextures();
  void SweepDeadTextures();
  bool Upload(const std::shared_ptr<Texture>& tex, CachedTexture& entry);
  // The world: this frame's pieces collected in drawing order, built by their kinds' builders, and drawn
  // from the kept layer where it serves, else piece by piece.
  void DrawWorld(const render::View& view, render::Batcher& batch, const render::LayerFrame& frame);
  std::vector<render::Piece>& CollectPieces();
  void BuildPieces(const render::View& view, render::LinePoints& lines);
  void DrawDebug(const render::View& view, render::Batcher& batch);
  // The whole target, no clip, ordinary blending: the state every pass starts from.
  void ResetDrawState();
  bool DebugShapesShown() const;
  // Where what is drawn after the world changed since the last frame; false when the frame must be drawn
  // whole (see OverlayChanges).
  bool LaterPassesChanges(std::vector<SDL_Rect>& changed) const;

  SDL_Renderer* target_ = nullptr;
  bool softwareTarget_ = false;
  bool targetTextures_ = false;  // the target can draw into textures
  bool inFrameRender_ = false;   // RenderFrame called by OnRender, inside the engine's frame
  bool present_ = true;
  long presentedFrames_ = 0;
  render::KeptLayer kept_;
  render::PieceBuilders builders_;
  std::vector<render::Piece> framePieces_;  // this frame's pieces in drawing order (scratch)
  // The pieces as collected and their drawing-order keys, sorted before the pieces are put in order (scratch).
  struct PieceOrder {
    int layer, order;
    uint64_t texture, serial;
    uint32_t index;
    bool operator==(const PieceOrder&) const = default;
  };
  std::vector<render::Piece> collectedPieces_;
  std::vector<PieceOrder> collectedOrder_;  // this frame's keys as collected
  std::vector<PieceOrder> lastCollected_;   // the last frame's, which pieceOrder_ is the sorted form of
  std::vector<PieceOrder> pieceOrder_;
  std::vector<Entry> drawables_;
  size_t drawablesAfterSweep_ = 0;
  struct Overlay {
    int id;
    OverlayPass pass;
    OverlayChanges changes;
  };
  std::vector<Overlay> overlays_;
  int nextOverlayId_ = 1;
  std::vector<DebugShape> debug_;
  std::unordered_map<const Texture*, CachedTexture> cache_;
  long uploads_ = 0;
  long framesSinceSweep_ = 0;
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
