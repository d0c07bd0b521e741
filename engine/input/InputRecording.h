#pragma once
// Input recordings: everything a stretch of frames consumed, so the stretch can be played again frame
// for frame. A recording holds the state the stretch started from (the build, the screen size, the
// clocks, the shared random source's position, the store, and header lines the game adds), then per
// frame the delta, the idle spans the window slept before it, screen size changes and every input event
// the frame applied, and a hash of the game's state every kHashInterval frames and at the end.
//
// Text format, one item a line, words separated by spaces:
//   serpentine-replay 2
//   build VERSION
//   screen W H
//   clock TIME UNSCALED FRAME TIMESCALE      (hexadecimal floats: exact)
//   random SEED DRAWS
//   store KEY VALUE                          (one line per stored key)
//   game KEY WORDS...                        (the game's own header lines)
//   frames
//   d N DELTA        the frame delta from frame N on
//   i N SECONDS      an idle span added to the clocks before frame N
//   s N W H          the screen size from frame N on
//   N EVENT ... MS   an input event of frame N: pd|pu BUTTON X Y, pm X Y, kd|ku KEY, td|tm|tu FINGER X Y,
//                    sc AMOUNT; X Y in the reference resolution (1080 x 1920 over the screen); MS the
//                    event's own time in milliseconds from the recording's first event (what a press's
//                    length is read from)
//   h N HASH         the state hash after frame N
//   end N HASH REASON CHECKSUM
// Frames count from 1, the first frame after the start. The end line's checksum covers every byte
// before it, so a damaged file is refused; a file without one was cut short. A recording written by a
// crash ends "end N - crash -": no final hash (the state could not be trusted), the frames still play.
// Format 1 is the same without the events' times: its events are timed by the frames that apply them.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../core/EngineService.h"
#include "Input.h"

namespace eng {

class Engine;

// The version of this build; a recording plays frame-exactly only in the build that made it.
const char* BuildVersion();

struct RecordedFrame {
  float delta = 1.0f / 60.0f;
  std::vector<double> idle;
  int width = 0, height = 0;        // 0: the size did not change in this frame
  std::vector<InputEvent> events;   // positions in screen pixels of the frame's screen size
};

struct Recording {
  static constexpr int kFormat = 2;
  static constexpr long kHashInterval = 60;
  static constexpr float kReferenceWidth = 1080, kReferenceHeight = 1920;

  std::string build;
  int width = 0, height = 0;
  double time = 0, unscaledTime = 0;
  long frameCount = 0;
  float timeScale = 1;
  uint32_t seed = 0;
  uint64_t draws = 0;
  std::map<std::string, int> store;
  std::vector<std::pair<std::string, std::string>> game;  // key, the rest of the line
  std::vector<RecordedFrame> frames;                      // frames[0] is frame 1
  std::map<long, uint64_t> hashes;                        // after frame N
  std::optional<uint64_t> finalHash;                      // none after a crash
  std::string endReason;

  long frameTotal() const { return static_cast<long>(frames.size()); }
  // The game's header line for key; empty when there is none.
  std::string Game(const std::string& key) const;
};

// Parses a recording; false with "line N: why" in *error for anything damaged, unknown or cut short.
bool ParseRecording(const std::string& text, Recording* out, std::string* error);
// Screen pixels to the reference resolution and back; the written number is the shortest one that
// comes back to exactly the same pixel position.
std::string ReferenceCoordinate(float pixels, int screenSize, float referenceSize);
float PixelsFromReference(double reference, int screenSize, float referenceSize);
std::string HexHash(uint64_t hash);
// "pd", "pu", "pm", "kd", "ku", "td", "tm", "tu", "sc".
const char* InputEventName(InputEvent::Kind kind);
// An event as the words of a recording's event line: positions in the reference resolution of a
// width x height screen, or as pixels when width and height are 0; its time last, when it has one.
std::string FormatInputEvent(const InputEvent& e, int width, int height);

// Records the frames of the engine it belongs to between Begin and End. Each frame costs a few
// comparisons and, when the frame had input, a few short appends to an in-memory text; nothing touches
// the disk on a frame: ended recordings go to a writer thread (SetFolder), which keeps the newest files.
class InputRecorder final : public EngineService {
 public:
  InputRecorder();
  ~InputRecorder() override;
  InputRecorder(const InputRecorder&) = delete;
  InputRecorder& operator=(const InputRecorder&) = delete;

  // Recording happens only when enabled (the game records in the window; headless runs when asked).
  void SetEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }
  // Where ended recordings are written ("<folder>/<time>-<label>.replay") and how many are kept there;
  // empty: none are written (they stay available as lastText()).
  void SetFolder(std::string folder, int keep = 20);
  // Where a crash writes the recording running then: a folder (the log's, else the recordings' own).
  void SetCrashFolder(std::string folder) { crashFolder_ = std::move(folder); }

  // Starts recording from now (the frame that is running, if any, is not part of it). label names the
  // file ("level12"); gameHeader lines are kept as "game KEY WORDS"; hash is called after every
  // kHashInterval-th frame and at the end. A recording still running is ended first with reason "next".
  void Begin(const std::string& label, std::vector<std::pair<std::string, std::string>> gameHeader,
             std::function<uint64_t()> hash);
  // Ends the running recording: its final hash, then the text is handed to the writer. No-op when none.
  void End(const std::string& reason);
  bool recording() const { return recording_; }
  // Frames recorded so far.
  long frameIndex() const { return frameIndex_; }
  // The last ended recording's text, and the hashes of the running one as they come (a replay compares).
  const std::string& lastText() const { return lastText_; }
  std::function<void(long frame, uint64_t hash)> onHash;
  std::function<void(long frame, uint64_t hash, const std::string& reason)> onEnd;
  // Waits until every ended recording has been written.
  void Flush();

  // Writes what the running recording holds so far beside the crash folder, without allocating (safe in
  // a signal handler); the path it wrote to, or null when nothing was recording.
  const char* WriteCrashRecording();
  // The recorder of the engine that recorded last (what the crash handlers write).
  static InputRecorder* Active();
  // For a crash handler: writes the active recorder's recording and returns the line that says where
  // ("... is in PATH"), or null when nothing was being recorded. Safe in a signal handler.
  static const char* CrashReport();

  void OnEndFrame() override;

 private:
  // Notes the frame that has just applied its input (called from Input::BeginFrame).
  void RecordFrame();
  void AppendEvent(const InputEvent& e);
  void Append(const char* s);
  void WriteLoop();
  Engine* engine_;
  bool enabled_ = false;
  bool recording_ = false;
  std::string label_;
  std::function<uint64_t()> hash_;
  std::string text_;
  std::string lastText_;
  long startFrame_ = 0;
  long frameIndex_ = 0;
  float lastDelta_ = -1;
  int lastWidth_ = 0, lastHeight_ = 0;
  int64_t timeBase_ = InputEvent::kNoTime;  // the first recorded event's time
  std::string folder_;
  int keep_ = 20;
  std::string crashFolder_;
  char crashPath_[4096] = {};

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::vector<std::pair<std::string, std::string>> queue_;  // path, text
  std::vector<std::string> failedWrites_;
  bool writing_ = false;
  bool stop_ = false;
  std::thread writer_;
};

}  // namespace eng
