#pragma once
// Tweens: a value eased from a start to an end over a duration of scaled game time, advanced once per
// frame after the routines and before physics (Engine::Step, step 5). Each tween has a target object;
// killing by target stops its tweens without completing them, and destroying the target does the same.
//
//   eng::Tweens::Fade(group, 1.0f, 0.3f).SetEase(eng::Ease::OutQuad).OnComplete([] { ... });
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/EngineService.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace eng {

class CanvasGroup;
class RectTransform;

// The standard Penner curves the game uses.
// Instant reaches the end value on the tween's first step; AtEnd holds the start value until the tween's
// last step: a change of state with the timing of a tween but no motion (reduced-motion screens).
enum class Ease { Linear, OutQuad, OutBack, InBack, Instant, AtEnd };
float Evaluate(Ease ease, float t);  // t in [0, 1]; 0 -> 0 and 1 -> 1 (the back curves overshoot between)
const char* EaseName(Ease ease);

namespace detail {
struct TweenData {
  uint64_t id = 0;
  Ref<Object> target;
  const Object* targetRaw = nullptr;
  float duration = 0;
  float elapsed = 0;
  Ease ease = Ease::OutQuad;
  std::function<void(float)> apply;  // receives the eased fraction
  std::function<void()> onComplete;
  bool killed = false;
};
}  // namespace detail

// A handle to a running tween; settings made through it apply at once. Outliving its tween is fine.
class TweenHandle {
 public:
  TweenHandle() = default;
  explicit TweenHandle(std::weak_ptr<detail::TweenData> d) : data_(std::move(d)) {}
  TweenHandle& SetEase(Ease ease);
  // Runs once, right after the final value is set. Not run when the tween is killed.
  TweenHandle& OnComplete(std::function<void()> action);
  void Kill();
  bool active() const;

 private:
  std::weak_ptr<detail::TweenData> data_;
};

class TweenService final : public EngineService {
 public:
  // A tween of target over duration seconds; apply gets the eased fraction each frame (0 at the start,
  // 1 at the end). A duration of 0 or less completes on the next advance.
  TweenHandle Start(Object& target, float duration, std::function<void(float)> apply);
  // Stops every tween of target without setting the end value or running completion actions.
  int Kill(const Object* target);
  int CountFor(const Object* target) const;
  size_t activeCount() const;

  // Advances every tween by dt seconds; completion actions run after all values of this advance are set.
  void Advance(float dt);
  void OnTweens(float dt) override { Advance(dt); }
  void OnComponentDestroyed(Component& c) override;
  void OnGameObjectDestroyed(GameObject& go) override;

 private:
  std::vector<std::shared_ptr<detail::TweenData>> tweens_;
  uint64_t nextId_ = 1;
};

// Ready-made tweens on the current engine's tween service. Each starts from the target's value now.
namespace Tweens {
TweenService& Service();
TweenHandle Fade(CanvasGroup* group, float to, float duration);
TweenHandle Scale(RectTransform* rect, Vector3 to, float duration);
TweenHandle Float(Object& target, float from, float to, float duration, std::function<void(float)> set);
int Kill(const Object* target);
}  // namespace Tweens

}  // namespace eng
