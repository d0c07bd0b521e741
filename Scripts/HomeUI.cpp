/*
 * Connects the home screen's buttons and level labels to GameManager. Awake resolves the
 * references the scene left unset and Start hands the panel to its UIManager. Init writes the
 * level numbers and wires the buttons, so it relies on Awake having run. Presses go to GameManager
 * to start a game or the daily level, or through UIManager to the settings popup.
 */
#include "HomeUI.h"

#include <string>

#include "GameManager.h"
#include "PauseSettingUI.h"
#include "SoundManager.h"
#include "UIManager.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace {

constexpr const char* kRoadContent = "Content/Screens/HomeScreen/SagaRoad/Scroll View/Viewport/Content";

void PlayClick() {
  if (SoundManager* sound = SoundManager::Instance.get()) sound->PlaySFX(sound->buttonClickClip, 1.0f);
}

// Searching backwards from position 0 can match at the start alone, so the rest of the string is
// not scanned.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

}  // namespace

void HomeUI::Awake() {
  BasePanel::Awake();
  AutoAssignReferences();
}

void HomeUI::Start() {
  if (UIManager* m = FindUIManagerFor("HomeUI")) m->SetHomeUI(this);
}

void HomeUI::AutoAssignReferences() {
  if (!settingBtn) {
    if (eng::GameObject* top = FindChild("Content/Screens/HomeScreen/Top"))
      if (eng::Transform* t = top->transform()->Find("SettingBtn")) settingBtn = t->gameObject()->GetComponent<eng::Button>();
  }
  const std::string road = kRoadContent;
  if (!playBtn) playBtn = FindChildComponent<eng::Button>((road + "/PlayBtn").c_str());
  if (!dailyBtn) dailyBtn = FindChildComponent<eng::Button>((road + "/DailyBtn").c_str());
  if (!currentNodeBtn) currentNodeBtn = FindChildComponent<eng::Button>((road + "/Saga/Node0/Node").c_str());
  // Searched for beneath the play button, so playBtn has to be resolved first.
  if (!currentLevelText && playBtn) {
    if (eng::Transform* t = playBtn->transform()->Find("CurrentLevelText"))
      currentLevelText = t->gameObject()->GetComponent<eng::Text>();
  }
  // A list the scene has filled, even partly, is kept whole and not merged with found labels.
  if (!levelTexts.empty()) return;
  eng::GameObject* saga = FindChild((road + "/Saga").c_str());
  if (!saga) return;
  // Every "Node..." child with a "Node/levelText" label, in child order; the rest are skipped.
  std::vector<eng::Ref<eng::Text>> found;
  eng::Transform* holder = saga->transform();
  // Child order matters, since UpdateLevelTexts numbers the labels by their index in this list.
  for (int i = 0; i < holder->childCount(); ++i) {
    eng::Transform* child = holder->GetChild(i);
    if (!StartsWith(child->gameObject()->name(), "Node")) continue;
    eng::Transform* label = child->Find("Node/levelText");
    eng::Text* text = label ? label->gameObject()->GetComponent<eng::Text>() : nullptr;
    if (text) found.emplace_back(text);
  }
  if (!found.empty()) levelTexts = std::move(found);
}

void HomeUI::RemapRefs(const eng::RefRemap& remap) {
  BasePanel::RemapRefs(remap);
  remap(settingBtn);
  remap(playBtn);
  remap(dailyBtn);
  remap(currentNodeBtn);
  remap(currentLevelText);
  for (auto& t : levelTexts) remap(t);
}

void HomeUI::Init() {
  UpdateLevelTexts();
  SetupButtonListeners();
}

void HomeUI::UpdateLevelTexts() {
  GameManager* gm = GameManager::Existing();
  if (!gm) {
    eng::Log::Warning("GameManager.Instance is null. Cannot update level texts.");
    return;
  }
  const int level = gm->GetCurrentLevel();
  if (currentLevelText) currentLevelText->text = "Level " + std::to_string(level);
  // The first label shows the current level and each later one adds its index: at level 7 the
  // labels read 7, 8, 9. The sum is made in long long so a very high level cannot overflow int.
  for (size_t i = 0; i < levelTexts.size(); ++i)
    if (eng::Text* label = levelTexts[i].get()) label->text = std::to_string(static_cast<long long>(level) + static_cast<long long>(i));
}

void HomeUI::SetupButtonListeners() {
  WireButton(playBtn.get(), [this] { OnPlayButtonClicked(); });
  // The current level's node and the play button share one handler, so both start the game the
  // same way.
  WireButton(currentNodeBtn.get(), [this] { OnPlayButtonClicked(); });
  WireButton(dailyBtn.get(), [this] { OnDailyButtonClicked(); });
  WireButton(settingBtn.get(), [this] { OnSettingButtonClicked(); });
}

void HomeUI::OnPlayButtonClicked() {
  PlayClick();
  if (GameManager* gm = GameManager::Existing()) {
    gm->StartGame();
  } else {
    eng::Log::Warning("GameManager.Instance is null. Cannot start game.");
  }
}

void HomeUI::OnDailyButtonClicked() {
  PlayClick();
  if (GameManager* gm = GameManager::Existing()) {
    gm->StartDailyLevel();
  } else {
    eng::Log::Warning("GameManager.Instance is null. Cannot start the daily level.");
  }
}

// Unlike the other two handlers, it clicks only after UIManager is found. Init(false) sets the
// popup's mode before it is shown.
void HomeUI::OnSettingButtonClicked() {
  GameManager* gm = GameManager::Existing();
  UIManager* ui = gm ? gm->GetUIManager() : nullptr;
  if (!ui) return;
  PlayClick();
  if (PauseSettingUI* popup = ui->PauseSettingUI()) {
    popup->Init(false);
    popup->Show();
  }
}
