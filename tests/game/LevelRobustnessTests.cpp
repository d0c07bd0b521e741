// Whatever a level file holds, the game builds what it can, plays on and never crashes: random level
// records (overlapping snakes, jumps instead of neighbour steps, one-node arrows, nodes outside the grid,
// unknown colours), every snake tapped, the frames run on.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "../GameSupport.h"
#include "Scripts/ScreenSupport.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/render/Camera.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

namespace {

std::string RandomLevel(std::mt19937& rng) {
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int w = pick(0, 12) == 0 ? 0 : pick(2, 12), h = pick(2, 12);
  std::string s = "{\"size\": {\"x\": " + std::to_string(w) + ", \"y\": " + std::to_string(h) + "}, \"timeLimit\": 300, \"arrows\": [";
  int arrows = pick(0, 10);
  for (int a = 0; a < arrows; ++a) {
    s += a ? ", " : "";
    s += "{\"color\": " + std::to_string(pick(-1, 12)) + ", \"nodes\": [";
    int n = pick(0, 8);
    // Usually start inside the grid; now and then outside it.
    bool outside = pick(0, 9) == 0;
    int x = outside ? pick(-2, w + 1) : pick(0, std::max(0, w - 1));
    int y = outside ? pick(-2, h + 1) : pick(0, std::max(0, h - 1));
    for (int i = 0; i < n; ++i) {
      s += i ? ", " : "";
      s += "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}";
      // Mostly neighbour steps (diagonals included), sometimes a repeat or a jump.
      int kind = pick(0, 9);
      if (kind < 8) {
        x = std::clamp(x + pick(-1, 1), 0, std::max(0, w - 1));
        y = std::clamp(y + pick(-1, 1), 0, std::max(0, h - 1));
      } else if (kind == 8) {
        x += pick(-5, 5);
      }
    }
    s += "]}";
  }
  return s + "]}";
}

class LevelRobustnessTest : public testsupport::GameSceneTest {};

TEST_F(LevelRobustnessTest, RandomLevelsBuildPlayAndClearWithoutHarm) {
  std::mt19937 rng(20261222);
  int spawned = 0, escaped = 0;
  WriteLevelFile(1, "{}");
  StartGameScene();
  // No interstitial after the clears: its full-screen showing would take the next rounds' taps.
  eng::ads::SimulatedAdNetwork::Get().SetFailure(eng::ads::Failure::InterstitialLoad, true);
  for (int round = 0; round < 60; ++round) {
    std::string level = RandomLevel(rng);
    SCOPED_TRACE(level);
    WriteLevelFile(1, level);
    screens::CloseOpenScreens();  // the win screen of a cleared round
    board()->ClearBoard();
    StartLevel(1);
    Step(2);
    eng::Camera* cam = eng::Camera::main();
    ASSERT_NE(cam, nullptr);
    for (const auto& snake : board()->GetSnakes()) {
      if (!snake || !snake->GetHead()) continue;
      eng::Vector3 sp = cam->WorldToScreenPoint(snake->GetHead()->transform()->position());
      engine().input().QueuePointerDown({sp.x, sp.y});
      Step(1);
      engine().input().QueuePointerUp({sp.x, sp.y});
      Step(1);
    }
    Step(240);
    // A record without a snake that can be spawned is refused, and the generated level played.
    log_.MarkSeen(eng::Log::Level::Error, "Failed to parse level data: ");
    // Counters stay consistent with what is on the board.
    spawned += board()->GetTotalSnakeCount();
    escaped += board()->GetEscapedSnakeCount();
    EXPECT_GE(board()->GetTotalSnakeCount(), 0);
    EXPECT_LE(board()->GetEscapedSnakeCount(), board()->GetTotalSnakeCount());
    EXPECT_LE(static_cast<int>(board()->GetSnakes().size()), board()->GetTotalSnakeCount());
  }
  // The random records must really exercise play: many snakes spawned, and some escaped.
  EXPECT_GT(spawned, 100);
  EXPECT_GT(escaped, 20);
  board()->ClearBoard();
  Step(3);
  EXPECT_TRUE(board()->GetSnakes().empty());
  log_.MarkSeen(eng::Log::Level::Error, "Interstitial ad failed to load");
}

}  // namespace
