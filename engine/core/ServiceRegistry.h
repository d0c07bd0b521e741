#pragma once
// The engine's services (input handling, tweens, physics, rendering, audio ...), one of each type,
// made on first use and kept for the engine's life. Looked up by a small number per service type:
// components ask for their services on every creation and in many frame hooks, and a hash of the
// type's name each time cost more than the call. The frame loop calls the services' hooks in the
// order they were made (order()).
#include <cstddef>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/EngineService.h"

namespace eng {

class ServiceRegistry {
 public:
  ServiceRegistry() = default;
  ~ServiceRegistry() { Clear(); }
  ServiceRegistry(const ServiceRegistry&) = delete;
  ServiceRegistry& operator=(const ServiceRegistry&) = delete;

  // The service of type T, made now when there is none.
  template <class T>
  T& Get() {
    const size_t id = IdOf<T>();
    if (id < byId_.size() && byId_[id]) return static_cast<T&>(*byId_[id]);
    auto s = std::make_unique<T>();
    T& ref = *s;
    order_.push_back(s.get());
    if (byId_.size() <= id) byId_.resize(id + 1, nullptr);
    byId_[id] = s.get();
    owned_.emplace(std::type_index(typeid(T)), std::move(s));
    return ref;
  }
  // The service of type T; nullptr when none was made (or it is gone).
  template <class T>
  T* Find() const {
    const size_t id = IdOf<T>();
    return id < byId_.size() ? static_cast<T*>(byId_[id]) : nullptr;
  }
  // Every service in the order they were made. Walk it by index: a hook may make another service.
  const std::vector<EngineService*>& order() const { return order_; }
  // Frees the services one by one: one going away no longer answers Find, the others still do.
  void Clear();

 private:
  static size_t NextId();
  template <class T>
  static size_t IdOf() {
    static const size_t id = NextId();
    return id;
  }
  std::unordered_map<std::type_index, std::unique_ptr<EngineService>> owned_;
  std::vector<EngineService*> byId_;  // by IdOf; null where none was made (or it is gone)
  std::vector<EngineService*> order_;
};

}  // namespace eng
