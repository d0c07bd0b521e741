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
//      Inside the engine's frame the standing pieces come from the kept layer (see worldCache_): a copy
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
#include "engine/render/LayerBlit.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

namespace render {
struct PolyPoint;
}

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
  // A pass that can draw by regions (see redrawRegions) also says, before each frame, whether what it
  // shows is the same as in the last frame drawn; a frame is drawn by regions only when every pass says so.
  using OverlayUnchanged = std::function<bool()>;
  int AddOverlay(OverlayPass pass, OverlayUnchanged unchanged = nullptr);
  void RemoveOverlay(int id);

  // Whether the target keeps its pixels from one frame to the next (a browser canvas that preserves its
  // drawing buffer, an off-screen surface). Then a frame drawn from the kept layer, with the overlays
  // unchanged, draws again only the regions that changed since the last frame: the layer copied back
  // where pieces were drawn over it or left it, the changed pieces over that, and the overlays clipped
  // to those regions. Copying the whole layer costs a software rasteriser one screen of pixels a frame.
  // Off until set; SetTarget turns it off.
  void SetTargetKeepsPixels(bool keeps);
  // For overlay passes: in a frame drawn by regions, the regions to draw again (target pixels, origin
  // top left, y down; no two overlap), each once, and nothing outside them. Empty in a full frame.
  const std::vector<SDL_Rect>& redrawRegions() const { return regions_; }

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
    // How the world got to the screen: drawn piece by piece, or copied from the kept layer of standing
    // pieces with only the pieces that moved drawn over it (keptPieces of them in the layer).
    bool worldFromKeptLayer = false;
    bool keptLayerRebuilt = false;
    bool keptLayerRepaired = false;  // where kept pieces left it, drawn again from the others there
    int keptPieces = 0;
    int redrawnRegions = 0;  // the frame drew only these regions again (0: the whole target)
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
    uint64_t drawnKey = 0;  // what the piece looked like when last drawn (see PieceKey)
    uint64_t keptKey = 0;   // ... when it went into the kept layer
    bool kept = false;      // drawn into the kept layer
    uint32_t keptBox = 0xffffffffu;  // its box there (kNoBox when it changes no pixel)
  };
  static constexpr uint32_t kNoBox = 0xffffffffu;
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
  struct Piece;
  using LinePoints = std::vector<std::vector<render::PolyPoint>>;
  void DrawWorld(const View& view, Batcher& batch, bool mayKeep, uint64_t viewKey, Color background);
  bool KeptLayerHides(const Piece& piece) const;
  // Calls visit with the index in keptGrid_ of every cell the box (pixels) touches.
  template <class Visit>
  void ForKeptCells(float x0, float y0, float x1, float y1, Visit&& visit) const;
  bool RepairKeptLayer(float x0, float y0, float x1, float y1, const std::vector<const Piece*>& boxPiece,
                       const View& view, Batcher& batch, Color background, const LinePoints& lines);
  void DrawPiece(const Piece& piece, const View& view, Batcher& batch, const LinePoints& lines);
  uint64_t particleFrames_ = 0;
  void DrawDebug(const View& view, Batcher& batch);
  const std::shared_ptr<Texture>& DotTexture();

  SDL_Renderer* target_ = nullptr;
  bool softwareTarget_ = false;
  // The kept layer: the world's standing pieces drawn once into a texture of the target's size. A frame
  // copies it and draws over it only the pieces that changed since (a running snake), so the largest
  // board costs a copy and a few dozen pieces instead of thousands where filling pixels is dear (WebGL
  // drawn in software). A frame where only the interface changed copies it alone. It holds for as long
  // as the view and every piece in it stay as they were; a moved piece that should lie under a kept one
  // it overlaps makes that frame draw everything in order instead.
  SDL_Texture* worldCache_ = nullptr;
  LayerBlit layerBlit_;  // copies the layer onto the screen where the renderer can blit
  int worldCacheW_ = 0, worldCacheH_ = 0;
  bool worldCacheValid_ = false;
  bool keptHoldsAll_ = false;     // nothing was drawn over the layer the last time it was used
  uint64_t keptViewKey_ = 0;      // the view (camera, size, background) the layer was drawn for
  long presentedFrames_ = 0;
  size_t keptCount_ = 0;          // pieces in the layer
  struct KeptBox {
    int layer, order;
    bool live;  // its piece is still in the layer
    float x0, y0, x1, y1;  // pixels
    float ink[8];  // the corners (x, y) of where it changes pixels (see Piece)
  };
  std::vector<KeptBox> keptBoxes_;
  std::vector<Piece> framePieces_;             // this frame's pieces in drawing order (scratch)
  std::vector<const Piece*> keptBoxPieces_;   // this frame's piece for each kept box (scratch)
  // Kept boxes by 64-pixel cell, for the overlap check.
  std::vector<std::vector<uint32_t>> keptGrid_;
  int keptGridW_ = 0, keptGridH_ = 0;
  bool targetTextures_ = false;  // the target can draw into textures
  bool inFrameRender_ = false;   // RenderFrame called by OnRender, inside the engine's frame
  bool EnsureWorldCache(int w, int h);
  // The whole target, no clip, ordinary blending: the state every pass starts from.
  void ResetDrawState();
  void DropWorldCache();
  void CopyKeptLayer(int w, int h);
  bool present_ = true;
  std::vector<Entry> drawables_;
  size_t drawablesAfterSweep_ = 0;
  struct Overlay {
    int id;
    OverlayPass pass;
    OverlayUnchanged unchanged;
  };
  std::vector<Overlay> overlays_;
  // Drawing by regions: whether the target shows what the last frame drew from the current kept layer
  // (with lastOver_, the boxes of the pieces drawn over it then), at that size; this frame's regions and
  // the part of the layer repaired this frame.
  bool targetKeepsPixels_ = false;
  bool screenFromLayer_ = false;
  int screenW_ = 0, screenH_ = 0;
  std::vector<SDL_Rect> lastOver_, over_, regions_;
  std::vector<uint8_t> regionCells_;
  SDL_Rect repaired_{0, 0, 0, 0};
  bool MayDrawByRegions(int w, int h);
  bool DebugShapesShown() const;
  void CopyKeptLayerRegions();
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
