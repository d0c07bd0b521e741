#pragma once
// The kept layer: the world's standing pieces drawn once into a texture of the target's size. A frame
// copies it and draws over it only the pieces that changed since (a running snake), so the largest board
// costs a copy and a few dozen pieces instead of thousands where filling pixels is dear (WebGL drawn in
// software). A frame where only the interface changed copies it alone. It holds for as long as the view
// and every piece in it stay as they were; a moved piece that should lie under a kept one it overlaps
// makes that frame draw everything in order instead.
//
// Each kept piece leaves a box (where it may change pixels, and its place in the drawing order) in a grid
// of 64-pixel cells, for two questions: which kept pieces lie where one left the layer (the layer is
// repaired there from them, in order), and whether a piece drawn over the layer should lie under one.
//
// On a target that keeps its pixels from frame to frame, a frame drawn from the layer draws again only
// the regions that changed since the last frame (see RegionCells): where pieces are drawn over the layer
// now or were last frame, where the layer was repaired, and where what is drawn after the world (the
// interface) changed: a tutorial hand bobbing over a standing board costs its old and new place.
#include <SDL_rect.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/LayerBlit.h"
#include "engine/render/PieceBuilders.h"
#include "engine/render/RenderPieces.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng::render {

// The regions to draw again: the cells of a coarse grid that marked rectangles touch, each row's runs
// of marked cells joined with the same run in the rows below. The regions cover every rectangle, no two
// overlap, and the cost follows the cells marked however many rectangles overlap.
class RegionCells {
 public:
  static constexpr int kCell = 32;  // pixels
  // Uses cells (cleared here) as the grid of a w x h target.
  RegionCells(std::vector<uint8_t>& cells, int w, int h);
  void Mark(const SDL_Rect& r);
  void Collect(std::vector<SDL_Rect>& regions) const;

 private:
  std::vector<uint8_t>& cells_;
  int w_, h_, gw_, gh_;
  bool any_ = false;
};

// What a frame asks of the layer.
struct LayerFrame {
  bool mayKeep = false;  // the engine's own frame, on a target that can draw into textures
  uint64_t viewKey = 0;  // the view (camera, size, background) the frame is drawn for
  Color background;
  // Asked only when the frame could otherwise be drawn by regions: where what is drawn after the world
  // changed since the last frame (rectangles added to the list), or false when the frame must be whole.
  std::function<bool(std::vector<SDL_Rect>& changed)> laterPassesChanges;
};

class KeptLayer {
 public:
  KeptLayer() = default;
  KeptLayer(const KeptLayer&) = delete;
  KeptLayer& operator=(const KeptLayer&) = delete;

  // The renderer to keep the layer on; a new one (or none) forgets the layer and whether it keeps pixels.
  // Call Drop first while the old renderer is still alive.
  void SetTarget(SDL_Renderer* target);
  // Frees the layer's texture (on the current target).
  void Drop();
  void SetTargetKeepsPixels(bool keeps);
  // A frame without a camera: the layer no longer shows the world.
  void Invalidate() { valid_ = false; }

  // Starts a frame: no regions chosen and nothing repaired yet.
  void BeginFrame();
  // Whether the layer alone shows the world of this view at this size (nothing was drawn over it the
  // last time it was used), so an interface-only frame may just copy it.
  bool ShowsWorld(uint64_t viewKey, int w, int h) const;
  // Copies the layer to the target as the world of this frame (by regions where it may).
  void CopyAsWorld(const LayerFrame& frame, FrameStats& stats);
  // Draws the world of this frame's pieces (in drawing order) from the layer: holds, repairs or rebuilds
  // it, copies it (by regions where it may) and draws the pieces outside it over it. False when the
  // layer cannot show this frame: nothing was drawn to the target then and the caller draws every piece.
  bool Compose(std::vector<Piece>& pieces, const LayerFrame& frame, const PieceDrawer& draw, FrameStats& stats);
  // What the target shows after a frame of the engine's own: whether it came from the layer, at what size.
  void NoteScreen(bool fromLayer, int w, int h);

  // In a frame drawn by regions, the regions drawn again (target pixels, origin top left, y down; no two
  // overlap); empty in a full frame.
  const std::vector<SDL_Rect>& regions() const { return regions_; }
  size_t keptCount() const { return keptCount_; }

 private:
  struct Box {
    int layer, order;
    bool live;             // its piece is still in the layer
    float x0, y0, x1, y1;  // pixels
    float ink[8];          // the corners (x, y) of where it changes pixels (see Piece)
  };
  bool Holds(const LayerFrame& frame, int w, int h) const;
  // Takes out of the layer the pieces that moved, changed, went or were hidden; counts what stands.
  struct Count {
    size_t standing = 0, standingOutside = 0, stillKept = 0;
  };
  Count Sort(const std::vector<Piece>& pieces, bool keep);
  bool RepairWhereLeft(size_t stillKept, const LayerFrame& frame, const PieceDrawer& draw, FrameStats& stats);
  bool Repair(float x0, float y0, float x1, float y1, const LayerFrame& frame, const PieceDrawer& draw,
              FrameStats& stats);
  bool BuriedAtRest(const std::vector<Piece>& pieces) const;
  bool ShouldRebuild(const std::vector<Piece>& pieces, bool keep, const Count& count, bool buried) const;
  bool Rebuild(const std::vector<Piece>& pieces, const View& view, const LayerFrame& frame, const PieceDrawer& draw);
  void AddBox(const Piece& piece);
  bool AnyOverHidden(const std::vector<Piece>& pieces) const;
  void DrawOver(const std::vector<Piece>& pieces, const LayerFrame& frame, const PieceDrawer& draw, FrameStats& stats);
  void ChooseRegions(const LayerFrame& frame, const FrameStats& stats);
  bool Hides(const Piece& piece) const;
  // Calls visit with the index in grid_ of every cell the box (pixels) touches.
  template <class Visit>
  void ForCells(float x0, float y0, float x1, float y1, Visit&& visit) const;
  bool EnsureTexture(int w, int h);
  void ResetDrawState();
  void Clear(SDL_Color bg);
  void CopyWhole();
  void CopyRegions();

  SDL_Renderer* target_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  LayerBlit blit_;  // copies the layer onto the screen where the renderer can blit
  int w_ = 0, h_ = 0;
  bool valid_ = false;
  bool holdsAll_ = false;  // nothing was drawn over the layer the last time it was used
  uint64_t viewKey_ = 0;   // the view the layer was drawn for
  size_t keptCount_ = 0;   // pieces in the layer
  std::vector<Box> boxes_;
  std::vector<const Piece*> boxPieces_;      // this frame's piece for each box (scratch)
  std::vector<std::vector<uint32_t>> grid_;  // boxes by cell
  int gridW_ = 0, gridH_ = 0;
  // Drawing by regions: whether the target shows what the last frame drew from the current layer (with
  // lastOver_, the boxes of the pieces drawn over it then), at that size; this frame's regions and the
  // part of the layer repaired this frame.
  bool targetKeepsPixels_ = false;
  bool screenFromLayer_ = false;
  int screenW_ = 0, screenH_ = 0;
  std::vector<SDL_Rect> lastOver_, over_, regions_, laterChanged_;
  std::vector<uint8_t> regionCells_;
  SDL_Rect repaired_{0, 0, 0, 0};
};

}  // namespace eng::render
