#pragma once
// Hands a callback that another thread invokes over to the engine's main loop. The wrapped callback may
// be called from any thread; it copies its arguments and queues the call on the engine's main-thread
// queue (drained once per frame, Engine::PostToMainThread). The call runs there only while the target
// is alive: a target destroyed before the queue is drained reads as null and the call is dropped.
//
// The engine must outlive every thread that can still call the wrapper (the ad network joins its
// worker when the engine's services go, before the queue does).
#include <functional>
#include <tuple>
#include <utility>

#include "engine/core/Engine.h"
#include "engine/core/Object.h"

namespace eng::ads {

template <class T, class... Args>
std::function<void(Args...)> HandOff(Engine& engine, Ref<T> target, std::function<void(Args...)> fn) {
  Engine* e = &engine;
  return [e, target = std::move(target), fn = std::move(fn)](Args... args) {
    e->PostToMainThread([target, fn, packed = std::make_tuple(std::move(args)...)]() mutable {
      if (target) std::apply(fn, std::move(packed));
    });
  };
}

// The same without a target: the call always runs (for handlers that check what they need themselves).
template <class... Args>
std::function<void(Args...)> HandOff(Engine& engine, std::function<void(Args...)> fn) {
  Engine* e = &engine;
  return [e, fn = std::move(fn)](Args... args) {
    e->PostToMainThread([fn, packed = std::make_tuple(std::move(args)...)]() mutable {
      std::apply(fn, std::move(packed));
    });
  };
}

}  // namespace eng::ads
