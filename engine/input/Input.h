#pragma once
// Pointer, touch and key input for one frame. The platform backend and tests queue events; the frame
// loop applies the queue at the start of each frame, so both take the same path.
// Screen positions are pixels with the origin at the bottom left, y up.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

enum class KeyCode {
  None, A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
  LeftArrow, RightArrow, UpArrow, DownArrow, Space, Return, Escape, Backspace, Tab,
  Plus, Minus, Equals, LeftShift, RightShift, LeftControl, RightControl, F1, F2, F3, F4,
  Count
};
// "R", "LeftArrow", "F3" ... ; KeyCode::None for an unknown name.
KeyCode KeyCodeFromName(std::string_view name);
const char* KeyCodeName(KeyCode k);

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  Vector2 position;
  Vector2 deltaPosition;  // movement since the previous frame
  TouchPhase phase = TouchPhase::Began;
  // Seconds from the finger's press to its latest event, by the events' own times: on the frame the
  // touch ends, how long the finger was down whatever the frames in between took.
  float pressDuration = 0;
  int64_t downTime = 0;  // the press event's time (milliseconds on the input clock)
};

// One queued input event, as the frame loop applies it. code: the pointer button, the KeyCode or the
// finger id; amount: the wheel's. time: when the event happened, in milliseconds on the input clock (the
// platform's event timestamps); an event queued without one is given the time of the frame that
// applies it.
struct InputEvent {
  enum class Kind { PDown, PUp, PMove, KDown, KUp, TDown, TMove, TUp, Scroll };
  static constexpr int64_t kNoTime = INT64_MIN;
  Kind kind = Kind::PMove;
  int code = 0;
  Vector2 pos;
  float amount = 0;
  int64_t time = kNoTime;
};

class Input {
 public:
  void Queue(const InputEvent& event) { queue_.push_back(event); }
  // --- queued events (backend or tests); applied at the start of the next frame
  void QueuePointerDown(Vector2 screenPos, int button = 0);
  void QueuePointerUp(Vector2 screenPos, int button = 0);
  void QueuePointerMove(Vector2 screenPos);
  void QueueKeyDown(KeyCode key);
  void QueueKeyUp(KeyCode key);
  void QueueTouchDown(int fingerId, Vector2 screenPos);
  void QueueTouchMove(int fingerId, Vector2 screenPos);
  void QueueTouchUp(int fingerId, Vector2 screenPos);
  void QueueScroll(float amount);
  // Press and release in one call, for tests; both land in the same frame.
  void QueueKeyPress(KeyCode key) {
    QueueKeyDown(key);
    QueueKeyUp(key);
  }

  // Applies the queued events; now (seconds on the frame clock) times the events that came without a
  // time of their own.
  void BeginFrame(double now = 0);
  // Hides this frame's pointer buttons, touches, wheel and keys from everything that reads them after
  // the call (a full-screen advertisement or form covers the game). The pointer position stays; the
  // next BeginFrame lifts it.
  void BlockForFrame() { blocked_ = true; }
  bool blocked() const { return blocked_; }

  // --- this frame's state
  bool GetMouseButtonDown(int button) const { return !blocked_ && InRange(button) && down_[button]; }
  bool GetMouseButton(int button) const { return !blocked_ && InRange(button) && held_[button]; }
  bool GetMouseButtonUp(int button) const { return !blocked_ && InRange(button) && up_[button]; }
  // On the frame button is released: seconds from its press event to its release event, by the events'
  // own times (a slow frame in between does not lengthen it); -1 when the press was not seen.
  float GetMouseButtonPressDuration(int button) const {
    return GetMouseButtonUp(button) ? pressDuration_[button] : -1.0f;
  }
  Vector2 mousePosition() const { return mouse_; }
  float mouseScrollDelta() const { return blocked_ ? 0 : scroll_; }
  int touchCount() const { return blocked_ ? 0 : static_cast<int>(touches_.size()); }
  Touch GetTouch(int index) const;
  bool GetKeyDown(KeyCode k) const { return !blocked_ && keyDown_[static_cast<int>(k)]; }
  bool GetKey(KeyCode k) const { return !blocked_ && keyHeld_[static_cast<int>(k)]; }
  bool GetKeyUp(KeyCode k) const { return !blocked_ && keyUp_[static_cast<int>(k)]; }
  bool anyKeyDown() const;
  // The events the last BeginFrame applied, in their order (what a recording of the frame keeps).
  const std::vector<InputEvent>& appliedEvents() const { return applied_; }
  // Called at the end of every BeginFrame, before anything else of the frame reads the input (a
  // recorder notes the frame there, ahead of any service that may act on it). Empty: none.
  void SetAppliedHook(std::function<void()> hook) { appliedHook_ = std::move(hook); }

 private:
  static bool InRange(int b) { return b >= 0 && b < 3; }
  using Kind = InputEvent::Kind;
  void Apply(const InputEvent& e);
  void ApplyButton(const InputEvent& e);
  void ApplyTouch(const InputEvent& e);
  Touch* FindTouch(int fingerId);
  std::vector<InputEvent> queue_;
  std::vector<InputEvent> applied_;  // keeps its room from frame to frame
  std::function<void()> appliedHook_;
  bool down_[3]{}, held_[3]{}, up_[3]{};
  int64_t pressedAt_[3] = {InputEvent::kNoTime, InputEvent::kNoTime, InputEvent::kNoTime};
  float pressDuration_[3] = {-1, -1, -1};
  Vector2 mouse_;
  float scroll_ = 0;
  bool keyDown_[static_cast<int>(KeyCode::Count)]{};
  bool keyHeld_[static_cast<int>(KeyCode::Count)]{};
  bool keyUp_[static_cast<int>(KeyCode::Count)]{};
  std::vector<Touch> touches_;
  bool blocked_ = false;
};

// Shorthands on the current engine's input, in the style game code expects.
namespace Inputs {
bool GetMouseButtonDown(int button);
bool GetMouseButton(int button);
bool GetMouseButtonUp(int button);
Vector2 mousePosition();
float mouseScrollDelta();
int touchCount();
Touch GetTouch(int index);
bool GetKeyDown(KeyCode k);
bool GetKey(KeyCode k);
}  // namespace Inputs

}  // namespace eng
