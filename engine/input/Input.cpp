#include "engine/input/Input.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/Engine.h"

namespace eng {

namespace {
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

void Input::QueuePointerDown(Vector2 p, int b) { queue_.push_back({Kind::PDown, b, p, 0}); }
void Input::QueuePointerUp(Vector2 p, int b) { queue_.push_back({Kind::PUp, b, p, 0}); }
void Input::QueuePointerMove(Vector2 p) { queue_.push_back({Kind::PMove, 0, p, 0}); }
void Input::QueueKeyDown(KeyCode k) { queue_.push_back({Kind::KDown, static_cast<int>(k), {}, 0}); }
void Input::QueueKeyUp(KeyCode k) { queue_.push_back({Kind::KUp, static_cast<int>(k), {}, 0}); }
void Input::QueueTouchDown(int id, Vector2 p) { queue_.push_back({Kind::TDown, id, p, 0}); }
void Input::QueueTouchMove(int id, Vector2 p) { queue_.push_back({Kind::TMove, id, p, 0}); }
void Input::QueueTouchUp(int id, Vector2 p) { queue_.push_back({Kind::TUp, id, p, 0}); }
void Input::QueueScroll(float amount) { queue_.push_back({Kind::Scroll, 0, {}, amount}); }

void Input::BeginFrame() {
  blocked_ = false;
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
  auto findTouch = [&](int id) -> Touch* {
    for (auto& t : touches_)
      if (t.fingerId == id) return &t;
    return nullptr;
  };
  for (const InputEvent& e : queue_) {
    switch (e.kind) {
      case Kind::PDown:
        if (InRange(e.code)) {
          down_[e.code] = true;
          held_[e.code] = true;
        }
        mouse_ = e.pos;
        break;
      case Kind::PUp:
        if (InRange(e.code)) {
          up_[e.code] = true;
          held_[e.code] = false;
        }
        mouse_ = e.pos;
        break;
      case Kind::PMove: mouse_ = e.pos; break;
      case Kind::KDown:
        keyDown_[e.code] = true;
        keyHeld_[e.code] = true;
        break;
      case Kind::KUp:
        keyUp_[e.code] = true;
        keyHeld_[e.code] = false;
        break;
      case Kind::TDown:
        if (Touch* t = findTouch(e.code)) {
          t->position = e.pos;
        } else {
          touches_.push_back({e.code, e.pos, {}, TouchPhase::Began});
        }
        break;
      case Kind::TMove:
        if (Touch* t = findTouch(e.code)) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
          if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
        break;
      case Kind::TUp:
        if (Touch* t = findTouch(e.code)) {
          t->deltaPosition += e.pos - t->position;
          t->position = e.pos;
          t->phase = TouchPhase::Ended;
        }
        break;
      case Kind::Scroll: scroll_ += e.amount; break;
    }
  }
  // Swapped, not copied: both vectors keep their room, so a frame allocates nothing here.
  applied_.swap(queue_);
  queue_.clear();
  if (appliedHook_) appliedHook_();
}

Touch Input::GetTouch(int index) const {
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
