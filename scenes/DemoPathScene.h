#pragma once
// The DemoPath scene: a snake chain in the game's own segment art that follows a path of draggable
// waypoints (the waypoint follower, DemoPath, driven by DemoPathController), with the path and its
// waypoints in the debug overlay and buttons for start, back, stop, reset and random placement
// ("Canvas/ButtonBar/Start", ".../Back", ".../Stop", ".../Reset", ".../Random"). Layout numbers of the
// scene live here.
#include "engine/core/Math.h"

namespace eng {
class Engine;
}

namespace serpentine {

namespace demo_path_layout {
inline constexpr unsigned kBackgroundColor = 0x1E2438;
inline constexpr float kCameraZ = -10.0f;
// Half the visible height in world units: 12 units top to bottom, about 6.75 across on a 9:16 phone.
inline constexpr float kCameraSize = 6.0f;
// The waypoints at start, tail end first: a zigzag up the screen, clear of the button bar at the bottom.
inline constexpr eng::Vector2 kWaypoints[] = {{-2.2f, -3.6f}, {2.2f, -2.2f}, {-1.6f, -0.4f},
                                              {2.2f, 1.2f},   {-2.2f, 2.6f}, {1.6f, 4.4f}};
inline constexpr float kWaypointSize = 0.8f;  // the grab handle's world size
inline constexpr int kWaypointSortingOrder = -10;
inline constexpr int kBodyCount = 10;
// The chain wears this colour type of the game (Orange).
inline constexpr int kColorId = 1;
// Every segment sprite: a little larger than on the board, so the beads touch at the follower's wider
// spacing.
inline constexpr float kSegmentSize = 1.2f;

// The interface, in reference-canvas units (1080 x 1920): a bar of five pill buttons along the bottom
// and a line of help at the top.
inline constexpr eng::Vector2 kBarSize{1080, 200};
inline constexpr float kBarBottom = 36;
inline constexpr eng::Vector2 kButtonSize{200, 160};  // the pill art's own height
inline constexpr float kButtonStep = 212;             // centre to centre
inline constexpr float kButtonLabelSize = 40;
// Labels on the gold pill are dark amber, as the interface art asks.
inline constexpr eng::Color kGoldLabelColor = eng::Color::Hex(0x6B4200);
inline constexpr float kButtonLabelLift = 8;           // the pill's face sits above its centre
inline constexpr float kPillBorder = 70;               // the pill art's side slices (300 x 160 art)
inline constexpr eng::Vector2 kPillArtSize{300, 160};
inline constexpr eng::Vector2 kHelpSize{1000, 80};
inline constexpr float kHelpTop = 48;
inline constexpr float kHelpTextSize = 40;
inline constexpr eng::Color kHelpColor{1, 1, 1, 0.7f};
}  // namespace demo_path_layout

// Builds the scene's objects into the running engine (called by the scene manager's "DemoPath" builder).
void BuildDemoPathScene(eng::Engine& engine);

}  // namespace serpentine
