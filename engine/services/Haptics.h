#pragma once
// Haptic feedback: the medium and heavy impact presets and the device's plain vibration.
// Every pulse is recorded and logged ("Haptic pulse: {0}"); when SDL reports a game controller with
// rumble, the pulse also rumbles it, and a device that vibrates (a phone's browser, through
// navigator.vibrate) buzzes for the preset's length. The record is what tests and scenarios read.
// Whether to pulse at all is the caller's to ask (the game's vibration switch).
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/EngineService.h"

struct _SDL_GameController;

namespace eng {

enum class HapticPreset { MediumImpact, HeavyImpact, Vibrate };
// "MediumImpact", "HeavyImpact", "Vibrate".
std::string_view HapticPresetName(HapticPreset preset);
// How long a device buzzes for the preset, in milliseconds: short taps for the impacts, a longer buzz
// for the plain vibration.
int HapticMilliseconds(HapticPreset preset);

struct HapticPulse {
  HapticPreset kind;
  double time;  // engine unscaled time of the pulse
};

class HapticsService final : public EngineService {
 public:
  HapticsService();
  ~HapticsService() override;
  HapticsService(const HapticsService&) = delete;
  HapticsService& operator=(const HapticsService&) = delete;

  void Play(HapticPreset preset);
  const std::vector<HapticPulse>& pulses() const { return pulses_; }
  int Count(HapticPreset preset) const;
  void ClearPulses() { pulses_.clear(); }
  // Game controllers rumble only when this is on (off for headless engines, where it starts off).
  void SetRumbleEnabled(bool on);
  // The device's own vibrator, called with each pulse and its length in milliseconds; empty for none.
  // The browser build starts with navigator.vibrate where the browser has it; elsewhere there is none.
  using Vibrator = std::function<void(HapticPreset, int milliseconds)>;
  void SetVibrator(Vibrator vibrator) { vibrator_ = std::move(vibrator); }

 private:
  void Rumble(HapticPreset preset);
  bool rumbleEnabled_ = false;
  bool controllerSubsystem_ = false;
  std::vector<_SDL_GameController*> controllers_;
  std::vector<HapticPulse> pulses_;
  Vibrator vibrator_;
};

// Shorthands on the current engine's haptics service.
namespace Haptics {
void MediumImpact();
void HeavyImpact();
void Vibrate();
void PlayPreset(HapticPreset preset);
}  // namespace Haptics

}  // namespace eng
