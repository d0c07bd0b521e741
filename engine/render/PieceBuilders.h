#pragma once
// One builder for each kind of drawable (sprite, line, particle effect). A builder says where its
// drawable goes in the drawing order, turns it into a piece of this frame (its geometry in target pixels,
// its bounding box and the key of how it looks), and draws that piece into a batch. The render service
// and the kept layer only ever go through these three steps, whatever the kind.
#include <memory>

#include "engine/render/RenderPieces.h"

struct SDL_Texture;

namespace eng {

class RenderService;
class Texture;

namespace render {

// This frame's textures by way of the render service, remembering the last one asked for (the pieces of
// a board come texture by texture).
class TextureLookup {
 public:
  explicit TextureLookup(RenderService& service) : service_(service) {}
  SDL_Texture* operator()(const std::shared_ptr<Texture>& tex);

 private:
  RenderService& service_;
  const Texture* last_ = nullptr;
  SDL_Texture* lastSdl_ = nullptr;
};

// What building this frame's pieces shares: the view, the textures and the points of the lines.
struct BuildContext {
  const View& view;
  TextureLookup& textures;
  LinePoints& lines;
};

class PieceBuilder {
 public:
  virtual ~PieceBuilder() = default;
  // The piece's place in the drawing order (layer, order, texture) from its component; false when it has
  // nothing to draw at all this frame (a particle effect without particles).
  virtual bool Place(Component& c, Piece& piece) const = 0;
  // Geometry, bounding box, ink and visibility, and what goes into the piece's key besides its kind and
  // place (which the caller hashes first).
  virtual void Build(Piece& piece, BuildContext& ctx, KeyHash& key) = 0;
  // Adds the piece's triangles to the batch (and counts them in the batch's stats).
  virtual void Draw(const Piece& piece, const View& view, Batcher& batch, const LinePoints& lines) const = 0;
};

// The three builders, by kind.
class PieceBuilders {
 public:
  PieceBuilders();
  ~PieceBuilders();
  PieceBuilders(const PieceBuilders&) = delete;
  PieceBuilders& operator=(const PieceBuilders&) = delete;
  PieceBuilder& Of(DrawableKind kind) { return *builders_[static_cast<int>(kind)]; }
  const PieceBuilder& Of(DrawableKind kind) const { return *builders_[static_cast<int>(kind)]; }

 private:
  std::unique_ptr<PieceBuilder> builders_[3];
};

// Draws pieces of this frame with their builders into one batch.
struct PieceDrawer {
  const PieceBuilders& builders;
  const View& view;
  Batcher& batch;
  const LinePoints& lines;
  void operator()(const Piece& piece) const { builders.Of(piece.kind).Draw(piece, view, batch, lines); }
};

}  // namespace render
}  // namespace eng
