#pragma once
// Scenes are built by code: register a builder by name, then load it. Loading destroys every scene
// object not kept alive, then runs the builder with creation steps held until it finishes.
//
// When a switch happens: a switch asked for while a frame runs (from an Update, a routine, a
// destruction step, work from the main-thread queue, a scene builder) never happens there; it waits for
// the frame's switch point, after the frame's destruction (see Engine::Step). Outside a frame (start-up,
// tests between frames) LoadSceneImmediate switches at once. When several switches are asked for in one
// frame, the last one wins.
//
// Background loads: a scene may carry preparation steps (art to rasterise, files
// to read). LoadSceneAsync runs their work on a worker thread, one step after another; each finished
// step is handed to the main thread through the engine's main-thread queue, where its finishing part
// runs and the load's progress moves on. Building the scene itself touches engine objects and so always
// happens on the main thread, at the switch point of the frame in which activation is allowed.
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace eng {

class Engine;

// Progress of a background load: progress runs 0 to 0.9 while the preparation steps run, then stays
// at 0.9 until allowSceneActivation is set; the switch happens at the switch point of a frame, after
// which progress is 1 and isDone. A load that cannot start (an unknown scene) sets failed and never
// completes; a preparation step that fails is logged and the load goes on.
struct AsyncOperation {
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  bool failed = false;
  std::string sceneName;
};

// One piece of a scene's preparation. work runs on the loading worker thread and must not touch engine
// objects; finish (optional) runs afterwards on the main thread. weight is its share of the progress.
struct ScenePreparationStep {
  std::string name;
  float weight = 1;
  std::function<void()> work;
  std::function<void()> finish;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}
  ~SceneManager();
  SceneManager(const SceneManager&) = delete;
  SceneManager& operator=(const SceneManager&) = delete;

  void RegisterScene(const std::string& name, std::function<void()> builder);
  // The steps a background load of this scene runs before the scene may switch in (asked for each load).
  void SetScenePreparation(const std::string& name, std::function<std::vector<ScenePreparationStep>()> steps);
  bool HasScene(const std::string& name) const { return builders_.count(name) != 0; }
  // Switches at the frame's switch point. False (with an error line) for an unknown name.
  bool LoadScene(const std::string& name);
  // Switches now when no frame is running; inside a frame it waits for the switch point like LoadScene.
  bool LoadSceneImmediate(const std::string& name);
  // Starts a background load (replacing one still running). The scene's preparation steps run on a
  // worker; without steps the load is ready at the end of the frame.
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  const std::string& activeSceneName() const { return active_; }
  // Whether a background load's preparation steps are still running (its worker is busy).
  bool IsPreparing() const { return load_ && load_->finishedSteps < load_->steps.size(); }
  // The name of a switch waiting for the switch point; empty when none.
  const std::string& pendingSceneName() const { return pending_; }

  // The frame's switch point, called by the engine once per frame after the frame's destruction.
  void ProcessPending();
  // Stops a running background load: the worker ends after its current step and is joined. Called by
  // the engine before it tears down.
  void CancelBackgroundLoad();

 private:
  struct BackgroundLoad {
    std::shared_ptr<AsyncOperation> op;
    std::vector<ScenePreparationStep> steps;
    float totalWeight = 0;
    float doneWeight = 0;
    size_t finishedSteps = 0;
    std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread worker;
  };
  using StepWork = std::vector<std::function<void()>>;
  using CancelFlag = std::shared_ptr<std::atomic<bool>>;
  void Switch(const std::string& name);
  void StopWorker(BackgroundLoad& load);
  // The main-thread part of step i once its work has run (error empty when it succeeded).
  void FinishStep(const CancelFlag& cancel, size_t i, const std::string& error);
  // Without threads (the browser build): step i's work runs from the main-thread queue, one step a frame.
  void RunStepOnMainLoop(std::shared_ptr<const StepWork> work, CancelFlag cancel, size_t i);

  Engine& engine_;
  std::map<std::string, std::function<void()>> builders_;
  std::map<std::string, std::function<std::vector<ScenePreparationStep>()>> preparations_;
  std::string active_;
  std::string pending_;
  std::unique_ptr<BackgroundLoad> load_;
};

}  // namespace eng
