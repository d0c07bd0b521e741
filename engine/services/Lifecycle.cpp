#include "engine/services/Lifecycle.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/storage/KeyValueStore.h"

namespace eng {

void LifecycleService::SetHidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  Log::Info(hidden ? "Application hidden" : "Application shown");
  // By id, on a copy of the ids: a listener may add or remove listeners.
  std::vector<int> ids;
  for (const auto& [id, listener] : listeners_) ids.push_back(id);
  for (int id : ids) {
    auto it = std::find_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; });
    if (it == listeners_.end()) continue;
    Listener listener = it->second;  // a copy: the listener may remove itself
    listener(hidden);
  }
  if (hidden && Engine::HasCurrent()) Engine::Current().store().Save();
}

int LifecycleService::AddListener(Listener listener) {
  const int id = nextId_++;
  listeners_.emplace_back(id, std::move(listener));
  return id;
}

void LifecycleService::RemoveListener(int id) {
  listeners_.erase(std::remove_if(listeners_.begin(), listeners_.end(), [&](const auto& l) { return l.first == id; }),
                   listeners_.end());
}

}  // namespace eng
