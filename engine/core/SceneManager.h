#pragma once
// Scenes are built by code: register a builder by name, then load it. Loading destroys every scene
// object not kept alive, then runs the builder with creation steps held until it finishes.
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace eng {

class Engine;

// Progress of a background load: progress runs 0 to 0.9 while loading, then waits for
// allowSceneActivation; the switch happens at the end of a frame, after which progress is 1 and isDone.
struct AsyncOperation {
  float progress = 0;
  bool allowSceneActivation = true;
  bool isDone = false;
  std::string sceneName;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine) : engine_(engine) {}
  void RegisterScene(const std::string& name, std::function<void()> builder);
  bool HasScene(const std::string& name) const { return builders_.count(name) != 0; }
  // Switches at the end of the current frame. False (with an error line) for an unknown name.
  bool LoadScene(const std::string& name);
  // Switches now; for start-up and tests, never from inside a frame's updates.
  bool LoadSceneImmediate(const std::string& name);
  std::shared_ptr<AsyncOperation> LoadSceneAsync(const std::string& name);
  const std::string& activeSceneName() const { return active_; }

  // Called by the engine at the end of every frame.
  void ProcessPending();

 private:
  void Switch(const std::string& name);
  Engine& engine_;
  std::map<std::string, std::function<void()>> builders_;
  std::string active_;
  std::string pending_;
  std::shared_ptr<AsyncOperation> async_;
};

}  // namespace eng
