/*
 * Reads and writes three choices straight through eng::Prefs, with no cached copy, so a getter
 * reflects the last write at once. Without a current engine the getters fall back to defaults and
 * Store drops the write. ScaleEase builds on ReducedMotion to pick a tween's ease.
 */
#include "AccessibilitySettings.h"

#include <algorithm>
#include <iterator>

#include "engine/core/Engine.h"
#include "engine/storage/KeyValueStore.h"

namespace a11y {

namespace {
bool& ReducedMotionDefault() {
  static bool value = false;
  return value;
}
bool StoreReady() { return eng::Engine::HasCurrent(); }
void Store(const char* key, int value) {
  if (!StoreReady()) return;
  eng::Prefs::SetInt(key, value);
  eng::Prefs::Save();
}
}  // namespace

bool ReducedMotion() {
  if (!StoreReady()) return ReducedMotionDefault();
  // The default stands in while the key is absent; a stored 0 keeps reduced motion off even when
  // the default is true.
  return eng::Prefs::GetInt(kReducedMotionKey, ReducedMotionDefault() ? 1 : 0) != 0;
}
void SetReducedMotion(bool on) { Store(kReducedMotionKey, on ? 1 : 0); }
void SetReducedMotionDefault(bool on) { ReducedMotionDefault() = on; }

int InterfaceScalePercent() {
  if (!StoreReady()) return 100;
  const int stored = eng::Prefs::GetInt(kInterfaceScaleKey, 100);
  return std::find(std::begin(kScaleSteps), std::end(kScaleSteps), stored) != std::end(kScaleSteps) ? stored : 100;
}
void SetInterfaceScalePercent(int percent) {
  const bool known = std::find(std::begin(kScaleSteps), std::end(kScaleSteps), percent) != std::end(kScaleSteps);
  Store(kInterfaceScaleKey, known ? percent : 100);
}
int NextInterfaceScale(int percent) {
  const auto* at = std::find(std::begin(kScaleSteps), std::end(kScaleSteps), percent);
  // 150 is the last step and a value such as 110 matches none; both give 100, and nothing past the
  // end is read.
  if (at == std::end(kScaleSteps) || at + 1 == std::end(kScaleSteps)) return kScaleSteps[0];
  return *(at + 1);
}

eng::Ease ScaleEase(eng::Ease normal, bool appearing) {
  if (!ReducedMotion()) return normal;
  return appearing ? eng::Ease::Instant : eng::Ease::AtEnd;
}

bool LeftHanded() { return StoreReady() && eng::Prefs::GetInt(kLeftHandedKey, 0) != 0; }
void SetLeftHanded(bool on) { Store(kLeftHandedKey, on ? 1 : 0); }

}  // namespace a11y
