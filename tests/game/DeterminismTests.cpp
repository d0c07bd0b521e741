// Determinism: a fixed-step run of a level with scripted taps, hashed frame by frame over what the
// player sees move (every segment's position, which snakes move, the escaped count, the game state).
// Two runs give the same hash, and so does every build of the game (release, debug, sanitizers): the
// hash is checked against a golden value kept beside the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "../GameSupport.h"
#include "Scripts/SnakeBodySegment.h"
#include "Scripts/SnakeManager.h"
#include "engine/core/Hash.h"
#include "engine/core/Random.h"
#include "engine/render/Camera.h"

namespace {

// Three snakes on a 6 x 6 grid: the middle one (1) runs right into the standing one (2) and slides back;
// once 2 has gone down and out, 1 escapes; then 0 goes up and the level clears.
constexpr const char* kLevel = R"({"size": {"x": 6, "y": 6}, "name": "Determinism", "timeLimit": 300,
  "arrows": [{"color": 1, "nodes": [{"x": 3, "y": 0}, {"x": 3, "y": 2}]},
             {"color": 2, "nodes": [{"x": 0, "y": 4}, {"x": 2, "y": 4}]},
             {"color": 3, "nodes": [{"x": 4, "y": 5}, {"x": 4, "y": 3}]}]})";
// Frame -> snake (by spawn index) whose head is tapped on that frame.
const std::map<int, int> kTaps = {{10, 1}, {120, 2}, {260, 1}, {420, 0}};
constexpr int kFrames = 600;

using Fnv = eng::Fnv64;

std::string GoldenPath() { return testsupport::SourceDir() + "/tests/golden/determinism.txt"; }

class DeterminismTest : public testsupport::GameSceneTest {
 protected:
  // One run from a fresh engine; the hash over every frame, and the snakes escaped.
  uint64_t Run(int* escapedAtEnd, int* bumps) {
    eng::Random::InitState(7);
    WriteLevelFile(2, kLevel);
    StartGameScene();
    StartLevel(2);
    Fnv run;
    std::vector<eng::Ref<SnakeManager>> snakes(board()->GetSnakes().begin(), board()->GetSnakes().end());
    std::vector<bool> wasMovingBack(snakes.size(), false);
    *bumps = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
      if (auto it = kTaps.find(frame); it != kTaps.end()) {
        SnakeManager* s = snakes.at(static_cast<size_t>(it->second)).get();
        if (s && s->GetHead()) {
          eng::Vector3 p = eng::Camera::main()->WorldToScreenPoint(s->GetHead()->transform()->position());
          engine().input().QueuePointerDown({p.x, p.y});
          Step(1);
          engine().input().QueuePointerUp({p.x, p.y});
        }
      }
      Step(1);
      Fnv f;
      f.Int(engine().time().frameCount);
      f.Int(static_cast<int>(gameManager()->GetState()));
      f.Int(board()->GetEscapedSnakeCount());
      for (size_t i = 0; i < snakes.size(); ++i) {
        SnakeManager* s = snakes[i].get();
        f.Int(s ? 1 : 0);
        if (!s) continue;
        f.Int(s->IsMoving());
        f.Int(s->IsMovingForward());
        if (s->IsMoving() && !s->IsMovingForward() && !wasMovingBack[i]) ++*bumps;
        wasMovingBack[i] = s->IsMoving() && !s->IsMovingForward();
        for (const auto& seg : s->GetAllSegments()) {
          if (!seg) continue;
          eng::Vector3 p = seg->transform()->position();
          f.Float(p.x);
          f.Float(p.y);
          f.Float(seg->transform()->rotation());
        }
      }
      run.Int(static_cast<int64_t>(f.h));
    }
    *escapedAtEnd = board()->GetEscapedSnakeCount();
    return run.h;
  }
};

TEST_F(DeterminismTest, ScriptedRunHashesTheSameEveryTimeAndInEveryBuild) {
  int escaped = 0, bumps = 0, escapedAgain = 0, bumpsAgain = 0;
  const uint64_t first = Run(&escaped, &bumps);
  // The script does what it says: a bump, then every snake out and the level cleared.
  EXPECT_EQ(escaped, 3);
  EXPECT_EQ(bumps, 1);
  EXPECT_EQ(gameManager()->GetState(), GameState::LevelClear);
  const uint64_t second = Run(&escapedAgain, &bumpsAgain);
  EXPECT_EQ(first, second) << "two runs of the same script differ";

  std::ostringstream hex;
  hex << std::hex << first;
  std::printf("determinism: %d frames, hash %s\n", kFrames, hex.str().c_str());
  if (std::getenv("SERPENTINE_UPDATE_GOLDEN")) {
    std::ofstream(GoldenPath()) << hex.str() << "\n";
    GTEST_SKIP() << "golden hash written: " << hex.str();
  }
  std::ifstream in(GoldenPath());
  std::string golden;
  in >> golden;
  EXPECT_EQ(hex.str(), golden) << "the run differs from the golden one; if the game's motion changed on purpose, "
                                  "rerun with SERPENTINE_UPDATE_GOLDEN=1 and commit tests/golden/determinism.txt";
}

}  // namespace
