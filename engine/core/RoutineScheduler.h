#pragma once
// The routines of every component: started through Component::StartRoutine, resumed by the frame loop
// after the updates (RunDue) when what each waits for has come: the next frame, a time of game clock,
// a condition. A routine ends with its owner (destroyed or deactivated) or when stopped.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/core/Time.h"

namespace eng {

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const TimeState& time) : time_(time) {}
  ~RoutineScheduler() { Clear(); }
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine up to its first wait at once; an empty handle when the owner is inactive.
  RoutineHandle Start(Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAllOf(const Component& owner);
  // Whether the routine behind handle still runs (a routine that asked to stop itself counts as ended).
  bool IsRunning(RoutineHandle handle) const;
  size_t count() const;

  // The frame's turn: every routine whose wait is over runs to its next wait.
  void RunDue();
  // Drops the entries of routines that ended.
  void Sweep();
  // Frees every routine without running it (the engine going away).
  void Clear();
  // A routine waits for the next frame or a condition: the loop must keep running frames.
  bool NeedsNextFrame() const;
  // The earliest game time a routine waits for; +infinity when none waits for a time.
  double NextWakeTime() const;

 private:
  struct Entry {
    uint64_t id;
    Ref<Component> owner;
    Routine::Handle handle;
    long suspendedFrame = 0;
    bool stopRequested = false;
  };
  void ResumeAt(size_t index);
  void End(Entry& e);

  const TimeState& time_;
  std::vector<Entry> routines_;
  uint64_t nextId_ = 1;
  uint64_t running_ = 0;  // the routine running right now; 0 when none
};

}  // namespace eng
