#pragma once
// What the simulated ad network puts on screen, drawn with the engine's interface layer on a canvas
// above every other: the banner along the bottom edge (in the strip the HUD leaves free), full-screen
// interstitial and rewarded showings, and the consent and privacy-options forms.
//
// A full-screen showing or a form covers the screen with a backdrop that takes the interface ray cast,
// so taps never reach the board or the game's own screens; the network also blocks the frame's pointer,
// touches and keys for everything else while one is up (SimulatedAdNetwork::OnBeginFrame).
//
// The network makes the overlay's object when it first has something to show and keeps it across scene
// changes. Each frame the overlay mirrors the network's state; its buttons call the network's user
// actions (CloseShowing, ClickShowing, ClickBanner, AnswerForm, DismissForm).
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace eng {
class Button;
class GameObject;
class Image;
class Text;
}  // namespace eng

namespace eng::ads {

class AdsOverlay final : public Behaviour<AdsOverlay> {
 public:
  static constexpr int kSortingOrder = 30000;  // above every screen of the game
  static constexpr const char* kObjectName = "AdsOverlay";

  // Builds the overlay's hierarchy in the running scene, kept across scene changes.
  static AdsOverlay* Create();

  void Update() override;
  // Brings the widgets in line with the network's state now (Update does this every frame).
  void Sync();

  // --- the parts, found by tests and tools by these names under "AdsOverlay"
  Ref<GameObject> banner;       // "Banner"
  Ref<GameObject> fullScreen;   // "FullScreen"
  Ref<GameObject> form;         // "Form"

 private:
  void Build();
  void BuildBanner(GameObject* root);
  void BuildFullScreen(GameObject* root);
  void BuildAdCard(GameObject* fullScreenRoot);
  void BuildForm(GameObject* root);
  Ref<Image> bannerIcon, heroImage, progressFill;
  Ref<Text> bannerGlyph, bannerTitle, bannerLine, bannerCta;
  Ref<Text> heroGlyph, heroTitle, adLine, adCta, ratingText, timerText, rewardText;
  Ref<GameObject> timer, closeButton, rewardBar, rewardTop, formClose;
  Ref<Text> formTitle, formBody;
};

}  // namespace eng::ads
