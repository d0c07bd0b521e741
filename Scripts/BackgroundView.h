#pragma once
// The night backdrop behind the board: a vertical gradient sprite that always covers the camera's view,
// whatever the grid size, zoom or pan. It sits on the camera object and rescales itself each frame, and
// at once when the camera is set up for a board (so the frame that shows the board shows it fitted).
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {
class Camera;
}

class BackgroundView : public eng::Behaviour<BackgroundView> {
 public:
  eng::Color bottomColor = eng::Color::Hex(0x1E2438);
  eng::Color topColor = eng::Color::Hex(0x2A3150);
  // How much larger than the view the backdrop is drawn, so a zoom step a frame ahead never shows an edge.
  float overscan = 1.5f;
  int sortingOrder = -2000;  // below everything the board draws

  void Awake() override;
  void Update() override;
  // Scales the backdrop to the camera's view as it stands now.
  void Fit();
};
