#pragma once
// The home screen: a scrolling level road whose first node is the current level and the nodes after it
// the next ones, the play button carrying the current level, and the settings button.
#include <vector>

#include "BasePanel.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class Text;
}  // namespace eng

class HomeUI : public eng::Behaviour<HomeUI, BasePanel> {
 public:
  // --- fields, in declaration order (the scene may set any of them)
  eng::Ref<eng::Button> settingBtn;
  eng::Ref<eng::Button> playBtn;
  eng::Ref<eng::Button> dailyBtn;  // the day's daily level
  eng::Ref<eng::Button> currentNodeBtn;  // the road's node of the current level: starts it, as play does
  eng::Ref<eng::Text> currentLevelText;
  std::vector<eng::Ref<eng::Text>> levelTexts;  // the road's number labels, in road order

  // --- read-only properties
  eng::Button* SettingBtn() const { return settingBtn.get(); }
  eng::Button* PlayBtn() const { return playBtn.get(); }
  eng::Button* DailyBtn() const { return dailyBtn.get(); }
  eng::Button* CurrentNodeBtn() const { return currentNodeBtn.get(); }
  eng::Text* CurrentLevelText() const { return currentLevelText.get(); }
  const std::vector<eng::Ref<eng::Text>>& LevelTexts() const { return levelTexts; }

  // --- operations
  void Init();
  void UpdateLevelTexts();
  void SetupButtonListeners();

  // Button handlers (public so scenario scripts and tests can press them directly too).
  void OnPlayButtonClicked();
  void OnDailyButtonClicked();
  void OnSettingButtonClicked();

  void RemapRefs(const eng::RefRemap& remap) override;

 protected:
  void Awake() override;
  void Start() override;  // joins the registry

 private:
  void AutoAssignReferences();
};
