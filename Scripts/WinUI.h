#pragma once
// The win screen: names the cleared level, shows the coin reward, plays the confetti and offers three
// ways on: the next level with the reward, the next level with twice the reward after a rewarded
// advertisement, or the home screen without a reward. Init is where the level number advances.
#include "BasePanel.h"
#include "engine/core/Object.h"
#include "engine/services/ads/AdTypes.h"

class GameManager;

namespace eng {
class Button;
class Text;
}  // namespace eng

class WinUI : public eng::Behaviour<WinUI, BasePanel> {
 public:
  static constexpr float kRewardPopScale = 1.35f;   // the reward's size as it pops in
  static constexpr float kRewardPopSeconds = 0.45f;

  // --- fields, in declaration order (the scene may set them)
  eng::Ref<eng::Button> homeBtn;
  eng::Ref<eng::Button> doubleBtn;
  eng::Ref<eng::Button> nextBtn;
  eng::Ref<eng::Text> currentLevelText;
  eng::Ref<eng::Text> valueRewardText;
  eng::Ref<eng::Text> rewardX2Text;
  eng::Ref<eng::Text> nextButtonRewardText;
  eng::Ref<eng::GameObject> confettiVfx;
  int rewardCoin = 40;

  // --- read-only properties
  eng::Button* HomeBtn() const { return homeBtn.get(); }
  eng::Button* DoubleBtn() const { return doubleBtn.get(); }
  eng::Button* NextBtn() const { return nextBtn.get(); }
  eng::Text* CurrentLevelText() const { return currentLevelText.get(); }
  eng::Text* ValueRewardText() const { return valueRewardText.get(); }
  eng::Text* RewardX2Text() const { return rewardX2Text.get(); }
  eng::Text* NextButtonRewardText() const { return nextButtonRewardText.get(); }
  eng::GameObject* ConfettiVfx() const { return confettiVfx.get(); }
  // The coins the card shows for this clear.
  int ShownReward() const { return shownReward_; }

  // Fills the texts, wires the buttons and advances the game manager's level by one.
  void Init();
  // Activates the confetti and restarts every burst in it; the reward pops in at its full value alongside.
  void PlayConfettiVfx();
  void WatchAds();
  // The rewarded advertisement's callback: twice the reward, then the next level. Only while the screen
  // still waits for the player's choice; a reward arriving after a way out was taken is not paid.
  void EarnReward(const eng::ads::Reward& reward = {});

  void OnNextButtonClicked();
  void OnDoubleButtonClicked();
  void OnHomeButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;   // first frame: joins the registry
  void Update() override;  // the double button's look follows the advertisement's readiness
  void OnDestroy() override;

 private:
  void AutoAssignReferences();
  void RegisterToUIManager();
  void SetupButtonListeners();
  void UpdateCurrentLevelText();
  void UpdateRewardTexts();
  void GoToNextLevel();
  void StopRewardPop();
  // The daily level's clear: paid here, once a day, and the streak shown; Next goes home.
  void InitDaily(GameManager& gm);
  // The daily level's parts of the card shown (or the road's level's parts, when daily is false).
  void ShowDailyParts(bool daily);
  bool IsDaily() const;

  bool awaitingChoice_ = false;
  int shownReward_ = 40;  // the coins the card shows: rewardCoin, or what the daily clear paid
};
