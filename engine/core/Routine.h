#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the frame loop.
//   Routine Blink() { co_await WaitForSeconds{1.0f}; ...; co_await NextFrame{}; ... }
//   handle = StartRoutine(Blink());  StopRoutine(handle);
// All coroutine plumbing lives in this header so another toolchain only has to adapt one place.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <utility>

namespace eng {

struct WaitForSeconds {
  float seconds;  // scaled game time
};
struct NextFrame {};
struct WaitUntil {
  std::function<bool()> condition;  // checked once per frame
};

class Routine {
 public:
  struct promise_type {
    enum class Wait { None, Frame, Seconds, Until };
    Wait wait = Wait::None;
    double wakeTime = 0;
    std::function<bool()> until;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    std::suspend_always await_transform(WaitForSeconds w);
    std::suspend_always await_transform(NextFrame) {
      wait = Wait::Frame;
      return {};
    }
    std::suspend_always await_transform(WaitUntil w) {
      wait = Wait::Until;
      until = std::move(w.condition);
      return {};
    }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (h_) h_.destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (h_) h_.destroy();
  }
  Handle Release() { return std::exchange(h_, {}); }

 private:
  Handle h_{};
};

// Names a started routine; zero means none. A handle stays set after its routine ends: ask the engine
// (Component::IsRoutineRunning) whether it still runs.
struct RoutineHandle {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

}  // namespace eng
