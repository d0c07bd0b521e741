#pragma once
// Haptic feedback: the medium and heavy impact presets and the device's plain vibration.
// On the desktop every pulse is recorded and logged ("Haptic pulse: {0}"); when SDL reports a game
// controller with rumble, the pulse also rumbles it. The record is what tests and scenarios read.
#include <string_view>
#include <vector>

#include "engine/core/EngineService.h"

struct _SDL_GameController;

namespace eng {

enum class HapticPreset { MediumImpact, HeavyImpact, Vibrate };
// "MediumImpact", "HeavyImpact", "Vibrate".
std::string_view HapticPresetName(HapticPreset preset);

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

 private:
  void Rumble(HapticPreset preset);
  bool rumbleEnabled_ = false;
  bool controllerSubsystem_ = false;
  std::vector<_SDL_GameController*> controllers_;
  std::vector<HapticPulse> pulses_;
};

// Shorthands on the current engine's haptics service.
namespace Haptics {
void MediumImpact();
void HeavyImpact();
void Vibrate();
void PlayPreset(HapticPreset preset);
}  // namespace Haptics

}  // namespace eng
