#pragma once
// The auto-player: plays levels of the Game scene end to end through the game's own code. For each
// level it asks the board for a hint (the board's own probe decides which snake is free), taps that
// snake's head through injected pointer input at its screen position, and steps frames until the snake
// has escaped or bumped and slid back.
//
// When no snake is free, snakes may still block only one another (two heads facing each other, or a
// ring of them): snakes in motion pass through each other, so a player taps the whole group in quick
// succession. The player does the same with the smallest group that the probes show to be closed
// (every snake it holds is blocked only by snakes of the group), in an order that starts every snake
// before a running group member's head can reach it: one tap per two frames, against the time each
// head needs to cover its line up to the snake in its way. A group no order can send in time is stuck.
//
// A level is cleared when the game manager reports the clear; it is stuck when no free snake and no
// closed group is left, a tap does not start its snake, or the game leaves Play.
//
//   serpentine::AutoPlayer player(engine);          // engine with the Game scene registered
//   if (!player.Prepare(&why)) ...;
//   serpentine::AutoPlayLevelResult r = player.PlayLevel(851);
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace eng {
class Engine;
}
class BoardManager;
class GameManager;
class SnakeManager;

namespace serpentine {

// Inclusive range of level numbers.
struct LevelRange {
  int first = 1;
  int last = 1;
  bool operator==(const LevelRange&) const = default;
};

// Reads a level list such as "5", "1-20" or "1-5,851-900" (numbers from 1, each range ascending, no
// spaces needed but allowed around numbers). On a malformed list returns none and sets *error to a
// message naming the offending part.
std::optional<std::vector<LevelRange>> ParseLevelRanges(const std::string& text, std::string* error);

struct AutoPlayLevelResult {
  int level = 0;
  bool cleared = false;
  int snakes = 0;               // snakes the board spawned
  int taps = 0;                 // taps that started a snake
  int bumps = 0;                // runs that ended in a bump and a slide back
  int groupRuns = 0;            // times a closed group of snakes was tapped in quick succession
  double simulatedSeconds = 0;  // game time from the level's start to its clear (or to giving up)
  bool restartedAfterRandomTaps = false;  // the random taps left the game out of play (see extraTaps)
  std::string stuckReason;      // why the level was not cleared; empty when cleared
};

struct AutoPlayOptions {
  float frameDelta = 1.0f / 60.0f;  // fixed frame step
  float maxSecondsPerRun = 60.0f;   // a run (forward, and back after a bump) that lasts longer is stuck
  // Taps at random screen points before a level's planned taps (soak runs: they may start, bump or
  // miss snakes, or land on the interface), a few frames apart, from the shared random source. When they
  // leave the game out of play (paused, out of lives, a popup or an advertisement open), what is open
  // is closed as the developer keys do and the level starts again, to be played by the planned taps.
  int extraTaps = 0;
};

class AutoPlayer {
 public:
  explicit AutoPlayer(eng::Engine& engine, AutoPlayOptions options = {});

  // Makes sure the Game scene is running (loads "Game" when there is no game manager and board) and has
  // run its first frame. False with a message when the scene cannot be had.
  bool Prepare(std::string* error);

  // Starts `level` through the game manager in test mode (as the developer keys do: no progress is
  // saved) and plays it until it is cleared or stuck.
  AutoPlayLevelResult PlayLevel(int level);

  // Plays the board as it stands (a level already started) until cleared or stuck.
  AutoPlayLevelResult PlayCurrentBoard(int level = 0);

  // Taps the snake where it is on screen, at its head or, where the interface covers the head, at the
  // first uncovered part toward its tail: press, one frame, release, one frame. When the interface
  // covers all of it, zooms in one step with the view on the snake, taps, and zooms back out. True when
  // the snake is running after the tap.
  bool TapSnake(SnakeManager* snake);

  // Steps until the snake has left the board's list (escaped) or stands still again. Sets *bumped when
  // the run turned back. False when it still moves after maxSecondsPerRun.
  bool FinishRun(SnakeManager* snake, bool* escaped, bool* bumped);

  // After a cleared level: waits on the win screen as long as the game takes to decide on its
  // advertisement, closes a full-screen advertisement once its close button is there (answers a form
  // with consent), then hides the open screens. Bounded; nothing happens outside a level clear.
  void LeaveClearedLevel();

  GameManager* gameManager() const;
  BoardManager* board() const;

 private:
  // The smallest closed group of snakes on the board according to the last probes (at least two
  // snakes), in spawn order; empty when there is none.
  std::vector<SnakeManager*> FindClosedGroup() const;
  // The screen point of the snake's first part (head first) that the interface does not cover.
  std::optional<eng::Vector2> UncoveredPoint(SnakeManager* snake) const;
  // Seconds the runner's head needs, once running, to touch the standing blocker ahead on its line.
  float SecondsToReach(SnakeManager* runner, SnakeManager* blocker) const;
  // The group in the order to tap it, and in *slack the time to spare at its tightest point (not
  // positive when no order is fast enough).
  std::vector<SnakeManager*> OrderGroupForSending(const std::vector<SnakeManager*>& group, float* slack) const;
  // Closes a full-screen advertisement (answering a form with consent) once it can be closed; bounded.
  void CloseAdvertisement();
  // After the random taps: true when the game was out of play and the level was started again.
  bool RecoverFromRandomTaps();

  // The steps of PlayCurrentBoard. The random taps before the planned ones (options_.extraTaps).
  void TapAtRandomPoints(GameManager& gm, BoardManager& b);
  // Why the level is over before the next tap: empty when it is cleared; none while it goes on.
  std::optional<std::string> LevelOver(GameManager& gm, BoardManager& b, int taps, int maxTaps) const;
  // The snake the hint shows; when none, the bumped snakes get one more chance (once per *resetDone).
  SnakeManager* NextHintedSnake(BoardManager& b, bool* resetDone);
  // Taps the hinted snake and waits for its run; *escaped tells whether it left. Returns why the level
  // ends here (empty: cleared), or none to go on.
  std::optional<std::string> TapHintedSnake(GameManager& gm, BoardManager& b, SnakeManager* snake,
                                            AutoPlayLevelResult& result, bool* escaped);
  // Taps the smallest closed group in quick succession and waits for every run. Returns why the level
  // is stuck, or none when the group freed at least one snake.
  std::optional<std::string> SendClosedGroup(BoardManager& b, AutoPlayLevelResult& result);

  eng::Engine& engine_;
  AutoPlayOptions options_;
};

// One line per level ("level 7: cleared, 4 snakes, 4 taps, 0 bumps, 0 group runs, 6.43 s") and a summary with the
// stuck levels and the speed. Exit code: 0 when every level was cleared, 1 when any got stuck (or the
// scene could not be prepared), 2 for a malformed level list (the message goes to `out`). options.frameDelta
// sets the game time of one frame: a coarser step plays the same game in fewer frames, as a slow phone would.
int RunAutoplay(eng::Engine& engine, const std::string& levels, std::ostream& out,
                const AutoPlayOptions& options = {});

}  // namespace serpentine
