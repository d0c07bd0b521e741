#pragma once
// The snake template and its head, body and tail templates, which the board copies for every snake of a
// level, and the numbers that decide how far a snake runs out of the grid.
#include "Scripts/LevelData.h"

namespace eng {
class Engine;
class GameObject;
}  // namespace eng

namespace serpentine {

struct SnakeTemplates {
  // SnakeManager with "Renderer" and "Tracer" children, pointing at the three segment templates below;
  // the board's snakeTemplate.
  eng::GameObject* snake = nullptr;
  eng::GameObject* head = nullptr;
  eng::GameObject* body = nullptr;
  eng::GameObject* tail = nullptr;
};

// World size of every snake sprite (head, body, tail and tail tip): a square of one node spacing,
// centred on the segment; the hint marker ring is a little smaller.
inline constexpr float kSnakeSpriteSize = 1.0f;
inline constexpr float kHintMarkerSize = 0.8f;

// The largest grid a level may have (the level check refuses bigger ones); the snake template's move-out
// leg is sized for it.
inline constexpr int kLargestGridWidth = kMaxGridSize;
inline constexpr int kLargestGridHeight = kMaxGridSize;

// The shortest move-out leg, in node spacings, after which the tail of any snake a width x height level
// may hold (its stretches together span at most every cell of the grid, as level validation demands)
// ends at least moveOutDelta outside the grid rectangle, whatever its head node and its facing. The
// tail trails the head by the snake's own path length, so the leg covers the longest such path plus the
// farthest run from a head node to the margin (corner to opposite corner on the diagonal).
float RequiredMoveOutDistance(int gridWidth, int gridHeight, float moveOutDelta);

// Builds the four templates (outside the scene). The segment templates carry the grey colour type's
// look until the board applies a snake's own colour.
SnakeTemplates CreateSnakeTemplates(eng::Engine& engine);

// Rasterises the templates' art ahead (see Texture::PrepareSVG), so CreateSnakeTemplates finds it ready.
// Touches no engine object: the loading screen runs it on its worker thread.
void PrepareSnakeTemplateArt();

}  // namespace serpentine
