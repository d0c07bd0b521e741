#pragma once
// The loading screen: in a scene whose name holds "Loading", it loads the game scene in the background,
// fills its bar from the load's progress, keeps itself up for at least minLoadingTime seconds (ramping
// the bar to full when the load was quicker) and then lets the game scene switch in.
#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace eng {
class Image;
struct AsyncOperation;
}  // namespace eng

class LoadingView : public eng::Behaviour<LoadingView> {
 public:
  LoadingView() { wantsUpdate_ = false; }

  // --- fields, in declaration order (the scene may set the first three)
  eng::Ref<eng::Image> valueBar;  // found by name when unset; switched to a filled image at creation
  std::string targetSceneName = "Game";
  float minLoadingTime = 1.5f;
  std::shared_ptr<eng::AsyncOperation> asyncOperation;  // the running load

  eng::Image* ValueBar() const { return valueBar.get(); }

  // Activates the view and starts loading.
  void Show();
  // Empties the bar.
  void Init();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;

 private:
  void SetFill(float fill);
  float Fill() const;
  eng::Routine LoadRoutine();
};
