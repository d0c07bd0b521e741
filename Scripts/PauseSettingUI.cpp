/*
 * Drives a popup that acts as either a settings card or a pause card, with Init choosing which.
 * References the scene left unset are found by child name in Awake, and Start then registers the
 * popup and wires the buttons from them, so that order matters. The switch handlers let
 * SoundManager flip its own state, then read the result back to set the on and off pictures. In
 * pause mode the HUD countdown is stopped; resuming restarts it and returns the game to play,
 * while quitting clears the board and brings back the home screen.
 */
#include "PauseSettingUI.h"

#include "AccessibilityCard.h"
#include "AdsControl.h"
#include "BoardManager.h"
#include "CoinUI.h"
#include "GameManager.h"
#include "GameUI.h"
#include "HomeUI.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/services/Application.h"
#include "engine/storage/KeyValueStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

// Silent when no sound manager exists, so handlers can call it first without a check of their own.
void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->buttonClickClip, 1.0f);
}

// An unset reference is skipped, so a card that lacks one of the groups or switch pictures still
// works.
void SetActive(const eng::Ref<eng::GameObject>& go, bool active) {
  if (go) go->SetActive(active);
}

// A reference the scene has set wins over the lookup, and a failed lookup leaves the field as it
// was.
template <class T>
void FillIfUnset(eng::Ref<T>& field, T* found) {
  if (!field && found) field = found;
}

// A null parent gives null, so lookups can be chained and only the last result needs a check.
eng::GameObject* Child(eng::GameObject* parent, const char* name) {
  if (!parent) return nullptr;
  eng::Transform* t = parent->transform()->Find(name);
  return t ? t->gameObject() : nullptr;
}

template <class T>
T* ChildComponent(eng::GameObject* parent, const char* name) {
  eng::GameObject* go = Child(parent, name);
  return go ? go->GetComponent<T>() : nullptr;
}

const char* TrueFalse(bool v) { return v ? "True" : "False"; }

// A stored switch: 1 is on, an absent key counts as on.
bool StoredOn(const char* key) { return eng::Prefs::GetInt(key, 1) == 1; }

// The HUD when the game manager and the registry exist, else null.
GameUI* FindHud() {
  GameManager* gm = GameManager::Existing();
  UIManager* ui = gm ? gm->GetUIManager() : nullptr;
  return ui ? ui->GameUI() : nullptr;
}

}  // namespace

// --- creation ------------------------------------------------------------------------------------------

void PauseSettingUI::Awake() {
  BasePopup::Awake();
  AutoAssignReferences();
}

void PauseSettingUI::Start() {
  // Wiring does not depend on the registry: without one the buttons are still set up.
  if (UIManager* m = FindUIManagerFor("PauseSettingUI")) m->SetPauseSettingUI(this);
  SetupButtonListeners();
}

// Groups are looked up before the buttons, because the buttons are searched for inside them.
// Without "Content/Board" nothing is filled, and only references set in the scene remain.
void PauseSettingUI::AutoAssignReferences() {
  eng::GameObject* board = FindChild("Content/Board");
  if (!board) return;
  if (eng::GameObject* top = Child(board, "Top")) FillIfUnset(titleText, ChildComponent<eng::Text>(top, "titleText"));
  FillIfUnset(settingButtonGroup, Child(board, "SettingButtonGroup"));
  FillIfUnset(pauseButtonGroup, Child(board, "PauseButtonGroup"));
  // Reads the field rather than the lookup above, so a group assigned in the scene is the one
  // searched for its buttons.
  if (eng::GameObject* settings = settingButtonGroup.get()) {
    FillIfUnset(privacyBtn, ChildComponent<eng::Button>(settings, "Privacy"));
    // The rate button sits where the group keeps it: "Resume", or "Contact" in a group without one.
    eng::GameObject* rate = Child(settings, "Resume");
    if (!rate) rate = Child(settings, "Contact");
    FillIfUnset(rateUsBtn, rate ? rate->GetComponent<eng::Button>() : nullptr);
  }
  // "Resume" here is the real resume button; the child of the same name in the settings group
  // serves as the rate button.
  if (eng::GameObject* pause = pauseButtonGroup.get()) {
    FillIfUnset(resumeBtn, ChildComponent<eng::Button>(pause, "Resume"));
    FillIfUnset(quitGameBtn, ChildComponent<eng::Button>(pause, "QuitGame"));
  }
  FillIfUnset(closeBtn, ChildComponent<eng::Button>(board, "Close"));
  eng::GameObject* toggles = Child(board, "ToggleButtons");
  // The button sits on the switch object itself and the two pictures are its children. A missing
  // switch, or a missing "ToggleButtons" parent, leaves all three references alone.
  const auto takeSwitch = [toggles](const char* name, eng::Ref<eng::Button>& button, eng::Ref<eng::GameObject>& on,
                                    eng::Ref<eng::GameObject>& off) {
    eng::GameObject* sw = Child(toggles, name);
    if (!sw) return;
    FillIfUnset(button, sw->GetComponent<eng::Button>());
    FillIfUnset(on, Child(sw, "On"));
    FillIfUnset(off, Child(sw, "Off"));
  };
  takeSwitch("Music", musicButton, musicOn, musicOff);
  takeSwitch("Sound", soundButton, soundOn, soundOff);
  takeSwitch("Vibration", vibrationButton, vibrationOn, vibrationOff);
}

// The handlers capture this popup, so they must not be run once it is destroyed.
void PauseSettingUI::SetupButtonListeners() {
  WireButton(musicButton.get(), [this] { OnMusicToggleClicked(); });
  WireButton(soundButton.get(), [this] { OnSoundToggleClicked(); });
  WireButton(vibrationButton.get(), [this] { OnVibrationToggleClicked(); });
  WireButton(rateUsBtn.get(), [this] { OnRateUsButtonClicked(); });
  WireButton(privacyBtn.get(), [this] { OnPrivacyButtonClicked(); });
  WireButton(resumeBtn.get(), [this] { OnPauseResumeButtonClicked(); });
  WireButton(quitGameBtn.get(), [this] { OnQuitGameButtonClicked(); });
  WireButton(closeBtn.get(), [this] { OnCloseButtonClicked(); });
}

// Covers all object references this class declares, after the base class has handled its own. A
// new reference field needs a line here too, or it is left out of the remapping.
void PauseSettingUI::RemapRefs(const eng::RefRemap& remap) {
  BasePopup::RemapRefs(remap);
  remap(titleText);
  remap(settingButtonGroup);
  remap(pauseButtonGroup);
  remap(privacyBtn);
  remap(rateUsBtn);
  remap(resumeBtn);
  remap(quitGameBtn);
  remap(closeBtn);
  remap(musicButton);
  remap(soundButton);
  remap(vibrationButton);
  remap(musicOn);
  remap(musicOff);
  remap(soundOn);
  remap(soundOff);
  remap(vibrationOn);
  remap(vibrationOff);
}

// --- mode ----------------------------------------------------------------------------------------------

void PauseSettingUI::Init(bool isPause) {
  // Kept because the close button later decides by it whether closing means resuming.
  isPauseMode = isPause;
  if (titleText) titleText->text = isPause ? "Pause" : "Settings";
  SetActive(settingButtonGroup, !isPause);
  SetActive(pauseButtonGroup, isPause);
  // Settings mode leaves the countdown untouched.
  if (isPause) {
    if (GameUI* hud = FindHud()) {
      hud->StopTimer();
      eng::Log::Info("Timer paused in Pause mode");
    }
  }
  UpdateToggleStates();
  // Every opening starts on the first card.
  if (auto* card = GetComponent<AccessibilityCard>()) card->ShowMain();
}

// --- switches ------------------------------------------------------------------------------------------

void PauseSettingUI::UpdateToggleStates() {
  // The sound manager's live state wins for music and sound; the store is used only when there is
  // no manager. A stored 0 then shows the switch off, and an absent key shows it on.
  SoundManager* sound = SoundManager::Instance.get();
  const bool music = sound ? sound->IsMusicEnabled() : StoredOn(SoundManager::kMusicEnabledKey);
  const bool sfx = sound ? sound->IsSFXEnabled() : StoredOn(SoundManager::kSFXEnabledKey);
  // Vibration is always read from the store.
  const bool vibration = StoredOn(SoundManager::kVibrationEnabledKey);
  // These calls also write to the sound manager. For music and sound that is the value just read
  // from it, while for vibration it brings the manager in line with the store.
  UpdateMusicToggle(music);
  UpdateSoundToggle(sfx);
  UpdateVibrationToggle(vibration);
}

// Exactly one of the two pictures is active afterwards, and the manager is given the same value
// the player sees.
void PauseSettingUI::UpdateMusicToggle(bool on) {
  SetActive(musicOn, on);
  SetActive(musicOff, !on);
  if (SoundManager* sound = SoundManager::Instance.get()) sound->SetMusicEnabled(on);
}

void PauseSettingUI::UpdateSoundToggle(bool on) {
  SetActive(soundOn, on);
  SetActive(soundOff, !on);
  if (SoundManager* sound = SoundManager::Instance.get()) sound->SetSFXEnabled(on);
}

void PauseSettingUI::UpdateVibrationToggle(bool on) {
  SetActive(vibrationOn, on);
  SetActive(vibrationOff, !on);
  if (SoundManager* sound = SoundManager::Instance.get()) sound->SetVibrationEnabled(on);
}

// The click comes before the switch changes: turning the sound on is silent, turning it off still clicks.
void PauseSettingUI::OnMusicToggleClicked() {
  PlayClick();
  SoundManager* sound = SoundManager::Instance.get();
  // Without a manager there is nothing to flip, so the pictures keep their state.
  if (!sound) return;
  sound->ToggleMusic();
  // Read back instead of worked out here, so the picture shows what the manager actually holds
  // after the flip.
  const bool on = sound->IsMusicEnabled();
  UpdateMusicToggle(on);
  eng::Log::Info("Music toggled: {0}", TrueFalse(on));
}

void PauseSettingUI::OnSoundToggleClicked() {
  PlayClick();
  SoundManager* sound = SoundManager::Instance.get();
  if (!sound) return;
  sound->ToggleSound();
  const bool on = sound->IsSFXEnabled();
  UpdateSoundToggle(on);
  eng::Log::Info("Sound toggled: {0}", TrueFalse(on));
}

void PauseSettingUI::OnVibrationToggleClicked() {
  PlayClick();
  SoundManager* sound = SoundManager::Instance.get();
  if (!sound) return;
  sound->ToggleVibration();
  // Taken from the manager that was just flipped, unlike UpdateToggleStates, which takes vibration
  // from the store.
  const bool on = sound->IsVibrationEnabled();
  UpdateVibrationToggle(on);
  eng::Log::Info("Vibration toggled: {0}", TrueFalse(on));
}

// --- settings mode -------------------------------------------------------------------------------------

void PauseSettingUI::OnRateUsButtonClicked() {
  PlayClick();
  // A desktop without a store handler only logs that the opener could not start.
  eng::Application::OpenURL(std::string(kStoreAddressPrefix) + eng::Application::identifier());
}

void PauseSettingUI::OnPrivacyButtonClicked() {
  eng::Log::Info("Privacy button clicked");
  PlayClick();
  AdsControl* ads = AdsControl::Instance();
  // The consent form takes precedence when it is required; the policy page opens when it is not,
  // or when there is no ads object.
  if (ads && ads->IsPrivacyOptionsRequired()) {
    ads->ShowPrivacyOptionsForm();
    return;
  }
  eng::Application::OpenURL(privacyPolicyUrl);
}

// --- pause mode ----------------------------------------------------------------------------------------

void PauseSettingUI::OnPauseResumeButtonClicked() {
  if (GameUI* hud = FindHud()) {
    // Restarts only a stopped countdown with time left: at 0 it stays stopped, and one already
    // running is not started twice.
    if (hud->remainingTime > 0 && !hud->isTimerRunning) hud->StartTimer();
    eng::Log::Info("Timer resumed from Pause mode");
  }
  PlayClick();
  // The state changes to Play only in the hide callback. The lambda captures nothing and looks the
  // manager up again, so it relies on no pointer taken before the hide.
  HideWithCallback([] {
    if (GameManager* gm = GameManager::Existing()) gm->SetState(GameState::Play);
  });
}

void PauseSettingUI::OnQuitGameButtonClicked() {
  GameManager* gm = GameManager::Existing();
  // Without a game manager the press does nothing, not even the click sound.
  if (!gm) return;
  PlayClick();
  if (BoardManager* board = gm->GetBoardManager()) board->ClearBoard();
  UIManager* ui = gm->GetUIManager();
  if (GameUI* hud = ui ? ui->GameUI() : nullptr) hud->Hide();
  Hide();
  // The level texts are refreshed before the home screen shows, so it does not appear with old
  // ones.
  if (HomeUI* home = ui ? ui->HomeUI() : nullptr) {
    home->UpdateLevelTexts();
    home->SetupButtonListeners();
    home->Show();
  }
  if (CoinUI* coins = ui ? ui->CoinUI() : nullptr) {
    coins->UpdateCoinValueText();
    coins->Show();
  }
  gm->SetState(GameState::Home);
}

void PauseSettingUI::OnCloseButtonClicked() {
  PlayClick();
  // Closing a pause must do what resuming does: a plain Hide would leave the countdown stopped and
  // never set the Play state.
  if (isPauseMode) {
    OnPauseResumeButtonClicked();
  } else {
    Hide();
  }
}
