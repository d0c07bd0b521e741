#include "engine/services/Application.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

#include <cctype>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

extern char** environ;

namespace eng::Application {
namespace {
std::string g_identifier = "com.serpentine.game";
bool g_opener = false;
std::vector<std::string> g_opened;
}  // namespace

int targetFrameRate() { return Engine::Current().time().targetFrameRate; }
void SetTargetFrameRate(int fps) { Engine::Current().time().targetFrameRate = fps; }
const std::string& identifier() { return g_identifier; }
void SetIdentifier(std::string id) { g_identifier = std::move(id); }
void SetExternalOpenerEnabled(bool on) { g_opener = on; }
const std::vector<std::string>& openedUrls() { return g_opened; }

bool IsAcceptableUrl(std::string_view url) {
  if (url.size() > 2048) return false;
  for (unsigned char ch : url)
    if (ch <= 0x20 || ch == 0x7F || ch == '"' || ch == '\'' || ch == '`' || ch == '\\') return false;
  for (std::string_view scheme : {"https://", "http://", "market://", "mailto:"})
    if (url.size() > scheme.size() && url.substr(0, scheme.size()) == scheme) return true;
  return false;
}

bool OpenURL(std::string_view url) {
  if (!IsAcceptableUrl(url)) {
    Log::Warning("Refused to open address '{0}'", std::string(url.substr(0, 200)));
    return false;
  }
  g_opened.emplace_back(url);
  Log::Info("Opening address {0}", std::string(url));
  if (!g_opener) return true;
  // A store address only means something on a phone: the desktop and the page have no handler for it.
  if (url.substr(0, 9) == "market://") {
    Log::Warning("No handler for store addresses on this system: {0} not opened", std::string(url));
    return true;
  }
  std::string arg(url);
#ifdef __EMSCRIPTEN__
  // The page opens it in a new tab (the address was checked above: no quotes or control characters).
  EM_ASM({ window.open(UTF8ToString($0), "_blank", "noopener"); }, arg.c_str());
  return true;
#else
  char prog[] = "xdg-open";
  char* argv[] = {prog, arg.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
    Log::Warning("Could not start the system opener for {0}", arg);
    return true;
  }
  // The opener usually returns at once; reap it off the main thread so it never leaves a zombie.
  std::thread([pid] {
    int status = 0;
    waitpid(pid, &status, 0);
  }).detach();
  return true;
#endif
}
}  // namespace eng::Application
