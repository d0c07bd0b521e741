#include "LoadingView.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

namespace {
// A background load stops here until it may switch in.
constexpr float kLoadedProgress = 0.9f;
}  // namespace

void LoadingView::Awake() {
  if (!valueBar)
    for (const char* path : {"Content/ProgressBar/valueBar", "ProgressBar/valueBar", "valueBar"})
      if (eng::Transform* t = transform()->Find(path))
        if (auto* image = t->gameObject()->GetComponent<eng::Image>()) {
          valueBar = image;
          break;
        }
  if (eng::Image* bar = valueBar.get()) {
    bar->type = eng::ImageType::Filled;
    bar->fillAmount = 0;
  }
}

void LoadingView::Start() {
  const std::string& scene = eng::Engine::Current().scenes().activeSceneName();
  if (scene.find("Loading") != std::string::npos) Show();
}

void LoadingView::Init() { SetFill(0); }

void LoadingView::Show() {
  gameObject()->SetActive(true);
  StartRoutine(LoadRoutine());
}

void LoadingView::SetFill(float fill) {
  eng::Image* bar = valueBar.get();
  if (!bar || bar->fillAmount == fill) return;
  bar->fillAmount = fill;
  eng::Engine::Current().pacing().RequestRedraw();  // not a transform: the window would not know it changed
}

float LoadingView::Fill() const {
  const eng::Image* bar = valueBar.get();
  return bar ? bar->fillAmount : 0.0f;
}

eng::Routine LoadingView::LoadRoutine() {
  SetFill(0);
  const double start = eng::Time::timeAsDouble();
  asyncOperation = eng::Engine::Current().scenes().LoadSceneAsync(targetSceneName);
  std::shared_ptr<eng::AsyncOperation> op = asyncOperation;
  op->allowSceneActivation = false;
  if (op->failed) {
    // Nothing to switch to: the loading screen stays, and the log says why.
    eng::Log::Error("LoadingView: cannot load scene '{0}'", targetSceneName);
    co_return;
  }

  // Load phase: the bar follows the load.
  while (op->progress < kLoadedProgress) {
    SetFill(op->progress / kLoadedProgress);
    co_await eng::NextFrame{};
  }

  double elapsed = eng::Time::timeAsDouble() - start;
  if (elapsed < minLoadingTime) {
    // Ramp phase: from where the bar stands to full, reaching it when minLoadingTime has passed.
    const float from = Fill();
    while (elapsed < minLoadingTime) {
      elapsed = eng::Time::timeAsDouble() - start;
      const float t = std::clamp(static_cast<float>(elapsed / minLoadingTime), 0.0f, 1.0f);
      SetFill(from + (1.0f - from) * t);
      co_await eng::NextFrame{};
    }
  }
  // Full for one frame, then the switch.
  SetFill(1);
  co_await eng::NextFrame{};
  op->allowSceneActivation = true;
}

void LoadingView::RemapRefs(const eng::RefRemap& remap) { remap(valueBar); }
