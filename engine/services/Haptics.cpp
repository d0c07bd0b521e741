/*
 * Records haptic pulses and passes them on to whatever can be felt. The free functions reach the
 * current engine's service, whose Play logs the pulse, rumbles attached game controllers, then
 * calls the vibrator if one is set. One table of shapes supplies both the rumble strengths and the
 * length given to the vibrator. Controllers are looked for at each pulse, not through device
 * events, and stay open between pulses until unplugged or rumble is turned off.
 */
#include "engine/services/Haptics.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace eng {

namespace {
// Strengths of the low and high frequency motors, from 0 to 0xFFFF, and the length in
// milliseconds.
struct RumbleShape {
  Uint16 low;
  Uint16 high;
  Uint32 ms;
};
// Short, crisp taps for the impact presets; a longer even buzz for the plain vibration.
RumbleShape ShapeOf(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::MediumImpact: return {0x5000, 0x9000, 35};
    case HapticPreset::HeavyImpact: return {0xC000, 0xFFFF, 60};
    case HapticPreset::Vibrate: return {0x9000, 0x9000, 400};
  }
  // Reached only by a value outside the enum: zero strength and zero length.
  return {0, 0, 0};
}
}  // namespace

std::string_view HapticPresetName(HapticPreset preset) {
  switch (preset) {
    case HapticPreset::MediumImpact: return "MediumImpact";
    case HapticPreset::HeavyImpact: return "HeavyImpact";
    case HapticPreset::Vibrate: return "Vibrate";
  }
  return "Unknown";
}

int HapticMilliseconds(HapticPreset preset) { return static_cast<int>(ShapeOf(preset).ms); }

HapticsService::HapticsService() {
  // Headless engines (tests, tools) never touch input devices.
  if (Engine::HasCurrent() && !Engine::Current().config().headless) SetRumbleEnabled(true);
#ifdef __EMSCRIPTEN__
  // A phone's browser vibrates; a desktop browser has no navigator.vibrate (or one that does nothing).
  if (EM_ASM_INT({ return typeof navigator != 'undefined' && typeof navigator.vibrate == 'function' ? 1 : 0; }))
    vibrator_ = [](HapticPreset, int ms) {
      EM_ASM(
          {
            if (typeof navigator.vibrate == 'function') navigator.vibrate($0);
          },
          ms);
    };
#endif
}

// Closes the open controllers and gives back the SDL subsystem.
HapticsService::~HapticsService() { SetRumbleEnabled(false); }

void HapticsService::SetRumbleEnabled(bool on) {
  // SDL counts subsystem starts, so a repeated call must not start or quit it a second time.
  if (on == rumbleEnabled_) return;
  rumbleEnabled_ = on;
  if (on) {
    // If the start fails, rumble stays marked as enabled but Rumble returns early, and turning it
    // off skips the matching quit.
    controllerSubsystem_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    return;
  }
  // Controllers are closed while their subsystem is still running, then the subsystem is quit.
  for (SDL_GameController* c : controllers_) SDL_GameControllerClose(c);
  controllers_.clear();
  if (controllerSubsystem_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  controllerSubsystem_ = false;
}

int HapticsService::Count(HapticPreset preset) const {
  return static_cast<int>(
      std::count_if(pulses_.begin(), pulses_.end(), [&](const HapticPulse& p) { return p.kind == preset; }));
}

// The pulse is recorded before any device is tried, so the record is the same with or without
// hardware. Without a current engine its time is 0.
void HapticsService::Play(HapticPreset preset) {
  const double now = Engine::HasCurrent() ? Engine::Current().time().unscaledTime : 0.0;
  pulses_.push_back({preset, now});
  Log::Info("Haptic pulse: {0}", HapticPresetName(preset));
  Rumble(preset);
  if (vibrator_) vibrator_(preset, HapticMilliseconds(preset));
}

void HapticsService::Rumble(HapticPreset preset) {
  if (!controllerSubsystem_) return;
  // Drop controllers that were unplugged, then open any that arrived since the last pulse.
  controllers_.erase(std::remove_if(controllers_.begin(), controllers_.end(),
                                    [](SDL_GameController* c) {
                                      if (SDL_GameControllerGetAttached(c)) return false;
                                      // Closed here because the erase drops only the pointer, not
                                      // the handle behind it.
                                      SDL_GameControllerClose(c);
                                      return true;
                                    }),
                     controllers_.end());
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // i is only a position in the current device list and can shift as devices come and go; the
    // instance id stays with a device while it is connected, so it tells whether this one is
    // already open.
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    bool known = std::any_of(controllers_.begin(), controllers_.end(), [&](SDL_GameController* c) {
      return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c)) == id;
    });
    if (known) continue;
    if (SDL_GameController* c = SDL_GameControllerOpen(i)) controllers_.push_back(c);
  }
  const RumbleShape shape = ShapeOf(preset);
  for (SDL_GameController* c : controllers_)
    if (SDL_GameControllerHasRumble(c)) SDL_GameControllerRumble(c, shape.low, shape.high, shape.ms);
}

namespace Haptics {
void PlayPreset(HapticPreset preset) {
  // Without a current engine the call does nothing, and no pulse is recorded.
  if (Engine::HasCurrent()) Engine::Current().services().Get<HapticsService>().Play(preset);
}
void MediumImpact() { PlayPreset(HapticPreset::MediumImpact); }
void HeavyImpact() { PlayPreset(HapticPreset::HeavyImpact); }
void Vibrate() { PlayPreset(HapticPreset::Vibrate); }
}  // namespace Haptics

}  // namespace eng
