#pragma once
// The application put away and brought back: a browser tab hidden (the phone's home button, another app
// in front, the screen locked) and shown again. The platform's loop reports it and runs no frames while
// the application is hidden, so the game's clock stands still; listeners hear of it at once, outside any
// frame, and the store is saved, because a hidden page may be closed without another word.
#include <functional>
#include <utility>
#include <vector>

#include "engine/core/EngineService.h"

namespace eng {

class LifecycleService final : public EngineService {
 public:
  using Listener = std::function<void(bool hidden)>;

  // Listeners in the order added, then (when hidden) the store's save. Reporting the state it is already
  // in does nothing.
  void SetHidden(bool hidden);
  bool hidden() const { return hidden_; }

  // The id removes it; a listener may remove itself while it is being called.
  int AddListener(Listener listener);
  void RemoveListener(int id);

 private:
  bool hidden_ = false;
  int nextId_ = 1;
  std::vector<std::pair<int, Listener>> listeners_;
};

}  // namespace eng
