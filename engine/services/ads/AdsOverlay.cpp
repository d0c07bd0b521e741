#include "engine/services/ads/AdsOverlay.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"
#include "engine/services/ads/BannerView.h"
#include "engine/services/ads/SimulatedAdNetwork.h"

namespace eng::ads {

namespace {

// Layout in reference units of the 1080 x 1920 canvas, y up.
constexpr float kBannerHeight = 160;  // the HUD's bottom strip
constexpr Color kInk = Color::Hex(0x2B2D42);
constexpr Color kInkSoft = Color::Hex(0x5C607A);
constexpr Color kWhite = Color::White();
constexpr Color kCard = Color::Hex(0xF6F3EE);
constexpr Color kPrimary = Color::Hex(0x3DBB6B);
constexpr Color kGold = Color::Hex(0xFFC83D);
constexpr Color kBackdrop = Color::Hex(0x12162A);  // opaque: a full-screen ad hides the game
// Partly transparent, unlike kBackdrop: the game stays visible, darkened, behind a form.
constexpr Color kFormDim{0, 0, 0, 0.6f};
constexpr Color kTimerDisc = Color::Hex(0x8E94AD, 0.9f);
constexpr Color kEarned = Color::Hex(0x7CE0A0);
constexpr Vector2 kBarSize{840, 64};

// The order must match the rows of kSpecs in Place, which is indexed by the enumerator's value; a
// new anchor needs its row at the same position.
enum class Anchor { Center, Top, Bottom, TopLeft, TopRight, BottomLeft, Left, Right, Stretch, StretchBottom };

// For the point anchors the pivot equals the anchor, so pos is the gap between the parent's edge
// or corner and the same edge or corner of the widget: TopRight with {-50, -50} sits 50 units in
// from both edges. Along a stretched axis size is added to the parent's, so {0, 0} fills it and
// {-40, 0} leaves it 40 narrower.
void Place(RectTransform* rt, Anchor a, Vector2 size, Vector2 pos) {
  struct Spec {
    Vector2 min, max, pivot;
  };
  static constexpr Spec kSpecs[] = {
      {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}},  // Center
      {{0.5f, 1}, {0.5f, 1}, {0.5f, 1}},           // Top
      {{0.5f, 0}, {0.5f, 0}, {0.5f, 0}},           // Bottom
      {{0, 1}, {0, 1}, {0, 1}},                    // TopLeft
      {{1, 1}, {1, 1}, {1, 1}},                    // TopRight
      {{0, 0}, {0, 0}, {0, 0}},                    // BottomLeft
      {{0, 0.5f}, {0, 0.5f}, {0, 0.5f}},           // Left
      {{1, 0.5f}, {1, 0.5f}, {1, 0.5f}},           // Right
      {{0, 0}, {1, 1}, {0.5f, 0.5f}},              // Stretch
      {{0, 0}, {1, 0}, {0.5f, 0}},                 // StretchBottom
  };
  const Spec& s = kSpecs[static_cast<int>(a)];
  rt->anchorMin = s.min;
  rt->anchorMax = s.max;
  rt->pivot = s.pivot;
  rt->sizeDelta = size;
  rt->anchoredPosition = pos;
}

GameObject* Node(GameObject* parent, const char* name, Anchor a, Vector2 size, Vector2 pos = {}) {
  GameObject* go = Engine::Current().tree().CreateGameObject(name, parent->transform());
  Place(go->AddComponent<RectTransform>(), a, size, pos);
  return go;
}

// A plain (rounded) rectangle; blocks: it takes the ray cast, so taps stop here.
Image* Fill(GameObject* go, Color c, float radius = 0, bool blocks = false) {
  auto* img = go->AddComponent<Image>();
  img->color = c;
  img->cornerRadius = radius;
  img->raycastTarget = blocks;
  return img;
}

// Interface art; sliced when a border is given (the art's native size and its corners).
Image* Art(GameObject* go, const char* sprite, Vector2 nativeSize = {}, Borders border = {}) {
  auto* img = go->AddComponent<Image>();
  img->sprite = sprite;
  img->raycastTarget = false;
  // Without a native size the image keeps its default type, and a border passed alone is ignored.
  if (nativeSize.x > 0) {
    img->type = ImageType::Sliced;
    img->spriteSize = nativeSize;
    img->border = border;
  }
  return img;
}

Text* Label(GameObject* parent, const char* name, Anchor a, Vector2 size, Vector2 pos, float fontSize, Color c,
            bool bold = true, HAlign align = HAlign::Center) {
  auto* t = Node(parent, name, a, size, pos)->AddComponent<Text>();
  t->fontSize = fontSize;
  t->color = c;
  t->bold = bold;
  t->alignment = align;
  return t;
}

// A pill button on the game's button art, with a white outlined label 5 % above the centre (the art's
// lip and shadow sit below its face).
Text* PillButton(GameObject* parent, const char* name, const char* sprite, Vector2 size, Vector2 pos, Anchor a,
                 std::function<void()> onClick) {
  GameObject* go = Node(parent, name, a, size, pos);
  Image* img = Art(go, sprite, {300, 160}, Borders{70, 0, 70, 0});
  // Art switches the ray cast off, so a button has to switch it on again or its graphic would not
  // receive taps. The two close buttons in Build do the same.
  img->raycastTarget = true;
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = img;
  b->onClick.AddListener(std::move(onClick));
  // For a button 160 high the label moves up by 160 * 0.05 = 8 units; the -40 keeps it 20 units
  // clear of each end.
  Text* t = Label(go, "Text", Anchor::Stretch, {-40, 0}, {0, size.y * 0.05f}, 52, kWhite);
  t->outlineWidth = 3;
  t->wrap = false;
  return t;
}

// A square button on an icon of the interface art (a close cross).
GameObject* IconButton(GameObject* parent, const char* name, const char* sprite, Vector2 size, Vector2 pos,
                       std::function<void()> onClick) {
  GameObject* go = Node(parent, name, Anchor::TopRight, size, pos);
  Image* img = Art(go, sprite);
  img->raycastTarget = true;
  auto* b = go->AddComponent<Button>();
  b->targetGraphic = img;
  b->onClick.AddListener(std::move(onClick));
  return go;
}

SimulatedAdNetwork* Network() { return Engine::Current().services().Find<SimulatedAdNetwork>(); }

// Takes one byte, so a title has to start with a plain ASCII character to give a readable glyph.
std::string Initial(const char* title) { return std::string(1, title[0]); }

}  // namespace

AdsOverlay* AdsOverlay::Create() {
  Engine& engine = Engine::Current();
  GameObject* root = engine.tree().CreateGameObject(kObjectName);
  root->AddComponent<RectTransform>()->Stretch();
  auto* canvas = root->AddComponent<Canvas>();
  canvas->sortingOrder = kSortingOrder;
  canvas->scaleByShorterSide = true;  // as the game's screens, so the banner fills the strip they leave
  auto* overlay = root->AddComponent<AdsOverlay>();
  overlay->Build();
  engine.tree().DontDestroyOnLoad(root);
  overlay->Sync();
  return overlay;
}

void AdsOverlay::Build() {
  GameObject* root = gameObject();
  BuildBanner(root);
  BuildFullScreen(root);
  BuildForm(root);
}

// One line of house advertisement in the bottom strip.
void AdsOverlay::BuildBanner(GameObject* root) {
  GameObject* b = Node(root, "Banner", Anchor::StretchBottom, {0, kBannerHeight});
  Image* bannerBack = Fill(b, kCard, 0, true);
  auto* bannerButton = b->AddComponent<Button>();
  bannerButton->targetGraphic = bannerBack;
  bannerButton->pressedScale = 1.0f;  // a strip along the edge does not shrink when tapped
  bannerButton->onClick.AddListener([] {
    if (auto* n = Network()) n->ClickBanner();
  });
  Fill(Node(b, "TopEdge", Anchor::Top, {1080, 4}), Color::Hex(0xD8D2C8));
  GameObject* icon = Node(b, "Icon", Anchor::Left, {112, 112}, {28, 0});
  bannerIcon = Fill(icon, kPrimary, 28);
  bannerGlyph = Label(icon, "Glyph", Anchor::Stretch, {0, 0}, {0, 4}, 68, kWhite);
  bannerTitle = Label(b, "Title", Anchor::Left, {560, 60}, {168, 24}, 46, kInk, true, HAlign::Left);
  bannerLine = Label(b, "Line", Anchor::Left, {600, 50}, {168, -30}, 32, kInkSoft, false, HAlign::Left);
  bannerLine->wrap = false;
  GameObject* cta = Node(b, "Cta", Anchor::Right, {230, 100}, {-28, 0});
  Fill(cta, kPrimary, 50);
  bannerCta = Label(cta, "Text", Anchor::Stretch, {-20, 0}, {0, 2}, 38, kWhite);
  bannerCta->outlineWidth = 2;
  GameObject* badge = Node(b, "AdBadge", Anchor::TopLeft, {62, 34}, {0, 0});
  Fill(badge, kGold, 6);
  Label(badge, "Text", Anchor::Stretch, {0, 0}, {0, 1}, 26, kInk)->text = "Ad";
  banner = b;
}

// A full-screen showing: backdrop, the advertisement's card, the countdown or the close button, and for
// a rewarded one the reward and its progress bar.
void AdsOverlay::BuildFullScreen(GameObject* root) {
  GameObject* f = Node(root, "FullScreen", Anchor::Stretch, {0, 0});
  Fill(f, kBackdrop, 0, true);
  Label(f, "Label", Anchor::Bottom, {800, 60}, {0, 48}, 34, Color::Hex(0xFFFFFF, 0.75f), false)->text =
      "Advertisement";
  BuildAdCard(f);
  GameObject* t = Node(f, "Timer", Anchor::TopRight, {140, 140}, {-50, -50});
  Fill(t, kTimerDisc, 70);
  timerText = Label(t, "Text", Anchor::Stretch, {0, 0}, {0, 4}, 64, kWhite);
  timer = t;
  closeButton = IconButton(f, "Close", "UI/close", {160, 160}, {-40, -40}, [] {
    if (auto* n = Network()) n->CloseShowing();
  });
  GameObject* pill = Node(f, "Reward", Anchor::Top, {600, 116}, {0, -62});
  Art(pill, "UI/panel_dark", {160, 160}, Borders{50, 50, 50, 50});
  rewardText = Label(pill, "Text", Anchor::Stretch, {-40, 0}, {0, 2}, 46, kWhite);
  rewardText->fixedDigits = false;  // "12" reads as one number; the centred pill moves with it anyway
  rewardTop = pill;
  GameObject* bar = Node(f, "Progress", Anchor::Bottom, kBarSize, {0, 170});
  Art(bar, "UI/bar_track", {240, 64}, Borders{34, 0, 34, 0});
  // The fill is the track's rectangle cut to the progress (the art stretches only between its ends).
  GameObject* fill = Node(bar, "Fill", Anchor::Stretch, {0, 0});
  progressFill = Art(fill, "UI/bar_fill", {240, 64}, Borders{34, 0, 34, 0});
  progressFill->type = ImageType::Filled;  // sliced to the whole track, then cut to the progress
  progressFill->fillAmount = 0;
  rewardBar = bar;
  fullScreen = f;
}

// The advertisement's card: its picture with name and glyph, a line, the store rating and its button.
void AdsOverlay::BuildAdCard(GameObject* fullScreenRoot) {
  GameObject* card = Node(fullScreenRoot, "Card", Anchor::Center, {920, 1240}, {0, 0});
  Art(card, "UI/card", {256, 256}, Borders{70, 80, 70, 72});
  GameObject* hero = Node(card, "Hero", Anchor::Top, {840, 640}, {0, -34});
  heroImage = Fill(hero, kPrimary, 44);
  GameObject* disc = Node(hero, "Disc", Anchor::Center, {240, 240}, {0, 100});
  Fill(disc, Color::Hex(0xFFFFFF, 0.22f), 120);
  heroGlyph = Label(disc, "Glyph", Anchor::Stretch, {0, 0}, {0, 8}, 150, kWhite);
  heroTitle = Label(hero, "Title", Anchor::Center, {800, 130}, {0, -150}, 96, kWhite);
  heroTitle->shadowOffset = {0, -4};
  // The advertisement says what it is on its own face, whatever the caption below says.
  GameObject* heroBadge = Node(hero, "AdBadge", Anchor::TopLeft, {96, 56}, {28, -28});
  Fill(heroBadge, kGold, 12);
  Label(heroBadge, "Text", Anchor::Stretch, {0, 0}, {0, 2}, 36, kInk)->text = "Ad";
  adLine = Label(card, "Line", Anchor::Top, {780, 130}, {0, -700}, 46, kInk, false);
  // The store rating row: five stars and the score, as an app advertisement shows them.
  GameObject* rating = Node(card, "Rating", Anchor::Top, {440, 72}, {0, -850});
  for (int i = 0; i < 5; ++i)
    Art(Node(rating, "Star", Anchor::Left, {64, 64}, {static_cast<float>(i) * 68.0f, 0}), "UI/star");
  ratingText = Label(rating, "Score", Anchor::Left, {90, 72}, {350, 2}, 44, kInkSoft, true, HAlign::Left);
  adCta = PillButton(card, "Cta", "UI/button_green", {640, 160}, {0, 64}, Anchor::Bottom, [] {
    if (auto* n = Network()) n->ClickShowing();
  });
}

// The consent and privacy-options forms: a card with a title, a sentence and the two answers.
void AdsOverlay::BuildForm(GameObject* root) {
  GameObject* fm = Node(root, "Form", Anchor::Stretch, {0, 0});
  Fill(fm, kFormDim, 0, true);
  GameObject* fcard = Node(fm, "Card", Anchor::Center, {920, 1120}, {0, 0});
  Art(fcard, "UI/card", {256, 256}, Borders{70, 80, 70, 72});
  GameObject* ficon = Node(fcard, "Icon", Anchor::Top, {170, 170}, {0, -50});
  Art(ficon, "UI/round_blue");
  Art(Node(ficon, "Glyph", Anchor::Center, {86, 86}, {0, 8}), "UI/icon_privacy");
  formTitle = Label(fcard, "Title", Anchor::Top, {820, 100}, {0, -236}, 76, kInk);
  formBody = Label(fcard, "Body", Anchor::Top, {780, 300}, {0, -350}, 40, kInk, false);
  PillButton(fcard, "Consent", "UI/button_green", {700, 160}, {0, 226}, Anchor::Bottom, [] {
    if (auto* n = Network()) n->AnswerForm(true);
  })->text = "Consent";
  PillButton(fcard, "DoNotConsent", "UI/button_blue", {700, 160}, {0, 56}, Anchor::Bottom, [] {
    if (auto* n = Network()) n->AnswerForm(false);
  })->text = "Do not consent";
  // Only the privacy-options form can be left without a new answer: the choice made earlier stands.
  formClose = IconButton(fcard, "Close", "UI/close", {150, 150}, {36, 36}, [] {
    if (auto* n = Network()) n->DismissForm();
  });
  form = fm;
}

void AdsOverlay::Update() { Sync(); }

// Only reads from the network. Without a network all three parts are hidden. A hidden part keeps
// its old texts, which does no harm because the pass that shows it also refills it.
void AdsOverlay::Sync() {
  SimulatedAdNetwork* net = Network();
  const auto& ads = HouseAds();

  auto visibleBanner = net ? net->visibleBanner() : nullptr;
  // The banner gives way while something covers the whole screen, as a real one does behind an ad.
  bool showBanner = visibleBanner && !(net && net->modalOpen());
  banner->SetActive(showBanner);
  if (showBanner) {
    // The remainder maps any creative number onto the list: with four entries, number 6 gives
    // entry 2. The list must not be empty.
    const HouseAd& ad = ads[static_cast<size_t>(visibleBanner->creative()) % ads.size()];
    bannerIcon->color = Color::Hex(ad.color);
    bannerGlyph->text = Initial(ad.title);
    bannerTitle->text = ad.title;
    bannerLine->text = ad.line;
    bannerCta->text = ad.cta;
  }

  // Points into the network's own object, so it is used within this call and not kept.
  const auto* showing = net && net->showing() ? &*net->showing() : nullptr;
  fullScreen->SetActive(showing != nullptr);
  if (showing) {
    const HouseAd& ad = ads[static_cast<size_t>(showing->creative) % ads.size()];
    bool rewarded = showing->format == AdFormat::Rewarded;
    heroImage->color = Color::Hex(ad.color);
    heroGlyph->text = Initial(ad.title);
    heroTitle->text = ad.title;
    adLine->text = ad.line;
    adCta->text = ad.cta;
    ratingText->text = ad.rating;
    // Rounds up, so 4.2 seconds reads 5 and 0 appears only when the time is up. The small
    // subtraction stops a rounding error from showing 6 when 5.0000001 is left.
    int left = static_cast<int>(std::ceil(net->secondsLeft() - 1e-6));
    bool closable = net->closeAvailable();
    timer->SetActive(!closable);
    timerText->text = std::to_string(left);
    closeButton->SetActive(closable);
    rewardTop->SetActive(rewarded);
    rewardBar->SetActive(rewarded);
    if (rewarded) {
      double total = net->config().rewardedDuration;
      // 12 seconds of 30 fill 0.4 of the bar; time past the end stays at 1. A duration of zero
      // counts as complete, which avoids the division.
      float done = total > 0 ? static_cast<float>(std::min(1.0, showing->elapsed / total)) : 1.0f;
      progressFill->fillAmount = done;
      rewardText->text = showing->rewardEarned ? "Reward earned!" : "Reward in " + std::to_string(left) + " s";
      rewardText->color = showing->rewardEarned ? kEarned : kWhite;
    }
  }

  const auto* open = net && net->form() ? &*net->form() : nullptr;
  form->SetActive(open != nullptr);
  if (open) {
    formClose->SetActive(open->kind == FormKind::PrivacyOptions);
    if (open->kind == FormKind::Consent) {
      formTitle->text = "Your privacy";
      formBody->text =
          "Serpentine is free thanks to ads. Do you consent to our ad partners using data from this device to "
          "personalise the ads you see? You can change this any time under Settings, Privacy.";
    } else {
      // Three cases: no answer stored, consent given, consent refused. Presence is tested first,
      // so an empty value is not dereferenced.
      auto stored = net->storedConsent();
      formTitle->text = "Privacy options";
      formBody->text = std::string("Choose whether our ad partners may use data from this device to personalise "
                                   "the ads you see. Your choice now: ") +
                       (!stored ? "none yet." : *stored ? "consent given." : "consent not given.");
    }
  }
}

}  // namespace eng::ads
