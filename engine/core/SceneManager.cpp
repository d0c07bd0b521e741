#include "SceneManager.h"

#include <algorithm>

#include "Engine.h"
#include "Log.h"

namespace eng {

void SceneManager::RegisterScene(const std::string& name, std::function<void()> builder) {
  builders_[name] = std::move(builder);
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
  Switch(name);
  return true;
}

std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(const std::string& name) {
  auto op = std::make_shared<AsyncOperation>();
  op->sceneName = name;
  if (!HasScene(name)) {
    Log::Error("Scene '{0}' is not registered", name);
    return op;  // never completes, like a load that cannot start
  }
  async_ = op;
  return op;
}

void SceneManager::ProcessPending() {
  if (async_) {
    // Building a scene is quick and single-threaded here; the progress steps stand for the load so a
    // loading screen sees it move and can hold the switch.
    async_->progress = std::min(0.9f, async_->progress + 0.15f);
    if (async_->progress >= 0.9f && async_->allowSceneActivation) {
      auto op = std::move(async_);
      async_.reset();
      Switch(op->sceneName);
      op->progress = 1.0f;
      op->isDone = true;
    }
  }
  if (!pending_.empty()) {
    std::string name = std::move(pending_);
    pending_.clear();
    Switch(name);
  }
}

void SceneManager::Switch(const std::string& name) {
  engine_.UnloadSceneObjects();
  active_ = name;
  engine_.BeginBuild();
  builders_[name]();
  engine_.EndBuild();
}

}  // namespace eng
