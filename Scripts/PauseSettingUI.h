#pragma once
// One popup, two modes: settings (from the home screen: privacy and rate buttons) and pause (from the
// HUD: resume and quit). Both carry the music, sound and vibration switches and a close button.
#include <string>

#include "BasePopup.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

class PauseSettingUI : public eng::Behaviour<PauseSettingUI, BasePopup> {
 public:
  // The privacy-policy page opened when the consent module asks for no privacy-options form.
  static constexpr const char* kDefaultPrivacyPolicyUrl = "https://serpentine-game.net/privacy";
  static constexpr const char* kStoreAddressPrefix = "market://details?id=";

  // --- fields, in declaration order (the scene may set any of them)
  eng::Ref<eng::Text> titleText;
  eng::Ref<eng::GameObject> settingButtonGroup;
  eng::Ref<eng::GameObject> pauseButtonGroup;
  eng::Ref<eng::Button> privacyBtn;
  eng::Ref<eng::Button> rateUsBtn;
  eng::Ref<eng::Button> resumeBtn;
  eng::Ref<eng::Button> quitGameBtn;
  eng::Ref<eng::Button> closeBtn;
  eng::Ref<eng::Button> musicButton, soundButton, vibrationButton;
  eng::Ref<eng::GameObject> musicOn, musicOff, soundOn, soundOff, vibrationOn, vibrationOff;
  bool isPauseMode = false;
  // A setting of the game: the privacy-policy page.
  std::string privacyPolicyUrl = kDefaultPrivacyPolicyUrl;

  // --- read-only properties
  bool IsPauseMode() const { return isPauseMode; }
  eng::Button* PrivacyBtn() const { return privacyBtn.get(); }
  eng::Button* RateUsBtn() const { return rateUsBtn.get(); }
  eng::Button* ResumeBtn() const { return resumeBtn.get(); }
  eng::Button* QuitGameBtn() const { return quitGameBtn.get(); }
  eng::Button* CloseBtn() const { return closeBtn.get(); }

  // --- operations
  void Init(bool isPause);
  void UpdateToggleStates();

  // Button handlers (public so scenario scripts and tests can press them directly too).
  void OnMusicToggleClicked();
  void OnSoundToggleClicked();
  void OnVibrationToggleClicked();
  void OnRateUsButtonClicked();
  void OnPrivacyButtonClicked();
  void OnPauseResumeButtonClicked();
  void OnQuitGameButtonClicked();
  void OnCloseButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;  // joins the registry, wires the buttons

 private:
  void AutoAssignReferences();
  void SetupButtonListeners();
  void UpdateMusicToggle(bool on);
  void UpdateSoundToggle(bool on);
  void UpdateVibrationToggle(bool on);
};
