#include "TutorialLayout.h"

#include "Scripts/TutorialPanel.h"
#include "Scripts/TutorialPointer.h"
#include "engine/core/GameObject.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "scenes/UiBuild.h"

namespace serpentine {

namespace {

constexpr float kHandSize = 170;
// The fingertip in the 128 x 128 hand picture, from its top left.
constexpr eng::Vector2 kFingertip{57, 12};

}  // namespace

TutorialPanel* BuildTutorial(eng::GameObject* canvas) {
  eng::GameObject* root = ui::MakePanel(canvas, "TutorialPanel");
  auto* group = root->GetComponent<eng::CanvasGroup>();
  group->blocksRaycasts = false;
  group->interactable = false;

  // Upright, just above the HUD's bottom row (banner strip, buttons and their gap), below the board.
  eng::GameObject* message = ui::MakeRect(root, "Message", ui::Anchor::Bottom, {820, 130}, {0, 374});
  ui::AddSlicedArt(message, "panel_dark");
  // Turned on its side the screen has no room under the board: the message goes into the top bar's band,
  // between the pause button and the right edge, which the board keeps clear of.
  root->AddComponent<OrientationLayout>()->Add(message->GetComponent<eng::RectTransform>(),
                                                ui::Placement(ui::Anchor::Top, {820, 130}, {0, -36}));
  ui::MakeText(message, "Text", "Tap a snake with a clear way out", 46, ui::Colors::White, ui::Anchor::Center,
               {780, 100}, {0, 0});

  // The hand hangs from its fingertip, placed each frame on the free snake's head.
  eng::GameObject* hand = ui::MakeRect(root, "Hand", ui::Anchor::BottomLeft, {kHandSize, kHandSize});
  auto* rect = hand->GetComponent<eng::RectTransform>();
  rect->pivot = {kFingertip.x / 128, 1 - kFingertip.y / 128};
  ui::AddImage(hand, ui::Colors::White, "UI/hand")->preserveAspect = true;
  hand->AddComponent<TutorialPointer>();

  auto* panel = root->AddComponent<TutorialPanel>();
  panel->canvasGroup = group;
  panel->rectTransform = root->GetComponent<eng::RectTransform>();
  return panel;
}

}  // namespace serpentine
