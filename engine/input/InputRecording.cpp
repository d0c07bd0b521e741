/*
 * Records a stretch of play as text, one line per event or change, and reads such text back into a
 * Recording. On the recording side Begin writes the header, Input's applied hook adds each frame's
 * lines, OnEndFrame adds state hashes at intervals, and End seals the text with a checksum. Files
 * are written by a worker thread that shares a mutex-guarded queue with End, or at once in the
 * browser build. The parser accepts the same line forms and refuses text that is cut short, out of
 * order or altered. If the process crashes, the unfinished text is saved with an end line of its
 * own.
 */
#include "InputRecording.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../core/Engine.h"
#include "../core/Hash.h"
#include "../core/Log.h"
#include "../core/Random.h"
#include "../storage/FileIO.h"
#include "../storage/KeyValueStore.h"

// The desktop and browser builds write the version at every build; a build without it is "dev".
#ifdef SERPENTINE_HAS_BUILD_VERSION
#include "BuildVersion.h"
#endif
#ifndef SERPENTINE_BUILD_VERSION
#define SERPENTINE_BUILD_VERSION "dev"
#endif

namespace eng {

namespace fs = std::filesystem;

// Goes into the header as one word: the parser wants exactly two words on the build line, so a
// version containing a space would make the recording unreadable.
const char* BuildVersion() { return SERPENTINE_BUILD_VERSION; }

namespace {

constexpr const char* kMagic = "serpentine-replay";
// Pruning matches on this extension, so a leftover ".replay.tmp" file is not counted as a
// recording.
constexpr const char* kSuffix = ".replay";
constexpr const char* kCrashPrefix = "crash-";
// Nine hours of frames at 60 a second: a file naming more is refused rather than read into memory.
constexpr long long kMaxFrames = 2000000;
// An event time further from the first event than about 30 years is damage, not a recording.
constexpr long long kMaxEventTime = 1000000000000LL;
// The recorder with an open recording, or null. Begin sets it, End and the destructor clear it,
// and CrashReport reads it to find the text to save.
std::atomic<InputRecorder*> g_active{nullptr};

// Used by End to write the checksum and by EndLine to test it, so both must hash the same bytes
// the same way.
uint64_t Fnv(const char* data, size_t n) {
  Fnv64 f;
  f.Bytes(data, n);
  return f.h;
}

// Hexadecimal floating point keeps every bit, so a clock value read back equals the one written;
// 0.5 becomes "0x1p-1".
std::string Hex(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%a", v);
  return buf;
}

}  // namespace

// These codes are part of the file format and must match the table in EventKind, which maps them
// back.
const char* InputEventName(InputEvent::Kind k) {
  switch (k) {
    case InputEvent::Kind::PDown: return "pd";
    case InputEvent::Kind::PUp: return "pu";
    case InputEvent::Kind::PMove: return "pm";
    case InputEvent::Kind::KDown: return "kd";
    case InputEvent::Kind::KUp: return "ku";
    case InputEvent::Kind::TDown: return "td";
    case InputEvent::Kind::TMove: return "tm";
    case InputEvent::Kind::TUp: return "tu";
    case InputEvent::Kind::Scroll: return "sc";
  }
  return "?";
}

namespace {

// Leaves *k untouched when the word is unknown; the caller must check the result.
bool EventKind(const std::string& w, InputEvent::Kind* k) {
  static const std::pair<const char*, InputEvent::Kind> kinds[] = {
      {"pd", InputEvent::Kind::PDown}, {"pu", InputEvent::Kind::PUp},   {"pm", InputEvent::Kind::PMove},
      {"kd", InputEvent::Kind::KDown}, {"ku", InputEvent::Kind::KUp},   {"td", InputEvent::Kind::TDown},
      {"tm", InputEvent::Kind::TMove}, {"tu", InputEvent::Kind::TUp},   {"sc", InputEvent::Kind::Scroll}};
  for (const auto& [name, kind] : kinds)
    if (w == name) {
      *k = kind;
      return true;
    }
  return false;
}

// The whole word must be the number: "12x" fails because parsing stops before the end, and a value
// too large for long long fails through the error code.
bool ParseLong(const std::string& w, long long* out) {
  const char* end = w.data() + w.size();
  auto r = std::from_chars(w.data(), end, *out);
  return r.ec == std::errc() && r.ptr == end;
}

// strtod also reads the %a form that Hex writes. The finite test refuses "inf", "nan" and numbers
// that overflow, such as "1e999".
bool ParseDouble(const std::string& w, double* out) {
  if (w.empty()) return false;
  char* end = nullptr;
  *out = std::strtod(w.c_str(), &end);
  return end == w.c_str() + w.size() && std::isfinite(*out);
}

// Exactly 16 digits, as HexHash pads them, so a hash that lost a digit is refused instead of read
// as a smaller number.
bool ParseHash(const std::string& w, uint64_t* out) {
  if (w.size() != 16) return false;
  auto r = std::from_chars(w.data(), w.data() + w.size(), *out, 16);
  return r.ec == std::errc() && r.ptr == w.data() + w.size();
}

// Runs of spaces and tabs count as one separator, and a blank line gives an empty list.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  std::string w;
  while (in >> w) out.push_back(w);
  return out;
}

// "20261230-194512-123": sorts like the time it names.
std::string Stamp() {
  using namespace std::chrono;
  // One clock reading serves both the seconds and the milliseconds, so the two parts can't come
  // from different moments.
  auto now = system_clock::now();
  std::time_t t = system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[40];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  long ms = static_cast<long>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
  char out[48];
  std::snprintf(out, sizeof out, "%s-%03ld", buf, ms);
  return out;
}

// Decimal digits of v into buf (no allocation); the length.
size_t Digits(long v, char* buf) {
  // Adds no terminator, so callers must use the returned length. buf needs room for 24 characters;
  // a 64-bit long takes at most 20.
  auto r = std::to_chars(buf, buf + 24, v);
  return static_cast<size_t>(r.ptr - buf);
}

}  // namespace

// Padded with zeros to the 16 digits ParseHash insists on: 255 becomes "00000000000000ff".
std::string HexHash(uint64_t hash) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(hash));
  return buf;
}

// Scales pixels to the reference size, so a recording can be read without regard to the window it
// came from: pixel 300 on a 540 wide screen with reference 1080 gives "600". screenSize must not
// be 0.
std::string ReferenceCoordinate(float pixels, int screenSize, float referenceSize) {
  const double reference = static_cast<double>(pixels) * referenceSize / screenSize;
  char buf[40];
  // Whole numbers as they are ("1200", not "1.2e+03").
  if (std::fabs(reference) < 1e9 && reference == std::floor(reference)) {
    std::snprintf(buf, sizeof buf, "%.0f", reference);
    return buf;
  }
  // Else the fewest digits from six on that come back to exactly the same pixels (a float has about
  // seven, so this takes one to three tries; %g drops trailing zeros, so short values stay short).
  for (int digits = 6; digits <= 17; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, reference);
    // Checks with the very function the parser uses, so the coordinate read back is the recorded
    // float. If no shorter form matches, the 17 digit one stands.
    if (PixelsFromReference(std::strtod(buf, nullptr), screenSize, referenceSize) == pixels) break;
  }
  return buf;
}

// Computed in double and rounded to float once, at the end. Changing the arithmetic or its order
// could shift the pixels read from existing recordings and break the check in ReferenceCoordinate.
float PixelsFromReference(double reference, int screenSize, float referenceSize) {
  return static_cast<float>(reference * screenSize / referenceSize);
}

// Writes the part of an event line that follows the frame number, in the order EventFields reads
// it; a key press might be "kd LeftArrow 120", with the time last.
std::string FormatInputEvent(const InputEvent& e, int width, int height) {
  std::string s = InputEventName(e.kind);
  auto number = [&](float v, int size, float reference) {
    s += ' ';
    // A size of 0 means no scaling: the value goes out with nine significant digits, enough to
    // restore any float exactly.
    if (size > 0) {
      s += ReferenceCoordinate(v, size, reference);
      return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    s += buf;
  };
  auto point = [&] {
    number(e.pos.x, width, Recording::kReferenceWidth);
    number(e.pos.y, height, Recording::kReferenceHeight);
  };
  switch (e.kind) {
    case InputEvent::Kind::PDown:
    case InputEvent::Kind::PUp:
    case InputEvent::Kind::TDown:
    case InputEvent::Kind::TMove:
    case InputEvent::Kind::TUp:
      s += ' ';
      s += std::to_string(e.code);
      point();
      break;
    case InputEvent::Kind::PMove: point(); break;
    case InputEvent::Kind::KDown:
    case InputEvent::Kind::KUp:
      s += ' ';
      s += KeyCodeName(static_cast<KeyCode>(e.code));
      break;
    // Wheel amounts are not screen positions, so they pass size 0 and stay unscaled.
    case InputEvent::Kind::Scroll: number(e.amount, 0, 0); break;
  }
  if (e.time != InputEvent::kNoTime) {
    s += ' ';
    s += std::to_string(e.time);
  }
  return s;
}

// The first entry with the key wins. An absent key and one with an empty value both give an empty
// string.
std::string Recording::Game(const std::string& key) const {
  for (const auto& [k, v] : game)
    if (k == key) return v;
  return {};
}

namespace {

// One pass over a recording's lines: the header up to "frames", then the frame lines up to the end line.
class RecordingParser {
 public:
  // Keeps a reference to the text, which must outlive the parser.
  explicit RecordingParser(const std::string& text) : text_(text) {}
  bool Parse();
  // Not const, so ParseRecording can move the recording out. Its contents are complete only after
  // Parse has returned true, since frame deltas are filled in last.
  Recording& result() { return r_; }
  const std::string& error() const { return error_; }

 private:
  using Words = std::vector<std::string>;
  // Returns false so a check can report and stop in one statement.
  bool Fail(const std::string& why) {
    error_ = "line " + std::to_string(lineNo_) + ": " + why;
    return false;
  }
  bool Line(const std::string& line, size_t lineStart);
  bool FirstLine(const Words& w, const std::string& line);
  bool HeaderLine(const Words& w, const std::string& line);
  bool EndLine(const Words& w, size_t lineStart);
  bool FrameLine(const Words& w, const std::string& line);
  bool EventLine(const Words& w, const std::string& line, RecordedFrame& f);
  bool EventFields(const Words& w, InputEvent& e);
  void ApplyDeltas();

  const std::string& text_;
  long long format_ = 0;
  Recording r_;
  std::string error_;
  int lineNo_ = 0;
  bool inFrames_ = false, ended_ = false;
  bool sawBuild_ = false, sawScreen_ = false, sawClock_ = false, sawRandom_ = false;
  // Highest frame number read so far. Frame lines may repeat it but not go below it, which also
  // keeps deltas_ sorted.
  long long lastFrame_ = 0;
  // The screen size in force at the current line. Event points are scaled by it, so a size change
  // must come before the events it applies to.
  int width_ = 0, height_ = 0;
  // Delta changes, applied to the frames once their count is known.
  std::vector<std::pair<long long, float>> deltas_;
};

// Feeds the text to Line one line at a time and stops at the first error. Reaching the end of the
// text is not enough: without an end line the recording counts as cut short.
bool RecordingParser::Parse() {
  size_t pos = 0;
  while (pos < text_.size()) {
    const size_t lineStart = pos;
    const size_t nl = text_.find('\n', pos);
    std::string line = text_.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text_.size() : nl + 1;
    ++lineNo_;
    // The line is trimmed but the checksum runs over the raw text, so converting line endings
    // still makes a checksummed file fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!Line(line, lineStart)) return false;
  }
  if (!ended_) {
    // The error then names the line after the last one, where the missing text should have been.
    ++lineNo_;
    return Fail(inFrames_ ? "the recording is cut short: no end line" : "the recording is cut short before its frames");
  }
  ApplyDeltas();
  return true;
}

bool RecordingParser::Line(const std::string& line, size_t lineStart) {
  // A blank line passes; anything else goes through Fail, which supplies the false.
  if (ended_) return line.find_first_not_of(" \t") == std::string::npos || Fail("text after the end line");
  const Words w = SplitWords(line);
  // Tested before blank lines are skipped, so the magic word must be on the very first line.
  if (lineNo_ == 1) return FirstLine(w, line);
  if (w.empty()) return true;
  if (!inFrames_) return HeaderLine(w, line);
  if (w[0] == "end") return EndLine(w, lineStart);
  return FrameLine(w, line);
}

bool RecordingParser::FirstLine(const Words& w, const std::string& line) {
  if (w.size() != 2 || w[0] != kMagic)
    return Fail("not a serpentine replay (it starts \"" + line.substr(0, 40) + "\")");
  // Format 1 lacks only the events' times.
  if (!ParseLong(w[1], &format_) || format_ < 1 || format_ > Recording::kFormat)
    return Fail("replay format " + w[1] + " is not one this build reads (1 to " + std::to_string(Recording::kFormat) +
                ")");
  return true;
}

// Header lines may come in any order before "frames". A known word with the wrong number of words
// matches no branch and is reported as an unknown header line.
bool RecordingParser::HeaderLine(const Words& w, const std::string& line) {
  const std::string& op = w[0];
  if (op == "build" && w.size() == 2) {
    r_.build = w[1];
    sawBuild_ = true;
  } else if (op == "screen" && w.size() == 3) {
    long long a = 0, b = 0;
    if (!ParseLong(w[1], &a) || !ParseLong(w[2], &b) || a < 1 || b < 1 || a > 16384 || b > 16384)
      return Fail("a screen size is two whole numbers from 1 to 16384");
    r_.width = width_ = static_cast<int>(a);
    r_.height = height_ = static_cast<int>(b);
    sawScreen_ = true;
  } else if (op == "clock" && w.size() == 5) {
    double t = 0, u = 0, s = 0;
    long long f = 0;
    if (!ParseDouble(w[1], &t) || !ParseDouble(w[2], &u) || !ParseLong(w[3], &f) || !ParseDouble(w[4], &s) || f < 0 ||
        t < 0 || u < 0 || s < 0)
      return Fail("the clock line is TIME UNSCALED FRAME TIMESCALE");
    r_.time = t;
    r_.unscaledTime = u;
    r_.frameCount = static_cast<long>(f);
    r_.timeScale = static_cast<float>(s);
    sawClock_ = true;
  } else if (op == "random" && w.size() == 3) {
    long long seed = 0, draws = 0;
    // The seed must fit in 32 unsigned bits, as it is cast to uint32_t below.
    if (!ParseLong(w[1], &seed) || !ParseLong(w[2], &draws) || seed < 0 || seed > 4294967295LL || draws < 0)
      return Fail("the random line is SEED DRAWS");
    r_.seed = static_cast<uint32_t>(seed);
    r_.draws = static_cast<uint64_t>(draws);
    sawRandom_ = true;
  } else if (op == "store" && w.size() == 3) {
    long long v = 0;
    if (!ParseLong(w[2], &v) || v < INT32_MIN || v > INT32_MAX) return Fail("a store value is a whole number");
    r_.store[w[1]] = static_cast<int>(v);
  } else if (op == "game" && w.size() >= 2) {
    std::string rest;
    // Joins the remaining words with single spaces, so a game value may contain spaces but runs of
    // them shrink to one.
    for (size_t i = 2; i < w.size(); ++i) rest += (i > 2 ? " " : "") + w[i];
    r_.game.emplace_back(w[1], rest);
  } else if (op == "frames" && w.size() == 1) {
    // Every required header line must be in by now; event points below can't be scaled without the
    // screen size.
    if (!sawBuild_ || !sawScreen_ || !sawClock_ || !sawRandom_)
      return Fail("the header lacks one of build, screen, clock, random");
    inFrames_ = true;
  } else {
    return Fail("unknown header line \"" + line.substr(0, 40) + "\"");
  }
  return true;
}

// Closes the recording and fixes its length, which may go beyond the last frame that had a line.
bool RecordingParser::EndLine(const Words& w, size_t lineStart) {
  long long n = 0;
  if (w.size() != 5 || !ParseLong(w[1], &n) || n < lastFrame_ || n > kMaxFrames)
    return Fail("the end line is end FRAME HASH REASON CHECKSUM, at or after the last frame");
  // A crash recording has "-" for hash and checksum, as WriteCrashRecording leaves them, so
  // neither is tested and finalHash is not set.
  const bool crash = w[2] == "-" && w[4] == "-";
  uint64_t hash = 0, sum = 0;
  if (!crash) {
    if (!ParseHash(w[2], &hash) || !ParseHash(w[4], &sum))
      return Fail("the end line's hash or checksum is not 16 hex digits");
    // Covers the bytes from the start of the text up to the start of the end line, the same span
    // End hashes.
    if (Fnv(text_.data(), lineStart) != sum)
      return Fail("the file's checksum does not match: it was changed or damaged");
    r_.finalHash = hash;
  }
  r_.endReason = w[3];
  // Adds the quiet frames at the end: a last line for frame 40 and an end at 55 give 15 more
  // frames without events. It can't drop frames, as n is at least lastFrame_.
  r_.frames.resize(static_cast<size_t>(n));
  lastFrame_ = n;
  ended_ = true;
  return true;
}

bool RecordingParser::FrameLine(const Words& w, const std::string& line) {
  const std::string& op = w[0];
  long long n = 0;
  // Lines for delta, idle time, size and hash start with a letter and then the frame; an event
  // line starts with the frame itself.
  const bool numbered =
      ParseLong(op == "d" || op == "i" || op == "s" || op == "h" ? (w.size() > 1 ? w[1] : "") : op, &n);
  if (!numbered || n < 1 || n > kMaxFrames)
    return Fail("expected a frame number (1 to " + std::to_string(kMaxFrames) + ") in \"" + line.substr(0, 40) + "\"");
  if (n < lastFrame_) return Fail("frame " + std::to_string(n) + " comes after frame " + std::to_string(lastFrame_));
  lastFrame_ = n;
  // Frames without lines of their own are created empty here, so frame n is at index n - 1
  // whatever was skipped.
  if (static_cast<long long>(r_.frames.size()) < n) r_.frames.resize(static_cast<size_t>(n));
  RecordedFrame& f = r_.frames[static_cast<size_t>(n - 1)];
  if (op == "d") {
    double d = 0;
    if (w.size() != 3 || !ParseDouble(w[2], &d) || d < 0 || d > 1) return Fail("a delta line is d FRAME SECONDS");
    // Held back, because a delta also applies to the later frames until the next change;
    // ApplyDeltas spreads it out.
    deltas_.emplace_back(n, static_cast<float>(d));
  } else if (op == "i") {
    double s = 0;
    if (w.size() != 3 || !ParseDouble(w[2], &s) || !(s > 0)) return Fail("an idle line is i FRAME SECONDS");
    f.idle.push_back(s);
  } else if (op == "s") {
    long long a = 0, b = 0;
    if (w.size() != 4 || !ParseLong(w[2], &a) || !ParseLong(w[3], &b) || a < 1 || b < 1 || a > 16384 || b > 16384)
      return Fail("a size line is s FRAME W H");
    // Sets both the frame's own size and the size in force, so events from here on scale to the
    // new screen.
    f.width = width_ = static_cast<int>(a);
    f.height = height_ = static_cast<int>(b);
  } else if (op == "h") {
    uint64_t h = 0;
    if (w.size() != 3 || !ParseHash(w[2], &h)) return Fail("a hash line is h FRAME HASH (16 hex digits)");
    r_.hashes[static_cast<long>(n)] = h;
  } else {
    return EventLine(w, line, f);
  }
  return true;
}

// Takes the time off the end first, so both formats leave the same words for EventFields. In
// format 1 the event keeps kNoTime.
bool RecordingParser::EventLine(const Words& words, const std::string& line, RecordedFrame& f) {
  InputEvent e;
  if (words.size() < 2 || !EventKind(words[1], &e.kind)) return Fail("unknown event in \"" + line.substr(0, 40) + "\"");
  const std::string malformed = "malformed " + words[1] + " event in \"" + line.substr(0, 60) + "\"";
  Words w = words;
  if (format_ >= 2) {
    long long time = 0;
    if (w.size() < 3 || !ParseLong(w.back(), &time) || time < -kMaxEventTime || time > kMaxEventTime)
      return Fail(malformed + ": it ends with the event's time in milliseconds");
    e.time = time;
    w.pop_back();
  }
  if (!EventFields(w, e)) return Fail(malformed);
  f.events.push_back(e);
  return true;
}

// The words after "N KIND": a button or finger and a point, a point, a key or an amount.
bool RecordingParser::EventFields(const Words& w, InputEvent& e) {
  // Asks for exactly two words from at to the end, so extra words make the event malformed.
  auto point = [&](size_t at) {
    double x = 0, y = 0;
    if (w.size() != at + 2 || !ParseDouble(w[at], &x) || !ParseDouble(w[at + 1], &y)) return false;
    e.pos = {PixelsFromReference(x, width_, Recording::kReferenceWidth),
             PixelsFromReference(y, height_, Recording::kReferenceHeight)};
    return true;
  };
  switch (e.kind) {
    case InputEvent::Kind::PDown:
    case InputEvent::Kind::PUp:
    case InputEvent::Kind::TDown:
    case InputEvent::Kind::TMove:
    case InputEvent::Kind::TUp: {
      long long code = 0;
      // Five words: frame, kind, code, x and y. The point is read last, after the code has been
      // found valid.
      const bool ok = w.size() == 5 && ParseLong(w[2], &code) && code >= 0 && code < 1000 && point(3);
      e.code = static_cast<int>(code);
      return ok;
    }
    case InputEvent::Kind::PMove: return point(2);
    case InputEvent::Kind::KDown:
    case InputEvent::Kind::KUp: {
      // None doubles as the failure value, so the word "None" is refused like any unknown key.
      const KeyCode k = w.size() == 3 ? KeyCodeFromName(w[2]) : KeyCode::None;
      e.code = static_cast<int>(k);
      return k != KeyCode::None;
    }
    case InputEvent::Kind::Scroll: {
      double a = 0;
      const bool ok = w.size() == 3 && ParseDouble(w[2], &a);
      e.amount = static_cast<float>(a);
      return ok;
    }
  }
  return false;
}

// Carries each delta forward to the next change, starting from a sixtieth of a second. Changes at
// frames 1 and 4 give frames 1 to 3 the first value and the rest the second.
void RecordingParser::ApplyDeltas() {
  float delta = 1.0f / 60.0f;
  size_t next = 0;
  for (size_t i = 0; i < r_.frames.size(); ++i) {
    // Loops so that, with two changes for the same frame, the later line wins.
    while (next < deltas_.size() && deltas_[next].first == static_cast<long long>(i + 1))
      delta = deltas_[next++].second;
    r_.frames[i].delta = delta;
  }
}

}  // namespace

// On failure *out is left as it was; error may be null.
bool ParseRecording(const std::string& text, Recording* out, std::string* error) {
  RecordingParser parser(text);
  if (!parser.Parse()) {
    if (error) *error = parser.error();
    return false;
  }
  *out = std::move(parser.result());
  return true;
}

// ---------------------------------------------------------------- recorder

namespace {

// Writes one recording through a temporary file beside it, then keeps the newest `keep` in the folder
// (crash recordings are left alone); false when the file could not be written.
bool WriteRecordingFile(const std::string& folder, int keep, const std::string& path, const std::string& text) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  bool ok = false;
#ifdef __EMSCRIPTEN__
  // The page's file system: the rename it lands with also copies the data folder to the browser's storage.
  ok = fileio::WriteFileReplacing(path, text.data(), text.size(), nullptr);
#else
  // Writing beside the target and renaming keeps a half-written file from appearing under the
  // final name.
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    out.flush();
    // The flush before this brings buffered write errors to light, so a full disk shows up here
    // and the rename is skipped.
    ok = static_cast<bool>(out);
  }
  if (ok) fs::rename(temp, path, ec);
  if (!ok || ec) {
    fs::remove(temp, ec);
    ok = false;
  }
#endif
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == kSuffix && name.rfind(kCrashPrefix, 0) != 0) files.push_back(entry.path());
  }
  // File names begin with the time stamp, so name order puts the oldest first.
  std::sort(files.begin(), files.end());
  // With 5 files and keep 3, i takes 0 and 1 and the two oldest go. Written as a sum because
  // files.size() - keep would wrap around when there are fewer files than keep.
  for (size_t i = 0; i + static_cast<size_t>(keep) < files.size(); ++i) fs::remove(files[i], ec);
  return ok;
}

}  // namespace

InputRecorder* InputRecorder::Active() { return g_active.load(); }

// Hooks into the engine current at construction, which must outlive this recorder since the
// destructor uses it again.
InputRecorder::InputRecorder() : engine_(&Engine::Current()) {
  engine_->input().SetAppliedHook([this] { RecordFrame(); });
}

// Unhooks first, so no frame calls into a dying object. A recording still open is not written; End
// must come before destruction to keep it.
InputRecorder::~InputRecorder() {
  engine_->input().SetAppliedHook(nullptr);
  InputRecorder* self = this;
  // Clears the pointer only if it still names this recorder. The exchange writes the value it
  // found into its first argument, hence the local copy.
  g_active.compare_exchange_strong(self, nullptr);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the lock, otherwise the writer could test the condition, miss the wake and sleep
    // on while join waits.
    stop_ = true;
  }
  wake_.notify_all();
  if (writer_.joinable()) writer_.join();  // the queue is written out first
}

// Locked because the writer thread reads both values. keep is at least 1, or pruning would delete
// the file just written.
void InputRecorder::SetFolder(std::string folder, int keep) {
  std::lock_guard<std::mutex> lock(mutex_);
  folder_ = std::move(folder);
  keep_ = std::max(1, keep);
}

void InputRecorder::Append(const char* s) { text_.append(s); }

// Ends any open recording, then captures the starting state: clock, random position, stored values
// and game header. Store and game keys must be single words for the parser to split the lines
// correctly.
void InputRecorder::Begin(const std::string& label, std::vector<std::pair<std::string, std::string>> gameHeader,
                          std::function<uint64_t()> hash) {
  if (!enabled_) return;
  End("next");
  const TimeState& t = engine_->time();
  const Random::Position random = Random::GetPosition();
  text_.clear();
  text_.reserve(16 * 1024);
  std::string h = std::string(kMagic) + " " + std::to_string(Recording::kFormat) + "\n";
  h += std::string("build ") + BuildVersion() + "\n";
  h += "screen " + std::to_string(engine_->config().screenWidth) + " " + std::to_string(engine_->config().screenHeight) + "\n";
  h += "clock " + Hex(t.time) + " " + Hex(t.unscaledTime) + " " + std::to_string(t.frameCount) + " " + Hex(t.timeScale) + "\n";
  h += "random " + std::to_string(random.seed) + " " + std::to_string(random.draws) + "\n";
  for (const auto& [key, value] : engine_->store().values()) h += "store " + key + " " + std::to_string(value) + "\n";
  for (const auto& [key, value] : gameHeader) h += "game " + key + (value.empty() ? "" : " " + value) + "\n";
  h += "frames\n";
  text_ += h;
  label_ = label;
  hash_ = std::move(hash);
  // Frames are numbered from here: with a count of 500 now, the frame with count 503 is written as
  // 3.
  startFrame_ = t.frameCount;
  frameIndex_ = 0;
  // Differs from a real frame delta, so the first recorded frame writes its delta line.
  lastDelta_ = -1;
  timeBase_ = InputEvent::kNoTime;
  lastWidth_ = engine_->config().screenWidth;
  lastHeight_ = engine_->config().screenHeight;
  const std::string stamp = Stamp();
  std::string crash = crashFolder_.empty() ? folder_ : crashFolder_;
  // The crash path is built now, while allocating is still fine, so that WriteCrashRecording needs
  // no string work.
  if (!crash.empty()) crash = (fs::path(crash) / (kCrashPrefix + stamp + "-" + label + kSuffix)).string();
  // A path too long for the buffer is stored as empty, which turns crash saving off for this
  // recording; a shortened path would name another file.
  std::snprintf(crashPath_, sizeof crashPath_, "%s", crash.size() < sizeof crashPath_ ? crash.c_str() : "");
  recording_ = true;
  g_active.store(this);
}

void InputRecorder::AppendEvent(const InputEvent& e) {
  char frame[24];
  text_.append(frame, Digits(frameIndex_, frame));
  text_ += ' ';
  // Times from the first recorded event on: a replay reads the same differences between them.
  InputEvent relative = e;
  // The first event becomes time 0: events at 5000 and 5040 are written as 0 and 40.
  if (timeBase_ == InputEvent::kNoTime) timeBase_ = e.time;
  relative.time = e.time - timeBase_;
  text_ += FormatInputEvent(relative, engine_->config().screenWidth, engine_->config().screenHeight);
  text_ += '\n';
}

// Runs from Input's hook once the frame's events are applied. Idle, size and delta lines are
// written when there is something to tell, so a steady frame without input adds no text.
void InputRecorder::RecordFrame() {
  if (!recording_) return;
  frameIndex_ = engine_->time().frameCount - startFrame_;
  char buf[96];
  for (double span : engine_->idleSinceLastFrame()) {
    std::snprintf(buf, sizeof buf, "i %ld %a\n", frameIndex_, span);
    Append(buf);
  }
  const int w = engine_->config().screenWidth, h = engine_->config().screenHeight;
  // Must precede the events, which are written and read back against the size in force.
  if (w != lastWidth_ || h != lastHeight_) {
    lastWidth_ = w;
    lastHeight_ = h;
    std::snprintf(buf, sizeof buf, "s %ld %d %d\n", frameIndex_, w, h);
    Append(buf);
  }
  const float delta = engine_->time().unscaledDeltaTime;
  // An exact comparison is right here: any change of bits matters to a replay, and %a stores them
  // all.
  if (delta != lastDelta_) {
    lastDelta_ = delta;
    std::snprintf(buf, sizeof buf, "d %ld %a\n", frameIndex_, static_cast<double>(delta));
    Append(buf);
  }
  for (const InputEvent& e : engine_->input().appliedEvents()) AppendEvent(e);
}

// Adds a state hash on every kHashInterval-th frame, given a hash function, so a replay can be
// compared along the way and not just at its end.
void InputRecorder::OnEndFrame() {
  if (!recording_ || frameIndex_ <= 0 || frameIndex_ % Recording::kHashInterval != 0 || !hash_) return;
  const uint64_t h = hash_();
  text_ += "h " + std::to_string(frameIndex_) + " " + HexHash(h) + "\n";
  if (onHash) onHash(frameIndex_, h);
}

// Seals the text, reports to onEnd and hands the file over for writing; does nothing when no
// recording is open. The reason is one field of the end line, so it must be a single word.
void InputRecorder::End(const std::string& reason) {
  if (!recording_) return;
  // Cleared before the callbacks below, so a call back into End returns at once.
  recording_ = false;
  InputRecorder* self = this;
  g_active.compare_exchange_strong(self, nullptr);
  // Ended in the middle of a frame or after it: either way the frame count says which frame it was.
  frameIndex_ = engine_->time().frameCount - startFrame_;
  const uint64_t h = hash_ ? hash_() : 0;
  text_ += "end " + std::to_string(frameIndex_) + " " + HexHash(h) + " " + reason + " ";
  // The checksum covers everything before the end line.
  const size_t endLine = text_.rfind("end ");
  text_ += HexHash(Fnv(text_.data(), endLine)) + "\n";
  lastText_ = std::move(text_);
  text_.clear();
  if (onEnd) onEnd(frameIndex_, h, reason);
  std::vector<std::string> failed;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Takes the writer's failures under the lock and logs them after releasing it, so logging
    // doesn't hold up the writer.
    failed.swap(failedWrites_);
  }
  for (const std::string& path : failed) Log::Warning("Could not write the recording {0}", path);
  // Without a folder the recording stays in lastText_ and no file is made.
  if (folder_.empty()) return;
  static std::atomic<long> sequence{0};
  char seq[16];
  // Tells apart recordings made within the same millisecond. It follows the stamp at a fixed six
  // digits, so names still sort by time first.
  std::snprintf(seq, sizeof seq, "-%06ld-", ++sequence % 1000000);
  const std::string path = (fs::path(folder_) / (Stamp() + seq + label_ + kSuffix)).string();
#ifdef __EMSCRIPTEN__
  // The page has no threads: the file goes into the page's memory at once (a few kilobytes, no disk);
  // the browser's storage takes it over afterwards, off the frame.
  if (!WriteRecordingFile(folder_, keep_, path, lastText_)) Log::Warning("Could not write the recording {0}", path);
#else
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.emplace_back(path, lastText_);
    // The thread starts with the first file and then serves the later ones.
    if (!writer_.joinable()) writer_ = std::thread([this] { WriteLoop(); });
  }
  wake_.notify_all();
#endif
}

void InputRecorder::Flush() {
  std::unique_lock<std::mutex> lock(mutex_);
  // An empty queue isn't enough: the writer removes an entry before writing it, so writing_ covers
  // the file in progress.
  idle_.wait(lock, [&] { return queue_.empty() && !writing_; });
}

void InputRecorder::WriteLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // A stop request ends the loop only once the queue is empty, so files queued before
    // destruction still get written.
    wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
    if (queue_.empty()) return;  // stopping, and everything is written
    auto [path, text] = std::move(queue_.front());
    queue_.erase(queue_.begin());
    writing_ = true;
    // Copied under the lock, since SetFolder may change them during the write.
    const std::string folder = folder_;
    const int keep = keep_;
    // Released while the disk is busy, so End can queue another recording without waiting.
    lock.unlock();
    const bool ok = WriteRecordingFile(folder, keep, path, text);
    lock.lock();
    if (!ok) failedWrites_.push_back(path);  // said on the main thread, by the next End
    writing_ = false;
    idle_.notify_all();
  }
}

// Uses plain file calls, fixed buffers and the path prepared by Begin, so it allocates nothing
// while the process is failing. Returns null when nothing is being recorded, no path is set or a
// write falls short.
const char* InputRecorder::WriteCrashRecording() {
  if (!recording_ || crashPath_[0] == '\0') return nullptr;
  int fd = ::open(crashPath_, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return nullptr;
  bool ok = ::write(fd, text_.data(), text_.size()) == static_cast<ssize_t>(text_.size());
  char line[64] = "end ";
  // Builds a line such as "end 812 - crash -", which EndLine recognizes by its two dashes. The 11
  // bytes copied next leave out the terminator, as write takes a length.
  size_t n = 4 + Digits(frameIndex_, line + 4);
  std::memcpy(line + n, " - crash -\n", 11);
  // The write stands before "&& ok", so the end line is attempted even if the text fell short.
  ok = ::write(fd, line, n + 11) == static_cast<ssize_t>(n + 11) && ok;
  ::close(fd);
  return ok ? crashPath_ : nullptr;
}

}  // namespace eng

namespace eng {

// Returns a message naming the saved file, or null if none was saved. The text is in a static
// buffer that the next successful call overwrites.
const char* InputRecorder::CrashReport() {
  static char line[4200];
  InputRecorder* r = Active();
  const char* path = r ? r->WriteCrashRecording() : nullptr;
  if (!path) return nullptr;
  const char* head = "serpentine: the recording of the level being played is in ";
  size_t n = std::strlen(head), p = std::strlen(path);
  std::memcpy(line, head, n);
  std::memcpy(line + n, path, p);
  // 28 bytes: 27 characters and the terminator, which ends the joined string.
  std::memcpy(line + n + p, " (replay it with --replay)\n", 28);
  return line;
}

}  // namespace eng
