/*
 * Runs timed animations. Start puts a shared record in the service's list, and Advance adds the
 * frame time to it, eases the resulting fraction and passes that to the record's apply function.
 * Handles hold the record weakly, so a setting made through one takes effect on the next step and
 * does nothing once the record is gone. Killing, finishing and losing the target all just set the
 * killed flag; Advance is where flagged records leave the list. The Tweens helpers wrap a property
 * setter around Start.
 */
#include "engine/tween/Tween.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"

namespace eng {

float Evaluate(Ease ease, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  constexpr float c1 = 1.70158f;
  constexpr float c3 = c1 + 1.0f;
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::OutQuad: return 1.0f - (1.0f - t) * (1.0f - t);
    case Ease::OutBack: {
      // u runs from -1 to 0. Halfway, at t = 0.5, the result is 1 - 0.338 + 0.425 = 1.088, so the
      // value passes its end before settling on it.
      float u = t - 1.0f;
      return 1.0f + c3 * u * u * u + c1 * u * u;
    }
    // The mirror image of OutBack: at t = 0.5 it gives -0.088, a short pull back before moving
    // forward.
    case Ease::InBack: return c3 * t * t * t - c1 * t * t;
    case Ease::Instant: return t > 0.0f ? 1.0f : 0.0f;
    case Ease::AtEnd: return t >= 1.0f ? 1.0f : 0.0f;
  }
  return t;
}

const char* EaseName(Ease ease) {
  switch (ease) {
    case Ease::Linear: return "linear";
    case Ease::OutQuad: return "out-quad";
    case Ease::OutBack: return "out-back";
    case Ease::InBack: return "in-back";
    case Ease::Instant: return "instant";
    case Ease::AtEnd: return "at-end";
  }
  return "?";
}

TweenHandle& TweenHandle::SetEase(Ease ease) {
  if (auto d = data_.lock()) d->ease = ease;
  return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> action) {
  if (auto d = data_.lock()) d->onComplete = std::move(action);
  return *this;
}

void TweenHandle::Kill() {
  if (auto d = data_.lock()) d->killed = true;
}

bool TweenHandle::active() const {
  auto d = data_.lock();
  return d && !d->killed;
}

TweenHandle TweenService::Start(Object& target, float duration, std::function<void(float)> apply) {
  auto d = std::make_shared<detail::TweenData>();
  d->id = nextId_++;
  d->target = Ref<Object>(&target);
  // Kept only to compare addresses, never dereferenced; the Ref beside it tells whether the target
  // still exists.
  d->targetRaw = &target;
  d->duration = duration;
  d->apply = std::move(apply);
  tweens_.push_back(d);
  return TweenHandle(d);
}

// Only flags the records. Advance may be walking the list by index when an apply function calls
// this, and erasing here would shift the entries under it.
int TweenService::Kill(const Object* target) {
  int n = 0;
  for (auto& t : tweens_)
    if (!t->killed && t->targetRaw == target) {
      t->killed = true;
      ++n;
    }
  return n;
}

int TweenService::CountFor(const Object* target) const {
  int n = 0;
  for (auto& t : tweens_)
    if (!t->killed && t->targetRaw == target && t->target) ++n;
  return n;
}

size_t TweenService::activeCount() const {
  size_t n = 0;
  for (auto& t : tweens_)
    if (!t->killed && t->target) ++n;
  return n;
}

void TweenService::Advance(float dt) {
  // Tweens started by a completion action wait for the next advance.
  const size_t count = tweens_.size();
  // Running tweens animate whatever they set (a fade is no transform change): the frame is drawn.
  if (count > 0 && Engine::HasCurrent()) Engine::Current().pacing().RequestRedraw();
  std::vector<std::shared_ptr<detail::TweenData>> finished;
  for (size_t i = 0; i < count; ++i) {
    auto t = tweens_[i];  // a copy: apply may start tweens and grow the list
    if (t->killed) continue;
    if (!t->target) {  // the target is gone: dropped, nothing completes
      t->killed = true;
      continue;
    }
    t->elapsed += dt;
    // Summed frame deltas fall a hair short of the exact duration (48 x 1/60 < 0.8 in floats); a tween
    // within a microsecond of its end is done, so it ends on the frame its duration says.
    float fraction = t->duration > 0 && t->elapsed < t->duration - 1e-6f ? t->elapsed / t->duration : 1.0f;
    // The last step passes exactly 1, not a curve result with rounding in it.
    if (t->apply) t->apply(fraction >= 1.0f ? 1.0f : Evaluate(t->ease, fraction));
    // apply may have killed its own tween, which then must not complete.
    if (fraction >= 1.0f && !t->killed) {
      t->killed = true;
      finished.push_back(t);
    }
  }
  // Finished tweens leave the list before their actions run, so an action that starts or counts
  // tweens sees only live ones.
  tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(), [](const auto& t) { return t->killed; }),
                tweens_.end());
  for (auto& t : finished)
    if (t->onComplete) {
      // Moved out first, so the action stays intact while it runs even if it sets a new one
      // through its handle.
      auto action = std::move(t->onComplete);
      action();
    }
}

// The address must match the target exactly: a tween on a component is stopped by that component's
// event, not by its game object's.
void TweenService::OnComponentDestroyed(Component& c) { Kill(&c); }
void TweenService::OnGameObjectDestroyed(GameObject& go) { Kill(&go); }

namespace Tweens {

TweenService& Service() { return Engine::Current().services().Get<TweenService>(); }

TweenHandle Float(Object& target, float from, float to, float duration, std::function<void(float)> set) {
  // From 10 to 20, a fraction of 0.5 sets 15 and an overshooting 1.088 sets 20.88; nothing is
  // clamped here.
  return Service().Start(target, duration, [from, to, set = std::move(set)](float e) { set(from + (to - from) * e); });
}

TweenHandle Fade(CanvasGroup* group, float to, float duration) {
  if (!group) return {};
  Ref<CanvasGroup> ref(group);
  return Float(*group, group->alpha, to, duration, [ref](float v) {
    if (CanvasGroup* g = ref.get()) g->alpha = v;
  });
}

TweenHandle Scale(RectTransform* rect, Vector3 to, float duration) {
  if (!rect) return {};
  Ref<RectTransform> ref(rect);
  // Read at the call, so a scale started after killing another continues from the size reached so
  // far.
  Vector3 from = rect->localScale();
  return Service().Start(*rect, duration, [ref, from, to](float e) {
    if (RectTransform* r = ref.get()) r->SetLocalScale(from + (to - from) * e);
  });
}

int Kill(const Object* target) {
  auto* s = Engine::Current().services().Find<TweenService>();
  return s ? s->Kill(target) : 0;
}

}  // namespace Tweens

}  // namespace eng
