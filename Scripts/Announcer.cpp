/*
 * Passes short lines of text to screen readers, and keeps the last line and a running count for
 * others to read. Announce updates both and logs the line on every platform; browser builds also
 * write it into a live region of the page.
 */
#include "Announcer.h"

#include "engine/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// The page's live region, made on first use: a polite status region kept off screen but read out.
EM_JS(void, serpentine_announce, (const char* text), {
  var el = document.getElementById('announcer');
  if (!el) {
    el = document.createElement('div');
    el.id = 'announcer';
    el.setAttribute('role', 'status');
    el.setAttribute('aria-live', 'polite');
    // Moved off screen rather than hidden with display:none, because screen readers skip elements
    // hidden that way.
    el.style.cssText = 'position:absolute;left:-10000px;top:0;width:1px;height:1px;overflow:hidden;';
    document.body.appendChild(el);
  }
  el.textContent = UTF8ToString(text);
});
#endif

namespace announcer {

namespace {
std::string& LastLine() {
  static std::string line;
  return line;
}
int& Said() {
  static int n = 0;
  return n;
}
}  // namespace

void Announce(const std::string& text) {
  if (text.empty()) return;
  LastLine() = text;
  ++Said();
  eng::Log::Info("Announced: " + text);
#ifdef __EMSCRIPTEN__
  serpentine_announce(text.c_str());
#endif
}

const std::string& Last() { return LastLine(); }
int Count() { return Said(); }

std::string SpokenTime(int seconds) {
  // A negative time is spoken as "0 seconds".
  if (seconds < 0) seconds = 0;
  const int minutes = seconds / 60;
  const int rest = seconds % 60;
  auto unit = [](int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); };
  // Parts that are zero are left out: 45 gives "45 seconds", 120 gives "2 minutes", and 65 gives
  // "1 minute 5 seconds".
  if (minutes == 0) return unit(rest, "second", "seconds");
  if (rest == 0) return unit(minutes, "minute", "minutes");
  return unit(minutes, "minute", "minutes") + " " + unit(rest, "second", "seconds");
}

}  // namespace announcer
