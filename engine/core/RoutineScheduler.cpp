/*
 * Keeps started coroutines in a list of entries and resumes each one when its wait is over. Start
 * takes over the coroutine frame and runs it to its first wait; RunDue later tests what the
 * promise recorded in await_transform and resumes the routines that are ready. An entry whose
 * routine has ended keeps its place with an empty handle until Sweep erases it. running_ holds the
 * id of the routine being resumed, so a stop asked for from inside it is only noted, and carried
 * out once it is suspended.
 */
#include "engine/core/RoutineScheduler.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace eng {

// The wake time is fixed once, when the wait begins: a wait of 1.5 at game time 10 is over at
// 11.5.
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
  wait = Wait::Seconds;
  wakeTime = Engine::Current().time().time + static_cast<double>(w.seconds);
  return {};
}

void RoutineScheduler::End(Entry& e) {
  e.handle.destroy();
  e.handle = {};
}

RoutineHandle RoutineScheduler::Start(Component& owner, Routine routine) {
  if (!owner.gameObject() || !owner.gameObject()->activeInHierarchy()) {
    Log::Warning("Routine not started: {0} is inactive", owner.name());
    return {};
  }
  // From here the scheduler owns the coroutine frame and must destroy it; on the inactive path
  // above, the Routine's own destructor does.
  Routine::Handle h = routine.Release();
  if (!h) return {};
  uint64_t id = nextId_++;
  routines_.push_back({id, Ref<Component>(&owner), h, 0});
  size_t index = routines_.size() - 1;
  // Like other engines, a routine runs up to its first wait at once.
  uint64_t outer = std::exchange(running_, id);
  ResumeAt(index);
  running_ = outer;
  for (auto& e : routines_)
    if (e.id == id && e.stopRequested && e.handle) End(e);
  return RoutineHandle{id};
}

void RoutineScheduler::ResumeAt(size_t index) {
  Routine::Handle h = routines_[index].handle;
  uint64_t id = routines_[index].id;
  h.resume();
  // The vector may have grown while the routine ran; find the entry again by id.
  for (size_t i = std::min(index, routines_.size() - 1);; --i) {
    // Sweep can only move an entry towards the front, so the search runs down from its old index.
    if (routines_[i].id == id) {
      // The routine suspends at its end rather than freeing itself, so the frame has to be
      // destroyed here.
      if (h.done()) {
        h.destroy();
        routines_[i].handle = {};
      } else {
        routines_[i].suspendedFrame = time_.frameCount;
      }
      return;
    }
    if (i == 0) break;
  }
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  for (auto& e : routines_)
    if (e.id == handle.id && e.handle) {
      if (e.id == running_) {
        e.stopRequested = true;  // it is running right now; it ends when it next waits
        return;
      }
      End(e);
    }
}

void RoutineScheduler::StopAllOf(const Component& owner) {
  for (auto& e : routines_)
    if (e.handle && e.owner.raw() == &owner) {
      if (e.id == running_) {
        e.stopRequested = true;
        continue;
      }
      End(e);
    }
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  if (!handle) return false;
  for (const Entry& e : routines_)
    if (e.id == handle.id) return e.handle && !e.stopRequested;
  return false;
}

size_t RoutineScheduler::count() const {
  return static_cast<size_t>(
      std::count_if(routines_.begin(), routines_.end(), [](const Entry& e) { return bool(e.handle); }));
}

void RoutineScheduler::RunDue() {
  size_t n = routines_.size();
  for (size_t i = 0; i < n; ++i) {
    Entry& e = routines_[i];
    if (!e.handle) continue;
    if (!e.owner) {
      End(e);
      continue;
    }
    auto& p = e.handle.promise();
    bool ready = false;
    switch (p.wait) {
      case Routine::promise_type::Wait::None:
      case Routine::promise_type::Wait::Frame: ready = time_.frameCount > e.suspendedFrame; break;
      case Routine::promise_type::Wait::Seconds: ready = time_.time >= p.wakeTime; break;
      case Routine::promise_type::Wait::Until: ready = !p.until || p.until(); break;
    }
    if (!ready) continue;
    running_ = e.id;
    // The routine may start another and grow the vector, after which e no longer refers to the
    // entry; it is read afresh below.
    ResumeAt(i);
    running_ = 0;
    // Stopped from inside itself: end it now that it is suspended.
    Entry& again = routines_[i];
    if (again.stopRequested && again.handle) End(again);
  }
  Sweep();
}

void RoutineScheduler::Sweep() {
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const Entry& e) { return !e.handle; }),
                  routines_.end());
}

void RoutineScheduler::Clear() {
  for (auto& r : routines_)
    if (r.handle) r.handle.destroy();
  routines_.clear();
}

// A timed wait is left out, as NextWakeTime reports it.
bool RoutineScheduler::NeedsNextFrame() const {
  for (const Entry& r : routines_)
    if (r.handle && r.handle.promise().wait != Routine::promise_type::Wait::Seconds) return true;
  return false;
}

double RoutineScheduler::NextWakeTime() const {
  double next = std::numeric_limits<double>::infinity();
  for (const Entry& r : routines_)
    if (r.handle && r.handle.promise().wait == Routine::promise_type::Wait::Seconds)
      next = std::min(next, r.handle.promise().wakeTime);
  return next;
}

}  // namespace eng
