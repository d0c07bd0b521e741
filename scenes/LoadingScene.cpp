#include "LoadingScene.h"

#include "GameScene.h"
#include "Scripts/LoadingView.h"
#include "UiBuild.h"
#include "engine/core/Engine.h"
#include "engine/ui/Text.h"

namespace serpentine {

namespace {
// The emblem and the name sit a little above the middle; the bar and its label below it.
constexpr eng::Vector2 kLogoSize{520, 240};
constexpr eng::Vector2 kLogoPos{0, 260};
constexpr eng::Vector2 kTitleSize{900, 140};
constexpr eng::Vector2 kTitlePos{0, 60};
constexpr float kTitleFontSize = 104;
// The bar: the track and fill art keep their rounded ends (sliced in width only) at the art's height.
constexpr eng::Vector2 kBarSize{720, 64};
constexpr eng::Vector2 kBarPos{0, -260};
constexpr eng::Vector2 kLabelSize{720, 80};
constexpr eng::Vector2 kLabelPos{0, -350};
constexpr float kLabelFontSize = 40;
constexpr eng::Color kTitleColor = eng::Color::White();
constexpr eng::Color kLabelColor{1, 1, 1, 0.6f};

}  // namespace

void BuildLoadingScene(eng::Engine& engine) {
  CreateNightCamera(engine);

  eng::GameObject* canvas = ui::MakeCanvas(engine, "Canvas");
  eng::GameObject* view = ui::MakeRect(canvas, "LoadingView", ui::Anchor::Stretch, {0, 0});
  eng::GameObject* content = ui::MakeRect(view, "Content", ui::Anchor::Stretch, {0, 0});

  eng::GameObject* logo = ui::MakeRect(content, "Logo", ui::Anchor::Center, kLogoSize, kLogoPos);
  ui::AddImage(logo, eng::Color::White(), "UI/logo")->preserveAspect = true;
  eng::Text* title =
      ui::MakeText(content, "Title", "Serpentine", kTitleFontSize, kTitleColor, ui::Anchor::Center, kTitleSize, kTitlePos);
  title->shadowOffset = {0, -6};

  eng::GameObject* bar = ui::MakeRect(content, "ProgressBar", ui::Anchor::Center, kBarSize, kBarPos);
  ui::AddSlicedArt(bar, "bar_track");
  eng::GameObject* fill = ui::MakeRect(bar, "valueBar", ui::Anchor::Stretch, {0, 0});
  ui::AddSlicedArt(fill, "bar_fill");  // LoadingView makes it a filled image

  eng::Text* label = ui::MakeText(content, "Label", "Loading", kLabelFontSize, kLabelColor, ui::Anchor::Center,
                                  kLabelSize, kLabelPos);
  label->bold = false;

  view->AddComponent<LoadingView>();
}

}  // namespace serpentine
