#include "GameScene.h"

#include <string>

#include "Scripts/InterfaceScaleView.h"
#include "Scripts/KeyboardNavigator.h"
#include "Scripts/BackgroundView.h"
#include "Scripts/BoardManager.h"
#include "Scripts/CameraController.h"
#include "Scripts/GameManager.h"
#include "Scripts/CoinOfferUI.h"
#include "Scripts/CoinUI.h"
#include "Scripts/GameUI.h"
#include "Scripts/HomeUI.h"
#include "Scripts/LevelFailUI.h"
#include "Scripts/LifeOutUI.h"
#include "Scripts/MoreHintUI.h"
#include "Scripts/PauseSettingUI.h"
#include "Scripts/SnakeTypeDatabase.h"
#include "Scripts/TimeOutUI.h"
#include "Scripts/ToastUI.h"
#include "Scripts/TutorialPanel.h"
#include "Scripts/WinUI.h"
#include "Scripts/UIManager.h"
#include "engine/core/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "scenes/AdsSetup.h"
#include "scenes/HomeLayout.h"
#include "scenes/HudLayout.h"
#include "scenes/PauseSettingLayout.h"
#include "scenes/RescueLayouts.h"
#include "scenes/SnakeTemplates.h"
#include "scenes/SoundSetup.h"
#include "scenes/ToastLayout.h"
#include "scenes/TutorialLayout.h"
#include "scenes/UiBuild.h"
#include "scenes/WinLayout.h"

namespace serpentine {

namespace {

// One grid node: a faint dot.
eng::GameObject* MakeNodeTemplate(eng::Engine& engine) {
  eng::GameObject* node = engine.tree().CreateTemplate("NodeTemplate");
  auto* renderer = node->AddComponent<eng::SpriteRenderer>();
  renderer->sprite = eng::Sprite::LoadSVG(game_layout::kNodeSprite, game_layout::kNodeDotSize,
                                          game_layout::kNodeDotSize, game_layout::kNodeDotPixelsPerUnit);
  renderer->sortingOrder = game_layout::kNodeSortingOrder;
  return node;
}

}  // namespace

// The node arguments mirror the LoadSVG call in MakeNodeTemplate; change both together, or the art
// prepared ahead no longer matches what the scene asks for.
void PrepareGameSceneArt() {
  eng::Sprite::PrepareSVG(game_layout::kNodeSprite, game_layout::kNodeDotSize, game_layout::kNodeDotSize,
                          game_layout::kNodeDotPixelsPerUnit);
  PrepareSnakeTemplateArt();
}

eng::Camera* CreateNightCamera(eng::Engine& engine) {
  eng::GameObject* cameraObject = engine.tree().CreateGameObject("Main Camera");
  cameraObject->transform()->SetPosition({0, 0, game_layout::kCameraZ});
  auto* camera = cameraObject->AddComponent<eng::Camera>();
  camera->backgroundColor = eng::Color::Hex(game_layout::kBackgroundColor);
  camera->orthographicSize = game_layout::kCameraStartSize;
  cameraObject->AddComponent<BackgroundView>();
  return camera;
}

// Keyboard and switch play: the navigator on the interface's manager and its focus ring, four bars in a
// bright gold with a dark edge, on a canvas of its own over every screen (taps go through it).
void BuildKeyboardFocus(eng::Engine& engine, eng::GameObject* uiObject) {
  eng::GameObject* canvas = ui::MakeCanvas(engine, "FocusCanvas", 200);
  canvas->AddComponent<InterfaceScaleView>();
  eng::GameObject* ring = ui::MakeRect(canvas, "FocusRing", ui::Anchor::BottomLeft, {100, 100}, {0, 0});
  ring->GetComponent<eng::RectTransform>()->pivot = {0, 0};
  constexpr float kBar = 8;
  const eng::Color gold = eng::Color::Hex(0xFFC928);
  const eng::Color edge{0.08f, 0.08f, 0.12f, 0.85f};
  // Each bar along one side of the ring: its anchors on that side, its thickness across it.
  struct Bar {
    const char* name;
    eng::Vector2 anchorMin, anchorMax, pivot;
    bool vertical;
  };
  const Bar bars[] = {{"Top", {0, 1}, {1, 1}, {0.5f, 1}, false},
                      {"Bottom", {0, 0}, {1, 0}, {0.5f, 0}, false},
                      {"Left", {0, 0}, {0, 1}, {0, 0.5f}, true},
                      {"Right", {1, 0}, {1, 1}, {1, 0.5f}, true}};
  for (const Bar& bar : bars) {
    for (int layer = 0; layer < 2; ++layer) {
      const float thickness = layer == 0 ? kBar + 6 : kBar;  // the dark edge first, the gold on it
      eng::GameObject* go =
          ui::MakeRect(ring, std::string(bar.name) + (layer == 0 ? "Edge" : ""), ui::Anchor::Stretch, {0, 0});
      auto* rt = go->GetComponent<eng::RectTransform>();
      rt->anchorMin = bar.anchorMin;
      rt->anchorMax = bar.anchorMax;
      rt->pivot = bar.pivot;
      rt->sizeDelta = bar.vertical ? eng::Vector2{thickness, 0} : eng::Vector2{0, thickness};
      rt->anchoredPosition = {0, 0};
      ui::AddImage(go, layer == 0 ? edge : gold);
    }
  }
  ring->SetActive(false);
  auto* navigator = uiObject->AddComponent<KeyboardNavigator>();
  navigator->ring = ring->GetComponent<eng::RectTransform>();
}

void BuildGameScene(eng::Engine& engine) {
  eng::Camera* camera = CreateNightCamera(engine);
  eng::GameObject* cameraObject = camera->gameObject();
  auto* cameraController = cameraObject->AddComponent<CameraController>();
  cameraController->mainCamera = camera;

  CreateSoundManagerObject();
  CreateAdsControlObject();

  eng::GameObject* uiObject = engine.tree().CreateGameObject("UIManager");
  auto* uiManager = uiObject->AddComponent<UIManager>();
  uiManager->toastUI = BuildToast(engine);

  // The screens, drawn over the board on one canvas in this order (later ones on top).
  eng::GameObject* canvas = ui::MakeCanvas(engine, "Canvas");
  canvas->AddComponent<InterfaceScaleView>();
  uiManager->SetGameUI(BuildHud(canvas));
  uiManager->SetHomeUI(BuildHome(canvas));
  uiManager->SetTutorialPanel(BuildTutorial(canvas));
  // The self-registering screens are set here too, so the game manager's first frame finds them.
  uiManager->SetWinUI(BuildWinScreen(canvas));
  uiManager->SetLifeOutUI(BuildLifeOutPopup(canvas));
  uiManager->SetTimeOutUI(BuildTimeOutPopup(canvas));
  uiManager->SetMoreHintUI(BuildMoreHintPopup(canvas));
  uiManager->SetLevelFailUI(BuildLevelFailPopup(canvas));
  uiManager->SetPauseSettingUI(BuildPauseSetting(canvas));
  // The coin counter over everything else: it shows beside the home screen, the win screen and the
  // rescue popups.
  uiManager->SetCoinUI(BuildCoinCounter(canvas));
  // The purse's own offer, over the purse that opens it.
  uiManager->SetCoinOfferUI(BuildCoinOfferPopup(canvas));

  eng::GameObject* boardObject = engine.tree().CreateGameObject("BoardManager");
  auto* board = boardObject->AddComponent<BoardManager>();
  board->nodeTemplate = MakeNodeTemplate(engine);
  board->snakeTemplate = CreateSnakeTemplates(engine).snake;
  // The shipped colour types live for the whole run; the board only refers to them.
  if (SnakeTypeDatabase* types = SnakeTypeDatabase::Shipped())
    board->snakeTypeDatabase = std::shared_ptr<SnakeTypeDatabase>(std::shared_ptr<void>(), types);
  board->cameraController = cameraController;

  BuildKeyboardFocus(engine, uiObject);

  eng::GameObject* managerObject = engine.tree().CreateGameObject("GameManager");
  auto* gameManager = managerObject->AddComponent<GameManager>();
  gameManager->uiManager = uiManager;
  gameManager->boardManager = board;
}

}  // namespace serpentine
