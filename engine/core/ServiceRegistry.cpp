/*
 * Numbers the service types and frees the services one at a time.
 */
#include "engine/core/ServiceRegistry.h"

#include <algorithm>
#include <atomic>

namespace eng {

size_t ServiceRegistry::NextId() {
  static std::atomic<size_t> next{0};
  return next.fetch_add(1, std::memory_order_relaxed);
}

void ServiceRegistry::Clear() {
  order_.clear();
  for (auto it = owned_.begin(); it != owned_.end();) {
    // The slot is nulled before the erase, so Find never returns a half-destroyed service.
    std::replace(byId_.begin(), byId_.end(), it->second.get(), static_cast<EngineService*>(nullptr));
    it = owned_.erase(it);
  }
}

}  // namespace eng
