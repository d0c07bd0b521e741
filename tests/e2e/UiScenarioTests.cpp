// Scenario steps for the interface: tap-ui through the event system, text and visibility checks, and the
// screens in the dump.
#include <gtest/gtest.h>

#include <sstream>

#include "../TestSupport.h"
#include "Scripts/BasePopup.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "harness/Scenario.h"
#include "harness/UiScenario.h"
#include "scenes/UiBuild.h"

using namespace serpentine;

namespace {

// Interface steps are run against a small canvas with an Open button and a popup that starts
// hidden. RunScript parses the script, hands the runner a starter that builds this canvas, adds
// the screen dump and the interface steps, and then runs it. Scripts name objects by their path
// from the canvas down; a tap goes to whatever is on top at the object's centre, so it can fail
// though the object exists. The button listeners change the popup and the counter, and the later
// text, visibility and dump checks read those changes.
class DemoPopup : public eng::Behaviour<DemoPopup, BasePopup> {};

class UiScenarioTest : public testsupport::EngineTest {
 protected:
  // A popup "Popup" (hidden until its Open button is tapped) with a title, a counter and a Count button
  // that raises the counter; once shown, the popup's dim backdrop covers the Open button.
  int RunScript(const std::string& text) {
    out.str("");
    err.str("");
    std::vector<ScenarioLine> lines;
    std::string why;
    if (!ParseScenario(text, &lines, &why)) {
      err << why;
      return 2;
    }
    ScenarioRunner runner(engine());
    // The screen is built when the script starts the scene, not here, so the scripts below open
    // with "start" before they look for objects.
    runner.SetSceneStarter([this] {
      eng::GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
      engine().tree().BeginBuild();
      eng::Button* open = ui::MakeButton(canvas, "Open", {300, 150}, {0, -600}, {});
      eng::GameObject* root = ui::MakePanel(canvas, "Popup");
      // The backdrop image is on the popup's root rather than on the card, which is why a blocked
      // tap reports Canvas/Popup.
      ui::AddImage(root, ui::Colors::Dim, "", 0, true);
      eng::GameObject* card = ui::MakeRect(root, "Card", ui::Anchor::Center, {800, 900});
      ui::MakeText(card, "Title", "Paused", 80, ui::Colors::CardText, ui::Anchor::Top, {700, 120}, {0, -60});
      eng::Text* counter = ui::MakeText(card, "Counter", "0", 60, ui::Colors::CardText, ui::Anchor::Center, {300, 100});
      ui::ButtonStyle style;
      style.label = "Count";
      eng::Button* count = ui::MakeButton(card, "Count", {400, 150}, {0, -250}, style);
      auto* popup = root->AddComponent<DemoPopup>();
      // The canvas group is the root's, so its opacity covers both backdrop and card, while the
      // rect transform is the card's alone.
      popup->canvasGroup = root->GetComponent<eng::CanvasGroup>();
      popup->rectTransform = card->GetComponent<eng::RectTransform>();
      engine().tree().EndBuild();
      open->onClick.AddListener([popup] { popup->Show(); });
      // The counter's text is itself the count, so it must stay a number: std::stoi throws on
      // anything else. Starting at "0", two taps give "2".
      count->onClick.AddListener([counter] { counter->text = std::to_string(std::stoi(counter->text) + 1); });
    });
    runner.SetDump([this] { return nlohmann::json{{"screens", DumpScreens(engine())}}; });
    InstallUiScenario(runner, engine());
    return runner.Run(lines, out, err);
  }
  std::ostringstream out, err;
};

TEST_F(UiScenarioTest, TapsChecksAndDumpFollowTheScreens) {
  // The wait after tapping Open gives the popup time to appear before its contents are checked and
  // tapped. A text check on a button's path reads its label, as with Count. In the dump the popup
  // is the first screen, the title its first text and Count its first button.
  const char* script = R"(start
expect hidden Popup
expect hidden Canvas/Popup/Card/Title
expect visible Canvas/Open
tap-ui Canvas/Open
wait 0.8
expect visible Canvas/Popup/Card/Title
expect text Canvas/Popup/Card/Title "Paused"
tap-ui Canvas/Popup/Card/Count
tap-ui Canvas/Popup/Card/Count
expect text Canvas/Popup/Card/Counter "2"
expect text Canvas/Popup/Card/Count "Count"
expect dump /screens/0/path "Canvas/Popup"
expect dump /screens/0/texts/0/text Paused
expect dump /screens/0/buttons/0/interactable true
)";
  EXPECT_EQ(RunScript(script), 0) << err.str();
}

TEST_F(UiScenarioTest, FailuresSayWhatWasFound) {
  struct Case {
    const char* script;
    int code;
    const char* message;
  };
  // Text is compared whole, so "Pause" does not match "Paused". Count cannot be tapped while its
  // popup is hidden, and Open cannot be tapped again once the popup covers it. These are failed
  // expectations with code 1; only the missing path is malformed.
  const Case cases[] = {
      {"start\nexpect visible Popup\n", 1, "expected visible Popup, found opacity 0"},
      {"start\nexpect text Canvas/Popup/Card/Title \"Pause\"\n", 1, "found \"Paused\""},
      {"start\ntap-ui Canvas/Popup/Card/Count\n", 1, "found nothing taking taps at its centre"},
      {"start\ntap-ui Canvas/Open\nwait 1\ntap-ui Canvas/Open\n", 1, "found Canvas/Popup on top at its centre"},
      {"start\ntap-ui Nowhere\n", 1, "found no such object"},
      {"start\ntap-ui\n", 2, "usage: tap-ui PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    // One case leaves the popup open, so the next needs an engine of its own.
    MakeEngine();
    EXPECT_EQ(RunScript(c.script), c.code);
    EXPECT_NE(err.str().find(c.message), std::string::npos) << err.str();
  }
}

}  // namespace
