#pragma once
// A service plugged into the frame loop (input, tweens, physics, rendering, audio ...). Each hook runs at
// its fixed place in Engine::Step; see Engine.cpp for the order and why.
namespace eng {

class GameObject;
class Component;

class EngineService {
 public:
  virtual ~EngineService() = default;
  virtual void OnBeginFrame() {}      // 1. before anything reads input or time
  virtual void OnTweens(float /*dt*/) {}   // 5.
  virtual void OnPhysics() {}         // 6.
  virtual void OnRender() {}          // 8.
  virtual void OnEndFrame() {}        // after destruction
  // The component is about to be freed (its object was destroyed or it was removed).
  virtual void OnComponentDestroyed(Component& /*c*/) {}
  virtual void OnGameObjectDestroyed(GameObject& /*go*/) {}
};

}  // namespace eng
