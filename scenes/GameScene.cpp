/*
 * Builds the playable scene and wires its parts by pointer: camera, sound and ads objects, then
 * the screens, the board, and last the game manager that ties screens and board together. Each
 * screen builder returns its component, which is registered with the UI manager at once. On the
 * shared canvas creation order is also drawing order, so moving a line changes what covers what.
 * The camera and the art preparation are separate entry points, usable without building the board.
 */
#include "GameScene.h"

#include "Scripts/BackgroundView.h"
#include "Scripts/BoardManager.h"
#include "Scripts/CameraController.h"
#include "Scripts/GameManager.h"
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
  eng::GameObject* node = engine.CreateTemplate("NodeTemplate");
  auto* renderer = node->AddComponent<eng::SpriteRenderer>();
  // The dot is rasterised at 0.36 units * 128 pixels per unit, about 46 pixels across, so a larger
  // size constant also raises the pixel count.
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

// Leaves out the camera controller, which BuildGameScene adds itself to the returned camera's
// object.
eng::Camera* CreateNightCamera(eng::Engine& engine) {
  eng::GameObject* cameraObject = engine.CreateGameObject("Main Camera");
  cameraObject->transform()->SetPosition({0, 0, game_layout::kCameraZ});
  auto* camera = cameraObject->AddComponent<eng::Camera>();
  camera->backgroundColor = eng::Color::Hex(game_layout::kBackgroundColor);
  camera->orthographicSize = game_layout::kCameraStartSize;
  cameraObject->AddComponent<BackgroundView>();
  return camera;
}

void BuildGameScene(eng::Engine& engine) {
  eng::Camera* camera = CreateNightCamera(engine);
  eng::GameObject* cameraObject = camera->gameObject();
  auto* cameraController = cameraObject->AddComponent<CameraController>();
  cameraController->mainCamera = camera;

  CreateSoundManagerObject();
  CreateAdsControlObject();

  eng::GameObject* uiObject = engine.CreateGameObject("UIManager");
  auto* uiManager = uiObject->AddComponent<UIManager>();
  // The toast is built from the engine, not under the shared canvas, so the screen order below
  // does not place it.
  uiManager->toastUI = BuildToast(engine);

  // The screens, drawn over the board on one canvas in this order (later ones on top).
  eng::GameObject* canvas = ui::MakeCanvas(engine, "Canvas");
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

  // The board borrows the colour types: its shared_ptr is made from an empty owner, so it counts
  // no references and never deletes the database. If Shipped returns null, the field is left
  // untouched.
  eng::GameObject* boardObject = engine.CreateGameObject("BoardManager");
  auto* board = boardObject->AddComponent<BoardManager>();
  board->nodeTemplate = MakeNodeTemplate(engine);
  board->snakeTemplate = CreateSnakeTemplates(engine).snake;
  // The shipped colour types live for the whole run; the board only refers to them.
  if (SnakeTypeDatabase* types = SnakeTypeDatabase::Shipped())
    board->snakeTypeDatabase = std::shared_ptr<SnakeTypeDatabase>(std::shared_ptr<void>(), types);
  board->cameraController = cameraController;

  // Comes last because it needs pointers to both the UI manager and the board.
  eng::GameObject* managerObject = engine.CreateGameObject("GameManager");
  auto* gameManager = managerObject->AddComponent<GameManager>();
  gameManager->uiManager = uiManager;
  gameManager->boardManager = board;
}

}  // namespace serpentine
