// Every screen at phone sizes held upright and turned, and desktop windows: the controls on the screen,
// off the banner strip and apart from one another, and no snake under a control, on small and large
// shipped levels, under the pause popup and on the win screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../GameSupport.h"
#include "../LayoutCheck.h"
#include "Scripts/AccessibilitySettings.h"
#include "Scripts/GameUI.h"
#include "Scripts/PauseSettingUI.h"

using testsupport::GameSceneTest;

namespace {

class ScreenLayoutTest : public GameSceneTest {
 protected:
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& l : lines) all += "\n  " + l;
    return all;
  }
  void ExpectLayoutHolds(const char* screen) {
    EXPECT_TRUE(testsupport::LayoutProblems().empty()) << screen << ":" << Lines(testsupport::LayoutProblems());
  }
};

TEST_F(ScreenLayoutTest, EveryScreenFitsUprightAndTurned) {
  struct Size {
    int w, h;
    bool leftHanded = false;  // the hint, replay and zoom controls on the other side
    int interfacePercent = 100;
  };
  const Size sizes[] = {{540, 960},        {1080, 1920},       {360, 640},           {800, 600},
                        {915, 412},        {1280, 720},        {915, 412, true},     {540, 960, true},
                        {1080, 1920, false, 150}, {800, 600, true, 150}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + (size.leftHanded ? " left-handed" : "") +
                 " at " + std::to_string(size.interfacePercent) + " %");
    screenWidth_ = size.w;
    screenHeight_ = size.h;
    SeedStore(a11y::kLeftHandedKey, size.leftHanded ? 1 : 0);
    SeedStore(a11y::kInterfaceScaleKey, size.interfacePercent);
    StartGameScene();
    Step(240);  // the consent step and the first banner
    ExpectLayoutHolds("home");
    for (int level : {1, 100, 850}) {
      SCOPED_TRACE("level " + std::to_string(level));
      StartLevel(level);
      Step(40);
      ExpectLayoutHolds("level");
      const std::vector<std::string> under = testsupport::SnakesUnderControls(*board());
      EXPECT_TRUE(under.empty()) << Lines(under);
      UIManager* screens = gameManager()->GetUIManager();
      screens->GameUI()->OnPauseButtonClicked();
      Step(60);  // the popup has grown
      ExpectLayoutHolds("pause");
      screens->PauseSettingUI()->OnPauseResumeButtonClicked();
      Step(60);
    }
    StartLevel(1);
    Step(10);
    gameManager()->OnLevelClear();
    Step(90);
    ExpectLayoutHolds("win");
  }
}

}  // namespace
