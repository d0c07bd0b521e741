#pragma once
// Triangulates a wide polyline in pixel space: one quad per segment, round joins on the outer side of
// each bend and mitred inner corners, so a translucent line never covers a pixel twice (except at bends
// too sharp for a miter to fit). Ends are flat. Used by the line renderer and the debug overlay.
#include <SDL.h>

#include <cstddef>
#include <vector>

namespace eng::render {

struct PolyPoint {
  float x = 0, y = 0;
  float halfWidth = 0;  // pixels
  SDL_Color color{255, 255, 255, 255};
};

// Appends triangles to vertices/indices (untextured). A polyline whose last point repeats its first is
// joined like a closed one, so an outline drawn back to its start gets a clean corner there.
void AppendPolyline(const std::vector<PolyPoint>& points, bool closed, std::vector<SDL_Vertex>& vertices,
                    std::vector<int>& indices);

}  // namespace eng::render
