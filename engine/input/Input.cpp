/*
 * Turns a queue of raw pointer, key, touch and wheel events into the state game code reads for one
 * frame. Queue calls add to the queue, and nothing visible changes until BeginFrame drains it
 * through Apply, which hands buttons and touches to their own handlers. Pressed and released flags
 * last one frame, while held flags, touches and press times carry over. The free functions at the
 * end forward to the current engine's Input.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"

namespace eng {

namespace {
// Indexed by KeyCode value, so the order must follow the enum: "A" is entry 1 as KeyCode::A is 1.
// Recordings store these names, so a renamed key makes older ones unreadable.
constexpr std::array<const char*, static_cast<size_t>(KeyCode::Count)> kNames = {
    "None", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R", "S", "T",
    "U", "V", "W", "X", "Y", "Z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
    "LeftArrow", "RightArrow", "UpArrow", "DownArrow", "Space", "Return", "Escape", "Backspace", "Tab",
    "Plus", "Minus", "Equals", "LeftShift", "RightShift", "LeftControl", "RightControl", "F1", "F2", "F3", "F4"};
}

KeyCode KeyCodeFromName(std::string_view name) {
  for (size_t i = 1; i < kNames.size(); ++i)
    if (name == kNames[i]) return static_cast<KeyCode>(i);
  return KeyCode::None;
}
const char* KeyCodeName(KeyCode k) { return kNames[static_cast<size_t>(k)]; }

// The Queue helpers leave time at kNoTime, which BeginFrame replaces with the frame's time.
void Input::QueuePointerDown(Vector2 p, int b) { queue_.push_back({Kind::PDown, b, p, 0}); }
void Input::QueuePointerUp(Vector2 p, int b) { queue_.push_back({Kind::PUp, b, p, 0}); }
void Input::QueuePointerMove(Vector2 p) { queue_.push_back({Kind::PMove, 0, p, 0}); }
void Input::QueueKeyDown(KeyCode k) { queue_.push_back({Kind::KDown, static_cast<int>(k), {}, 0}); }
void Input::QueueKeyUp(KeyCode k) { queue_.push_back({Kind::KUp, static_cast<int>(k), {}, 0}); }
void Input::QueueTouchDown(int id, Vector2 p) { queue_.push_back({Kind::TDown, id, p, 0}); }
void Input::QueueTouchMove(int id, Vector2 p) { queue_.push_back({Kind::TMove, id, p, 0}); }
void Input::QueueTouchUp(int id, Vector2 p) { queue_.push_back({Kind::TUp, id, p, 0}); }
void Input::QueueScroll(float amount) { queue_.push_back({Kind::Scroll, 0, {}, amount}); }

void Input::BeginFrame(double now) {
  blocked_ = false;
  // Edge flags are cleared before the queue is applied; held_ and keyHeld_ stay, since a button
  // held across frames sends no new event.
  std::fill(std::begin(down_), std::end(down_), false);
  std::fill(std::begin(up_), std::end(up_), false);
  std::fill(std::begin(keyDown_), std::end(keyDown_), false);
  std::fill(std::begin(keyUp_), std::end(keyUp_), false);
  scroll_ = 0;
  // Touches that ended last frame are gone; the rest start the frame stationary.
  touches_.erase(std::remove_if(touches_.begin(), touches_.end(),
                                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; }),
                 touches_.end());
  for (auto& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = {};
  }
  // Events without a time of their own (tests, scenarios) happened at this frame, to the millisecond.
  const int64_t frameTime = std::llround(now * 1000.0);
  // Stamping comes before Apply, because press durations subtract these times: with now = 2.5 an
  // unstamped event gets 2500.
  for (InputEvent& e : queue_)
    if (e.time == InputEvent::kNoTime) e.time = frameTime;
  for (const InputEvent& e : queue_) Apply(e);
  // Swapped, not copied: both vectors keep their room, so a frame allocates nothing here.
  applied_.swap(queue_);
  queue_.clear();
  // Runs last because the hook reads appliedEvents(), which holds this frame's events once the
  // swap is done.
  if (appliedHook_) appliedHook_();
}

void Input::Apply(const InputEvent& e) {
  switch (e.kind) {
    case Kind::PDown:
    case Kind::PUp: ApplyButton(e); break;
    case Kind::PMove: mouse_ = e.pos; break;
    // A press and release in one frame leave both edge flags set and the held flag false. The code
    // indexes the arrays directly, so it must be a KeyCode below Count.
    case Kind::KDown:
      keyDown_[e.code] = true;
      keyHeld_[e.code] = true;
      break;
    case Kind::KUp:
      keyUp_[e.code] = true;
      keyHeld_[e.code] = false;
      break;
    case Kind::TDown:
    case Kind::TMove:
    case Kind::TUp: ApplyTouch(e); break;
    case Kind::Scroll: scroll_ += e.amount; break;
  }
}

void Input::ApplyButton(const InputEvent& e) {
  mouse_ = e.pos;
  if (!InRange(e.code)) return;
  const int b = e.code;
  if (e.kind == Kind::PDown) {
    down_[b] = true;
    held_[b] = true;
    pressedAt_[b] = e.time;
    return;
  }
  up_[b] = true;
  held_[b] = false;
  // Milliseconds to seconds: pressed at 1000 and released at 1250 gives 0.25. Resetting pressedAt_
  // afterwards makes a release without a press give -1.
  pressDuration_[b] =
      pressedAt_[b] == InputEvent::kNoTime ? -1.0f : static_cast<float>(e.time - pressedAt_[b]) / 1000.0f;
  pressedAt_[b] = InputEvent::kNoTime;
}

// The pointer goes into touches_, so adding or erasing a touch invalidates it.
Touch* Input::FindTouch(int id) {
  for (auto& t : touches_)
    if (t.fingerId == id) return &t;
  return nullptr;
}

void Input::ApplyTouch(const InputEvent& e) {
  Touch* t = FindTouch(e.code);
  if (e.kind == Kind::TDown) {
    if (t) {
      t->position = e.pos;
    } else {
      touches_.push_back({e.code, e.pos, {}, TouchPhase::Began, 0, e.time});
    }
    return;
  }
  if (!t) return;
  // Adds up over the frame: moves from x 10 to 14 to 20 give 4 + 6 = 10. The difference must be
  // taken before position is overwritten.
  t->deltaPosition += e.pos - t->position;
  t->position = e.pos;
  t->pressDuration = static_cast<float>(e.time - t->downTime) / 1000.0f;
  // A finger that lands and moves in one frame stays Began, so readers don't miss the press.
  if (e.kind == Kind::TUp)
    t->phase = TouchPhase::Ended;
  else if (t->phase != TouchPhase::Began)
    t->phase = TouchPhase::Moved;
}

Touch Input::GetTouch(int index) const {
  // touchCount() is 0 while blocked, so a blocked frame gives a default Touch for every index.
  if (index < 0 || index >= touchCount()) return {};
  return touches_[static_cast<size_t>(index)];
}

bool Input::anyKeyDown() const {
  return !blocked_ && std::any_of(std::begin(keyDown_), std::end(keyDown_), [](bool b) { return b; });
}

namespace Inputs {
bool GetMouseButtonDown(int b) { return Engine::Current().input().GetMouseButtonDown(b); }
bool GetMouseButton(int b) { return Engine::Current().input().GetMouseButton(b); }
bool GetMouseButtonUp(int b) { return Engine::Current().input().GetMouseButtonUp(b); }
Vector2 mousePosition() { return Engine::Current().input().mousePosition(); }
float mouseScrollDelta() { return Engine::Current().input().mouseScrollDelta(); }
int touchCount() { return Engine::Current().input().touchCount(); }
Touch GetTouch(int i) { return Engine::Current().input().GetTouch(i); }
bool GetKeyDown(KeyCode k) { return Engine::Current().input().GetKeyDown(k); }
bool GetKey(KeyCode k) { return Engine::Current().input().GetKey(k); }
}  // namespace Inputs

}  // namespace eng
