#pragma once
// The tutorial's pointing hand: follows, on the screen canvas, the head of the first snake whose way out
// is clear, with a gentle tapping bob. The hand's pivot is its fingertip, which rests beside the head.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

class SnakeManager;

class TutorialPointer : public eng::Behaviour<TutorialPointer> {
 public:
  float bobHeight = 24;  // reference units
  float bobPeriod = 0.9f;  // seconds
  float besideHead = 0.6f;  // node spacings from the head's centre to the fingertip

  void OnEnable() override;
  void Update() override;
  void RemapRefs(const eng::RefRemap& remap) override;

 private:
  SnakeManager* PickTarget();
  eng::Ref<SnakeManager> target_;
  float time_ = 0;
};
