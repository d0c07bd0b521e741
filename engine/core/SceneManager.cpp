#include "engine/core/SceneManager.h"

#include <exception>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// Where a background load's progress stops until activation is allowed.
constexpr float kLoadedProgress = 0.9f;

// Runs one step's work; the failure's message, or empty when it succeeded.
std::string RunStepWork(const std::function<void()>& work) {
  try {
    if (work) work();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
  return {};
}
}  // namespace

SceneManager::~SceneManager() { CancelBackgroundLoad(); }

void SceneManager::RegisterScene(const std::string& name, std::function<void()> builder) {
  builders_[name] = std::move(builder);
}

void SceneManager::SetScenePreparation(const std::string& name,
                                       std::function<std::vector<ScenePreparationStep>()> steps) {
  preparations_[name] = std::move(steps);
}

bool SceneManager::LoadScene(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Scene '{0}' is not registered", name);
    return false;
  }
  pending_ = name;
  return true;
}

bool SceneManager::LoadSceneImmediate(const std::string& name) {
  if (!HasScene(name)) {
    Log::Error("Scene '{0}' is not registered", name);
    return false;
  }
  // Inside a frame the caller (and everything else the old scene holds) is still on the stack:
  // destroying it now would free objects that are running. The switch waits for the switch point.
  if (engine_.inFrame() || engine_.tree().building()) {
    pending_ = name;
    return true;
  }
  pending_.clear();
  Switch(name);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName = name;
  if (!HasScene(name)) {
    Log::Error("Scene '{0}' is not registered", name);
    op->failed = true;
    return op;  // never completes, like a load that cannot start
  }
  CancelBackgroundLoad();
  load_ = std::make_unique<BackgroundLoad>();
  load_->op = op;
  if (auto it = preparations_.find(name); it != preparations_.end() && it->second) load_->steps = it->second();
  for (const auto& s : load_->steps) load_->totalWeight += s.weight > 0 ? s.weight : 0;
  if (load_->steps.empty()) return op;  // nothing to prepare: ready at the next switch point

  std::vector<std::function<void()>> work;
  for (const auto& s : load_->steps) work.push_back(s.work);
  auto cancel = load_->cancel;
#ifdef __EMSCRIPTEN__
  // A page has no threads: the steps run on the main loop, one per frame (a task posted while the
  // main-thread queue drains waits for the next frame), so the loading screen still moves between them.
  // The first waits a frame too: the frame that starts the load (the loading screen's first) is drawn
  // before any step's work holds it up.
  auto steps = std::make_shared<const StepWork>(std::move(work));
  engine_.PostToMainThread([this, steps, cancel] { RunStepOnMainLoop(steps, cancel, 0); });
#else
  // The worker runs the steps' work in order; each result joins the main thread through the engine's
  // queue, where the step's finishing part runs and the progress moves.
  load_->worker = std::thread([this, cancel, work = std::move(work)] {
    for (size_t i = 0; i < work.size(); ++i) {
      if (cancel->load()) return;
      std::string error = RunStepWork(work[i]);
      if (cancel->load()) return;
      engine_.PostToMainThread([this, cancel, i, error] { FinishStep(cancel, i, error); });
    }
  });
#endif
  return op;
}

void SceneManager::FinishStep(const CancelFlag& cancel, size_t i, const std::string& error) {
  if (cancel->load() || !load_ || load_->cancel != cancel) return;
  BackgroundLoad& load = *load_;
  const ScenePreparationStep& step = load.steps[i];
  // A step that failed is reported and the load goes on: preparing is only ahead-of-time work,
  // and the scene's builder does (and reports) whatever is still missing itself.
  if (!error.empty())
    Log::Error("Loading '{0}': step '{1}' failed: {2}", load.op->sceneName, step.name, error);
  else if (step.finish)
    step.finish();
  load.doneWeight += step.weight > 0 ? step.weight : 0;
  ++load.finishedSteps;
  if (load.finishedSteps == load.steps.size())
    load.op->progress = kLoadedProgress;
  else if (load.totalWeight > 0)
    load.op->progress = kLoadedProgress * load.doneWeight / load.totalWeight;
  else
    load.op->progress = kLoadedProgress * static_cast<float>(load.finishedSteps) / load.steps.size();
}

void SceneManager::RunStepOnMainLoop(std::shared_ptr<const StepWork> work, CancelFlag cancel, size_t i) {
  engine_.PostToMainThread([this, work, cancel, i] {
    if (cancel->load() || !load_ || load_->cancel != cancel) return;
    FinishStep(cancel, i, RunStepWork((*work)[i]));
    if (i + 1 < work->size()) RunStepOnMainLoop(work, cancel, i + 1);
  });
}

void SceneManager::StopWorker(BackgroundLoad& load) {
  load.cancel->store(true);
  if (load.worker.joinable()) load.worker.join();
}

void SceneManager::CancelBackgroundLoad() {
  if (!load_) return;
  StopWorker(*load_);
  load_.reset();
}

void SceneManager::ProcessPending() {
  // Switches asked for by the builders run below wait for the next frame's switch point.
  std::string requested = std::move(pending_);
  pending_.clear();
  if (load_) {
    BackgroundLoad& load = *load_;
    if (load.steps.empty()) load.op->progress = kLoadedProgress;
    bool prepared = load.finishedSteps == load.steps.size();
    if (prepared && load.op->allowSceneActivation) {
      if (load.worker.joinable()) load.worker.join();  // it has posted its last step: it is ending
      auto op = load.op;
      load_.reset();
      Switch(op->sceneName);
      op->progress = 1.0f;
      op->isDone = true;
    }
  }
  if (!requested.empty()) Switch(requested);
}

void SceneManager::Switch(const std::string& name) {
  engine_.UnloadSceneObjects();
  active_ = name;
  engine_.tree().BeginBuild();
  builders_[name]();
  engine_.tree().EndBuild();
  engine_.pacing().RequestRedraw();  // the new scene is drawn in the next frame, even if nothing in it moves
}

}  // namespace eng
