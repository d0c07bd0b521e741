// Rendering: camera conversions, draw order, sprite placement, lines, particles, the debug overlay,
// texture uploads, overlay passes, the headless and window backends and the executable's render flags.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "../RenderSupport.h"
#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/platform/HeadlessTarget.h"
#include "engine/platform/Window.h"
#include "engine/platform/X11Display.h"
#include "engine/render/Camera.h"
#include "engine/render/DebugDraw.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RenderService.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/storage/FileIO.h"
#include "engine/storage/Resources.h"
#include "engine/ui/Image.h"
#include "scenes/UiBuild.h"

using namespace eng;
using testsupport::ColorNear;
using testsupport::ColorText;
using testsupport::EngineTest;
using testsupport::RenderProbe;
using testsupport::SolidSprite;
using testsupport::TempDir;

namespace {

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kBlack = Color::Black();

class RenderTest : public testsupport::SquaresTest {
 protected:
  RenderTest() { DebugDraw::SetEnabled(false); }
  ~RenderTest() override { DebugDraw::SetEnabled(false); }
};

}  // namespace

// ---------------------------------------------------------------- camera

TEST_F(RenderTest, ScreenToWorldAndBackAtSeveralScreensAndCameras) {
  struct Case {
    int w, h;
    float size;
    Vector2 pos;
  } cases[] = {
      {540, 960, 5, {0, 0}}, {1080, 1920, 5, {0, 0}}, {960, 540, 5, {0, 0}}, {540, 960, 7.5f, {3, -2}},
      {1080, 1920, 11, {-4.5f, 10}}, {960, 540, 2, {100, 50}},
  };
  for (const Case& c : cases) {
    EngineConfig config;
    config.screenWidth = c.w;
    config.screenHeight = c.h;
    MakeEngine(config);
    Camera* cam = AddCamera(c.size, c.pos);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " size " + std::to_string(c.size));
    float aspect = static_cast<float>(c.w) / static_cast<float>(c.h);
    EXPECT_FLOAT_EQ(cam->aspect(), aspect);
    Vector3 bl = cam->ScreenToWorldPoint({0, 0, 10});
    Vector3 tr = cam->ScreenToWorldPoint({static_cast<float>(c.w), static_cast<float>(c.h), 10});
    Vector3 mid = cam->ScreenToWorldPoint({c.w / 2.0f, c.h / 2.0f, 10});
    EXPECT_NEAR(bl.x, c.pos.x - c.size * aspect, 1e-3);
    EXPECT_NEAR(bl.y, c.pos.y - c.size, 1e-3);
    EXPECT_NEAR(tr.x, c.pos.x + c.size * aspect, 1e-3);
    EXPECT_NEAR(tr.y, c.pos.y + c.size, 1e-3);
    EXPECT_NEAR(mid.x, c.pos.x, 1e-3);
    EXPECT_NEAR(mid.y, c.pos.y, 1e-3);
    EXPECT_NEAR(mid.z, 0, 1e-4);  // 10 in front of a camera at z -10
    EXPECT_NEAR(cam->WorldUnitsPerPixel(), 2 * c.size / c.h, 1e-6);
    for (Vector3 s : {Vector3{17, 33, 0}, Vector3{c.w - 1.0f, 1, 0}, Vector3{c.w * 0.3f, c.h * 0.9f, 0}}) {
      Vector3 back = cam->WorldToScreenPoint(cam->ScreenToWorldPoint(s));
      EXPECT_NEAR(back.x, s.x, 1e-2);
      EXPECT_NEAR(back.y, s.y, 1e-2);
    }
  }
}

TEST_F(RenderTest, CameraFollowsScreenResizeAndRotation) {
  Camera* cam = AddCamera(5);
  engine().SetScreenSize(1000, 500);
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  EXPECT_NEAR(cam->ScreenToWorldPoint({1000, 250, 0}).x, 10, 1e-4);
  // Turned a quarter to the left, the right edge of the screen looks at world +y.
  cam->transform()->SetRotation(90);
  Vector3 right = cam->ScreenToWorldPoint({1000, 250, 0});
  EXPECT_NEAR(right.x, 0, 1e-3);
  EXPECT_NEAR(right.y, 10, 1e-3);
  Vector3 back = cam->WorldToScreenPoint(right);
  EXPECT_NEAR(back.x, 1000, 1e-2);
  EXPECT_NEAR(back.y, 250, 1e-2);
}

TEST_F(RenderTest, MainCameraPrefersMarkedActiveCamerasInCreationOrder) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* a = AddCamera();
  Camera* b = AddCamera();
  EXPECT_EQ(Camera::main(), a);
  a->isMainCamera = false;
  EXPECT_EQ(Camera::main(), b);
  b->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), a);  // no marked camera left: the first active one
  b->gameObject()->SetActive(true);
  engine().tree().Destroy(b->gameObject());
  Step();
  EXPECT_EQ(Camera::main(), a);
  // A camera made inside a scene build is found before its creation step runs.
  engine().tree().Destroy(a->gameObject());
  Step();
  engine().tree().BeginBuild();
  Camera* c = AddCamera();
  EXPECT_EQ(Camera::main(), c);
  engine().tree().EndBuild();
}

// ---------------------------------------------------------------- sprites

TEST_F(RenderTest, DrawOrderFollowsLayerThenOrderThenCreation) {
  const int top = SortingLayers::Id("RenderTestsTop");
  struct Case {
    const char* name;
    int layerA, orderA, layerB, orderB;
    bool aWins;  // A (red) is created before B (blue)
  } cases[] = {
      {"higher order wins", 0, 1, 0, 0, true},
      {"higher order wins when created first", 0, 0, 0, 1, false},
      {"equal: the later one is on top", 0, 3, 0, 3, false},
      {"layer beats order", top, -5, 0, 100, true},
      {"board background below border", 0, -999, 0, -1000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MakeEngine();
    AddCamera();
    RenderProbe probe(engine());
    AddSquare("A", {0, 0}, {2, 2}, kRed, c.orderA, c.layerA);
    AddSquare("B", {0.5f, 0}, {2, 2}, kBlue, c.orderB, c.layerB);
    Step();
    Color overlap = probe.PixelAtWorld({0.25f, 0});
    EXPECT_TRUE(ColorNear(overlap, c.aWins ? kRed : kBlue)) << ColorText(overlap);
    // Outside the overlap each square shows itself.
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-0.8f, 0}), kRed));
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.3f, 0}), kBlue));
  }
}

TEST_F(RenderTest, PiecesOfOneOrderGoTextureByTextureAndAHigherOrderStillCovers) {
  // A row of pieces alternating between two arts at one order, like the snakes of a board, and one
  // piece of the first art a step above, across pieces 0 and 1.
  AddCamera(10);
  RenderProbe probe(engine());
  auto red = SolidSprite(4, 4, kRed, 4), blue = SolidSprite(4, 4, kBlue, 4);
  for (int i = 0; i < 8; ++i) {
    SpriteRenderer* sr = AddSquare("Piece", {-3.5f + static_cast<float>(i), 0}, {1, 1}, Color::White(), 5);
    sr->sprite = i % 2 ? blue : red;
  }
  AddSquare("Above", {-3, 0}, {1.5f, 0.5f}, Color::White(), 6)->sprite = red;
  Step();
  const auto& stats = engine().services().Get<RenderService>().lastFrameStats();
  EXPECT_EQ(stats.sprites, 9);
  EXPECT_EQ(stats.batches, 3) << "one draw call per art within the order, then the piece above";
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2.5f, 0.4f}), kBlue));  // piece 1 outside the one above
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-1.5f, 0.4f}), kRed));   // piece 2
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0.4f}), kBlue));   // piece 5
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2.5f, 0.1f}), kRed));   // the piece above covers piece 1
}

TEST_F(RenderTest, FramesWhereOnlyTheInterfaceChangedReuseTheWorldDrawnBefore) {
  // Under frame pacing, with an interface source standing in for a countdown's text.
  engine().pacing().SetDrawOnlyWhenBusy(true);
  bool textChanged = false;
  engine().pacing().AddBusySource([&] { return std::exchange(textChanged, false); }, /*interfaceOnly=*/true);
  AddCamera(5);
  RenderProbe probe(engine());
  SpriteRenderer* piece = AddSquare("Piece", {0, 0}, {1, 1}, kRed);
  std::vector<std::string> overlayRuns;
  engine().services().Get<RenderService>().AddOverlay([&](SDL_Renderer*) { overlayRuns.push_back("ui"); });
  Step();
  const auto& stats = engine().services().Get<RenderService>().lastFrameStats();
  EXPECT_EQ(stats.sprites, 1);
  // The text changes: the frame is drawn, the world comes from the copy (and the first time the copy
  // is made), the interface is drawn over it.
  for (int second = 0; second < 3; ++second) {
    SCOPED_TRACE(second);
    textChanged = true;
    overlayRuns.clear();
    Step();
    EXPECT_TRUE(engine().pacing().lastFrameInterfaceOnly());
    EXPECT_EQ(overlayRuns.size(), 1u);
    EXPECT_EQ(stats.sprites, second == 0 ? 1 : 0);
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kRed));
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0}), kBlack));
  }
  // The piece moves: the world is drawn again, and the next text change shows it where it is now.
  piece->transform()->SetPosition({1.5f, 0});
  Step();
  EXPECT_FALSE(engine().pacing().lastFrameInterfaceOnly());
  EXPECT_EQ(stats.sprites, 1);
  textChanged = true;
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0}), kRed));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kBlack));
  // A redraw asked for (a colour set by code) is never taken from the copy.
  piece->color = kBlue;
  engine().pacing().RequestRedraw();
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0}), kBlue));
  textChanged = true;
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0}), kBlue));
}

TEST_F(RenderTest, RotatedSpriteCoversTheTurnedStrip) {
  AddCamera(5);
  RenderProbe probe(engine());
  // A 1 x 3 sprite, white with a red top cell (its +y end).
  auto tex = Texture::Create(1, 3);
  tex->Fill(Color::White());
  tex->SetPixel(0, 2, kRed);
  tex->Apply();
  GameObject* go = engine().tree().CreateGameObject("Strip");
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->sprite = Sprite::Create(tex, {0, 0, 1, 3}, {0.5f, 0.5f}, 1);
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 1.2f}), kRed));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, -1.2f}), Color::White()));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.2f, 0}), kBlack));

  go->transform()->SetRotation(90);  // counter-clockwise: the top end now points to -x
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-1.2f, 0}), kRed));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.2f, 0}), Color::White()));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 1.2f}), kBlack));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, -1.2f}), kBlack));
  // The strip is 3 units = 288 pixels long and 96 high at this zoom.
  int lit = probe.CountNot(kBlack);
  EXPECT_NEAR(lit, 288 * 96, 288 * 2 + 96 * 2 + 8);
  Rect b = sr->WorldBounds();
  EXPECT_NEAR(b.x, -1.5f, 1e-4);
  EXPECT_NEAR(b.width, 3, 1e-4);
  EXPECT_NEAR(b.height, 1, 1e-4);

  // Half-turned and upside down, the red end is where the turned up direction points.
  for (float angle : {45.0f, 180.0f, 270.0f}) {
    SCOPED_TRACE(angle);
    go->transform()->SetRotation(angle);
    Step();
    float r = angle * Mathf::Deg2Rad;
    Vector2 up{-std::sin(r), std::cos(r)};
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld(up * 1.2f), kRed));
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld(up * -1.2f), Color::White()));
  }
  go->transform()->SetRotation(0);
  sr->flipY = true;  // flipping mirrors the art as well as the quad
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, -1.2f}), kRed));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 1.2f}), Color::White()));
}

TEST_F(RenderTest, TurnedSmallTextureKeepsEveryTexel) {
  AddCamera(5);
  RenderProbe probe(engine());
  // Four cells, bottom to top: red, green, blue, white; turned a quarter they run right to left.
  auto tex = Texture::Create(1, 4);
  const Color cells[] = {kRed, kGreen, kBlue, Color::White()};
  for (int y = 0; y < 4; ++y) tex->SetPixel(0, y, cells[y]);
  tex->Apply();
  GameObject* go = engine().tree().CreateGameObject("Cells");
  go->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(tex, {0, 0, 1, 4}, {0.5f, 0.5f}, 1);
  go->transform()->SetRotation(90.5f);  // not a multiple of 90: drawn as plain triangles
  Step();
  for (int y = 0; y < 4; ++y) {
    SCOPED_TRACE(y);
    Color c = probe.PixelAtWorld({1.5f - y, 0});
    EXPECT_TRUE(ColorNear(c, cells[y], 0.05f)) << ColorText(c);
  }
}

TEST_F(RenderTest, WorldBoundsFollowPivotScaleAndFlip) {
  auto sprite = Sprite::Create(Texture::Create(200, 100), {0, 0, 200, 100}, {0, 0}, 100);  // 2 x 1 units
  GameObject* go = engine().tree().CreateGameObject("S");
  auto* sr = go->AddComponent<SpriteRenderer>();
  EXPECT_EQ(sr->WorldBounds().width, 0);  // no sprite yet
  sr->sprite = sprite;
  go->transform()->SetPosition({1, 1, 0});
  go->transform()->SetLocalScale({2, 1, 1});
  Rect b = sr->WorldBounds();
  EXPECT_NEAR(b.x, 1, 1e-5);
  EXPECT_NEAR(b.y, 1, 1e-5);
  EXPECT_NEAR(b.width, 4, 1e-5);
  EXPECT_NEAR(b.height, 1, 1e-5);
  sr->flipX = true;  // mirrored about the object's origin
  b = sr->WorldBounds();
  EXPECT_NEAR(b.x, -3, 1e-5);
  EXPECT_NEAR(b.width, 4, 1e-5);
}

TEST_F(RenderTest, TintAlphaBlendsOverWhatIsBelow) {
  AddCamera();
  RenderProbe probe(engine());
  AddSquare("Below", {0, 0}, {2, 2}, kBlue, 0);
  AddSquare("Above", {0, 0}, {1, 1}, Color{1, 0, 0, 0.5f}, 1);
  Step();
  Color c = probe.PixelAtWorld({0, 0});
  EXPECT_TRUE(ColorNear(c, Color{0.5f, 0, 0.5f, 1}, 0.03f)) << ColorText(c);
}

TEST_F(RenderTest, OnlyActiveEnabledSceneSpritesAreDrawn) {
  AddCamera();
  RenderProbe probe(engine());
  SpriteRenderer* a = AddSquare("A", {-2, 0}, {1, 1}, kRed);
  SpriteRenderer* b = AddSquare("B", {0, 0}, {1, 1}, kGreen);
  SpriteRenderer* c = AddSquare("C", {2, 0}, {1, 1}, kBlue);
  GameObject* tmpl = engine().tree().CreateTemplate("T");
  tmpl->AddComponent<SpriteRenderer>()->sprite = white_;
  tmpl->transform()->SetLocalScale({1, 1, 1});
  a->SetEnabled(false);
  b->gameObject()->SetActive(false);
  engine().tree().Destroy(c->gameObject());
  Step();  // c is still drawn in the frame it is destroyed in
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({2, 0}), kBlue));
  Step();
  EXPECT_EQ(probe.CountNot(kBlack), 0);  // the template at the origin is never drawn
  // Copies of a template are drawn, each as its own renderer.
  GameObject* copy1 = engine().tree().Instantiate(*tmpl, Vector3{-2, 2, 0}, 0);
  engine().tree().Instantiate(*copy1, Vector3{2, 2, 0}, 0);  // a copy of a live, listed renderer
  a->SetEnabled(true);
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2, 2}), Color::White()));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({2, 2}), Color::White()));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2, 0}), kRed));
  EXPECT_EQ(engine().services().Get<RenderService>().lastFrameStats().sprites, 3);
}

TEST_F(RenderTest, NoCameraClearsToBlackAndCameraBackgroundIsUsed) {
  RenderProbe probe(engine());
  AddSquare("A", {0, 0}, {20, 20}, kRed);
  Step();
  EXPECT_EQ(probe.CountNot(kBlack), 0);
  Camera* cam = AddCamera();
  cam->backgroundColor = Color::Hex(0x1E2438);
  AddSquare("Small", {-100, 0}, {1, 1}, kRed);  // off screen
  engine().tree().Destroy(engine().tree().Find("A"));
  Step(2);
  EXPECT_TRUE(ColorNear(probe.Pixel(5, 5), Color::Hex(0x1E2438), 0.01f));
  EXPECT_EQ(engine().services().Get<RenderService>().lastFrameStats().sprites, 0);  // culled
}

// ---------------------------------------------------------------- textures

TEST_F(RenderTest, TexturePixelsCountRowsFromTheBottom) {
  auto t = Texture::Create(2, 2);
  t->SetPixel(0, 0, kRed);  // bottom left
  t->SetPixel(1, 1, kBlue);  // top right
  EXPECT_EQ(t->pixels()[2], 0xFF0000FFu);  // bottom row is stored last; 0xAABBGGRR
  EXPECT_EQ(t->pixels()[1], 0xFFFF0000u);
  EXPECT_EQ(t->GetPixel(0, 0), kRed);
  EXPECT_EQ(t->GetPixel(5, 0), Color::Clear());
  t->SetPixel(-1, 7, kRed);  // ignored
  uint64_t v = t->version();
  t->Apply();
  EXPECT_EQ(t->version(), v + 1);
}

TEST_F(RenderTest, TexturesUploadLazilyAgainAfterApplyAndAreFreedWithTheTarget) {
  AddCamera();
  auto tex = Texture::Create(1, 1);
  tex->Fill(kRed);
  tex->Apply();
  GameObject* go = engine().tree().CreateGameObject("S");
  go->transform()->SetLocalScale({2, 2, 1});
  go->AddComponent<SpriteRenderer>()->sprite = Sprite::Create(tex, {0, 0, 1, 1}, {0.5f, 0.5f}, 1);
  auto& service = engine().services().Get<RenderService>();
  Step();  // no target: nothing is uploaded
  EXPECT_EQ(service.textureUploads(), 0);
  {
    RenderProbe probe(engine());
    Step(3);
    EXPECT_EQ(service.textureUploads(), 1);
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kRed));
    tex->Fill(kGreen);  // not applied yet: the old pixels stay on the GPU
    Step();
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kRed));
    tex->Apply();
    Step();
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kGreen));
    EXPECT_EQ(service.textureUploads(), 2);
    EXPECT_EQ(service.uploadedTextureCount(), 1u);
    EXPECT_NE(tex->backendHandle, nullptr);
  }
  EXPECT_EQ(service.target(), nullptr);
  EXPECT_EQ(service.uploadedTextureCount(), 0u);
  EXPECT_EQ(tex->backendHandle, nullptr);
  // A new target uploads again.
  RenderProbe again(engine());
  Step();
  EXPECT_TRUE(ColorNear(again.PixelAtWorld({0, 0}), kGreen));
  EXPECT_EQ(service.textureUploads(), 3);
}

TEST_F(RenderTest, SvgRasterisesWithUserSpaceGradients) {
  const char* svg = R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">
    <defs><linearGradient id="g" gradientUnits="userSpaceOnUse" x1="0" y1="0" x2="10" y2="0">
      <stop offset="0" stop-color="#ff0000"/><stop offset="1" stop-color="#0000ff"/></linearGradient></defs>
    <rect x="0" y="0" width="10" height="5" fill="url(#g)"/>
    <rect x="0" y="5" width="10" height="5" fill="#00ff00"/></svg>)svg";
  auto t = Texture::FromSVGText(svg, 40, 40);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->width(), 40);
  Color left = t->GetPixel(2, 30), right = t->GetPixel(37, 30);  // the gradient is in the top half
  EXPECT_GT(left.r, 0.8f);
  EXPECT_LT(left.b, 0.2f);
  EXPECT_GT(right.b, 0.8f);
  EXPECT_LT(right.r, 0.2f);
  EXPECT_TRUE(ColorNear(t->GetPixel(20, 5), kGreen, 0.02f, true));

  EXPECT_EQ(Texture::FromSVGText("not svg at all", 8, 8), nullptr);
  EXPECT_EQ(Texture::FromSVGText(svg, 0, 8), nullptr);
  EXPECT_TRUE(log_.HasContaining(Log::Level::Error, "SVG"));
}

TEST_F(RenderTest, SpritesLoadFromResourceSvgFilesAndRejectBadInput) {
  TempDir dir;
  std::filesystem::create_directories(dir.path() / "Art");
  std::ofstream(dir.path() / "Art" / "dot.svg")
      << R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="5" fill="#fff"/></svg>)svg";
  std::string oldRoot = Resources::Root();
  Resources::SetRoot(dir.str());
  auto s = Sprite::LoadSVG("Art/dot", 0.5f, 0.5f, 64);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->texture->width(), 32);
  EXPECT_NEAR(s->worldSize().x, 0.5f, 1e-6);
  EXPECT_GT(s->texture->GetPixel(16, 16).a, 0.99f);
  EXPECT_LT(s->texture->GetPixel(0, 0).a, 0.01f);
  EXPECT_EQ(Sprite::LoadSVG("Art/missing", 1, 1), nullptr);
  EXPECT_TRUE(log_.Has(Log::Level::Error, "SVG resource not found: Art/missing"));
  Resources::SetRoot(oldRoot);

  auto tex = Texture::Create(4, 4);
  EXPECT_EQ(Sprite::Create(nullptr, {0, 0, 1, 1}, {0.5f, 0.5f}, 1), nullptr);
  EXPECT_EQ(Sprite::Create(tex, {2, 2, 4, 4}, {0.5f, 0.5f}, 1), nullptr);  // runs off the texture
  EXPECT_EQ(Sprite::Create(tex, {0, 0, 4, 4}, {0.5f, 0.5f}, 0), nullptr);
  EXPECT_TRUE(Sprite::Create(tex, {1, 1, 3, 3}, {0.5f, 0.5f}, 1));
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Sprite.Create: texture is null"));
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Sprite.Create: rectangle (2, 2, 4, 4) is outside the 4x4 texture"));
  EXPECT_TRUE(log_.Has(Log::Level::Error, "Sprite.Create: pixelsPerUnit must be positive, got 0"));
}

// ---------------------------------------------------------------- lines

TEST_F(RenderTest, LineDrawsItsWidthWithColourFromStartToEnd) {
  AddCamera(5);
  RenderProbe probe(engine());
  GameObject* go = engine().tree().CreateGameObject("Line");
  auto* line = go->AddComponent<LineRenderer>();
  line->SetPositions({{-2, 0, 0}, {2, 0, 0}});
  line->startWidth = line->endWidth = 0.5f;
  line->startColor = kRed;
  line->endColor = kBlue;
  Step();
  Color start = probe.PixelAtWorld({-1.9f, 0}), end = probe.PixelAtWorld({1.9f, 0}), mid = probe.PixelAtWorld({0, 0});
  EXPECT_GT(start.r, 0.9f);
  EXPECT_GT(end.b, 0.9f);
  EXPECT_NEAR(mid.r, 0.5f, 0.05f);
  EXPECT_NEAR(mid.b, 0.5f, 0.05f);
  EXPECT_FALSE(ColorNear(probe.PixelAtWorld({0, 0.2f}), kBlack));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0.3f}), kBlack));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({2.1f, 0}), kBlack));  // flat ends
  // 4 x 0.5 units at 96 pixels per unit.
  EXPECT_NEAR(probe.CountNot(kBlack), 384 * 48, 384 * 2 + 48 * 2 + 8);

  // In local space the line moves with its object; widths taper from start to end.
  line->useWorldSpace = false;
  line->startWidth = 1;
  line->endWidth = 0;
  go->transform()->SetPosition({0, 2, 0});
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kBlack));
  EXPECT_FALSE(ColorNear(probe.PixelAtWorld({-1.8f, 2.4f}), kBlack));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.8f, 2.4f}), kBlack));
  EXPECT_EQ(line->GetPosition(9), Vector3{});  // out of range reads as the origin
}

TEST_F(RenderTest, TranslucentOutlineHasRoundCornersAndNoDoubleBlending) {
  AddCamera(5);
  RenderProbe probe(engine());
  auto* line = engine().tree().CreateGameObject("Border")->AddComponent<LineRenderer>();
  // The board's border: five points, back to the start, counter-clockwise.
  line->SetPositions({{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}, {-2, -2, 0}});
  line->startWidth = line->endWidth = 1;
  line->startColor = line->endColor = Color{1, 1, 1, 0.5f};
  Step();
  // Every covered pixel is covered once: half grey, never the 0.75 of a second layer.
  int doubled = probe.CountPixels([](Color c) { return c.r > 0.6f; });
  EXPECT_EQ(doubled, 0);
  for (Vector2 corner : {Vector2{-2, -2}, Vector2{2, -2}, Vector2{2, 2}, Vector2{-2, 2}}) {
    SCOPED_TRACE(std::to_string(corner.x) + "," + std::to_string(corner.y));
    Vector2 out{corner.x > 0 ? 1.0f : -1.0f, corner.y > 0 ? 1.0f : -1.0f};
    EXPECT_NEAR(probe.PixelAtWorld(corner).r, 0.5f, 0.03f);  // the closing corner is joined too
    EXPECT_NEAR(probe.PixelAtWorld(corner + out * 0.3f).r, 0.5f, 0.03f);  // 0.42 from the corner: inside the round
    EXPECT_NEAR(probe.PixelAtWorld(corner + out * 0.45f).r, 0.0f, 0.03f);  // 0.64: outside it
    EXPECT_NEAR(probe.PixelAtWorld(corner - out * 0.45f).r, 0.5f, 0.03f);  // the inner corner is filled
  }
  EXPECT_NEAR(probe.PixelAtWorld({0, 0}).r, 0, 0.01f);
}

// ---------------------------------------------------------------- particles

TEST_F(RenderTest, ParticleBurstCountDirectionAndLifetime) {
  AddCamera();
  RenderProbe probe(engine());
  GameObject* go = engine().tree().CreateGameObject("Vfx");
  auto* fx = go->AddComponent<ParticleEffect>();
  fx->burstCount = 20;
  fx->lifetime = 0.5f;
  fx->speed = 2;
  fx->spread = 0;
  fx->colors = {kRed};
  fx->startSize = 0.3f;
  go->transform()->SetRotation(90);  // up now points to -x
  Step();
  EXPECT_FALSE(fx->isPlaying());
  fx->Play();
  ASSERT_EQ(fx->particles.size(), 20u);
  Step(6);  // 0.1 s
  for (const auto& p : fx->particles) {
    EXPECT_LT(p.position.x, -0.7f * 2 * 0.1f + 1e-3f);
    EXPECT_GT(p.position.x, -1.3f * 2 * 0.1f - 1e-3f);
    EXPECT_NEAR(p.position.y, 0, 1e-4);
  }
  EXPECT_GT(probe.CountNear(kRed, 0.5f), 0);
  EXPECT_EQ(engine().services().Get<RenderService>().lastFrameStats().particles, 20);
  fx->Play();  // a new burst replaces the old one
  EXPECT_EQ(fx->particles.size(), 20u);
  Step(29);
  EXPECT_TRUE(fx->isPlaying());
  Step(2);  // past 0.5 s
  EXPECT_FALSE(fx->isPlaying());
  EXPECT_EQ(probe.CountNot(kBlack), 0);

  fx->Play();
  fx->Stop();
  EXPECT_TRUE(fx->particles.empty());
  go->SetActive(false);
  fx->Play();
  EXPECT_TRUE(fx->particles.empty());
}

TEST_F(RenderTest, ParticlesSpreadFallAndLeaveTheSharedRandomSequenceAlone) {
  GameObject* root = engine().tree().CreateGameObject("Confetti");
  auto* a = root->AddComponent<ParticleEffect>();
  auto* b = engine().tree().CreateGameObject("Child", root->transform())->AddComponent<ParticleEffect>();
  a->gravity = 10;
  a->speed = 0;
  b->burstCount = 5;
  Step();
  Random::InitState(7);
  float expected = Random::value();
  Random::InitState(7);
  ParticleEffect::PlayAll(root);
  EXPECT_EQ(Random::value(), expected);
  EXPECT_EQ(a->particles.size(), 12u);
  EXPECT_EQ(b->particles.size(), 5u);
  Step(30);  // half a second of falling from rest: y = -g t^2 / 2, give or take a frame
  ASSERT_FALSE(a->particles.empty());
  EXPECT_NEAR(a->particles[0].position.y, -0.5f * 10 * 0.25f, 0.1f);
}

TEST_F(RenderTest, PlayOnAwakeStartsWithTheObject) {
  GameObject* tmpl = engine().tree().CreateTemplate("Hit");
  tmpl->AddComponent<ParticleEffect>()->playOnAwake = true;
  GameObject* copy = engine().tree().Instantiate(*tmpl);
  EXPECT_EQ(copy->GetComponent<ParticleEffect>()->particles.size(), 12u);
  EXPECT_TRUE(tmpl->GetComponent<ParticleEffect>()->particles.empty());
}

// ---------------------------------------------------------------- debug overlay and overlays

TEST_F(RenderTest, DebugOverlayDrawsOnlyWhileEnabledAndForItsDuration) {
  AddCamera();
  RenderProbe probe(engine());
  auto& service = engine().services().Get<RenderService>();
  DebugDraw::Line({-2, 0}, {2, 0}, kGreen);
  DebugDraw::Circle({0, 0}, 1, kGreen, 5);
  EXPECT_EQ(service.debugShapeCount(), 0u);
  Step();
  EXPECT_EQ(probe.CountNot(kBlack), 0);

  DebugDraw::SetEnabled(true);
  DebugDraw::Line({-2, 0}, {2, 0}, kGreen);        // one frame
  DebugDraw::Circle({0, 0}, 1, kGreen, 0.5f);      // half a second
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0}), kGreen));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 1}), kGreen));
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({1.5f, 0}), kBlack));
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 1}), kGreen));
  DebugDraw::SetEnabled(false);  // stored shapes stay hidden while off
  Step();
  EXPECT_EQ(probe.CountNot(kBlack), 0);
  DebugDraw::SetEnabled(true);
  Step(30);
  EXPECT_EQ(service.debugShapeCount(), 0u);
  EXPECT_EQ(probe.CountNot(kBlack), 0);
}

TEST_F(RenderTest, OverlayPassesRunAfterTheWorldInTheOrderAdded) {
  AddCamera();
  RenderProbe probe(engine());
  AddSquare("World", {0, 0}, {20, 20}, kRed);
  auto& service = engine().services().Get<RenderService>();
  std::vector<std::string> calls;
  auto fill = [&](const char* tag, SDL_Color c, SDL_Rect r) {
    return [&calls, tag, c, r](SDL_Renderer* ren) {
      calls.push_back(tag);
      SDL_SetRenderDrawColor(ren, c.r, c.g, c.b, c.a);
      SDL_RenderFillRect(ren, &r);
    };
  };
  int first = service.AddOverlay(fill("first", {0, 255, 0, 255}, {0, 0, 100, 100}));
  service.AddOverlay(fill("second", {0, 0, 255, 255}, {50, 0, 100, 100}));
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
  // Target pixels run top down; probe pixels bottom up.
  int h = probe.height();
  EXPECT_TRUE(ColorNear(probe.Pixel(25, h - 10), kGreen));
  EXPECT_TRUE(ColorNear(probe.Pixel(75, h - 10), kBlue));
  EXPECT_TRUE(ColorNear(probe.Pixel(300, 300), kRed));
  service.RemoveOverlay(first);
  calls.clear();
  Step();
  EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
  EXPECT_TRUE(ColorNear(probe.Pixel(25, h - 10), kRed));
}

TEST_F(RenderTest, WithoutATargetRenderingDoesNothing) {
  AddCamera();
  AddSquare("A", {0, 0}, {1, 1}, kRed);
  auto& service = engine().services().Get<RenderService>();
  Step(3);
  EXPECT_EQ(service.target(), nullptr);
  EXPECT_FALSE(service.RenderFrame());
  EXPECT_EQ(service.textureUploads(), 0);
  EXPECT_EQ(service.lastFrameStats().sprites, 0);
}

TEST_F(RenderTest, DestroyedRenderersDoNotPileUpWithoutATarget) {
  auto& service = engine().services().Get<RenderService>();
  for (int round = 0; round < 20; ++round) {
    GameObject* board = engine().tree().CreateGameObject("Board");
    for (int i = 0; i < 500; ++i)
      engine().tree().CreateGameObject("Seg", board->transform())->AddComponent<SpriteRenderer>();
    Step();
    engine().tree().Destroy(board);
    Step();
  }
  EXPECT_LT(service.drawableCount(), 2000u);  // 10,000 were made
}

TEST_F(RenderTest, SortingLayerNamesAndIds) {
  EXPECT_EQ(SortingLayers::Id("Default"), 0);
  EXPECT_EQ(SortingLayers::Id(nullptr), 0);
  int fx = SortingLayers::Id("RenderTestsFx");
  int ui = SortingLayers::Id("RenderTestsUi");
  EXPECT_GT(fx, 0);
  EXPECT_GT(ui, fx);  // later names sit above
  EXPECT_EQ(SortingLayers::Id("RenderTestsFx"), fx);
  EXPECT_STREQ(SortingLayers::Name(ui), "RenderTestsUi");
  EXPECT_STREQ(SortingLayers::Name(0), "Default");
  EXPECT_STREQ(SortingLayers::Name(9999), "Default");
}

// ---------------------------------------------------------------- a picture to look at

TEST_F(RenderTest, TestSceneWithSvgSpritesLineAndParticlesRendersToPng) {
  Camera* cam = AddCamera(5);
  cam->backgroundColor = Color::Hex(0x1E2438);
  RenderProbe probe(engine());
  const char* head = R"svg(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 100">
    <defs><radialGradient id="s" cx="40%" cy="35%" r="70%">
      <stop offset="0%" stop-color="#ffd27a"/><stop offset="100%" stop-color="#e69f00"/></radialGradient></defs>
    <circle cx="50" cy="50" r="46" fill="url(#s)"/>
    <circle cx="34" cy="36" r="10" fill="#fff"/><circle cx="66" cy="36" r="10" fill="#fff"/>
    <circle cx="34" cy="32" r="5" fill="#222"/><circle cx="66" cy="32" r="5" fill="#222"/></svg>)svg";
  auto tex = Texture::FromSVGText(head, 128, 128);
  ASSERT_TRUE(tex);
  auto sprite = Sprite::Create(tex, {0, 0, 128, 128}, {0.5f, 0.5f}, 128);
  auto* bg = AddSquare("GridArea", {0, 0}, {5, 7}, Color{0.5f, 0.5f, 0.5f, 0.25f}, -1000);
  (void)bg;
  for (int i = 0; i < 5; ++i) {
    GameObject* seg = engine().tree().CreateGameObject("Seg" + std::to_string(i));
    seg->transform()->SetPosition({-1.5f + i * 0.75f, 1.5f, 0});
    seg->transform()->SetRotation(-90);  // facing +x
    auto* sr = seg->AddComponent<SpriteRenderer>();
    sr->sprite = sprite;
    sr->sortingOrder = i;
    sr->color = i == 4 ? Color::White() : Color{1, 1, 1, 0.9f};
  }
  auto* border = engine().tree().CreateGameObject("Border")->AddComponent<LineRenderer>();
  border->SetPositions({{-2.5f, -3.5f, 0}, {2.5f, -3.5f, 0}, {2.5f, 3.5f, 0}, {-2.5f, 3.5f, 0}, {-2.5f, -3.5f, 0}});
  border->startWidth = border->endWidth = 0.08f;
  border->startColor = border->endColor = Color{1, 1, 1, 0.6f};
  border->sortingOrder = -999;
  auto* hint = engine().tree().CreateGameObject("Hint")->AddComponent<LineRenderer>();
  hint->SetPositions({{-2, -2, 0}, {0, -1, 0}, {1, -2.5f, 0}, {2, -1.5f, 0}});
  hint->startWidth = 0.3f;
  hint->endWidth = 0.05f;
  hint->startColor = Color::Hex(0x56B4E9);
  hint->endColor = Color::Hex(0xCC79A7, 0.4f);
  GameObject* vfx = engine().tree().CreateGameObject("Sparks");
  vfx->transform()->SetPosition({1.5f, 1.5f, 0});
  auto* fx = vfx->AddComponent<ParticleEffect>();
  fx->colors = {Color::Hex(0xF0E442), Color::Hex(0xD55E00), Color::White()};
  fx->burstCount = 40;
  fx->speed = 4;
  Step();
  fx->Play();
  Step(8);

  std::filesystem::path dir;
  TempDir tmp;
  if (const char* keep = std::getenv("SERPENTINE_SHOT_DIR"); keep && *keep) dir = keep;  // to look at by hand
  else dir = tmp.path();
  std::string file = (dir / "render_test_scene.png").string();
  ASSERT_TRUE(probe.SavePNG(file));
  SDL_Surface* png = IMG_Load(file.c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, 540);
  EXPECT_EQ(png->h, 960);
  SDL_FreeSurface(png);
  // The head's eye whites and the sparks are there.
  EXPECT_GT(probe.CountNear(Color::White(), 0.05f), 200);
  EXPECT_GT(probe.CountNear(Color::Hex(0xD55E00), 0.25f), 0);
  auto& stats = engine().services().Get<RenderService>().lastFrameStats();
  EXPECT_EQ(stats.sprites, 6);
  EXPECT_EQ(stats.lines, 2);
  EXPECT_EQ(stats.particles, 40);
}

// ---------------------------------------------------------------- backends

TEST_F(RenderTest, HeadlessRunWritesTheLastFrameOrSaysWhyNot) {
  AddCamera();
  AddSquare("A", {0, 0}, {2, 2}, kRed);
  TempDir dir;
  std::string file = (dir.path() / "shot.png").string();
  auto ok = platform::HeadlessRun(engine(), {3, 1.0f / 60.0f, file});
  EXPECT_EQ(ok.status, platform::RunStatus::Ok) << ok.message;
  EXPECT_EQ(ok.frames, 3);
  SDL_Surface* png = IMG_Load(file.c_str());
  ASSERT_NE(png, nullptr);
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ABGR8888, 0);
  uint32_t centre = static_cast<uint32_t*>(rgba->pixels)[480 * rgba->pitch / 4 + 270];
  EXPECT_EQ(centre, 0xFF0000FFu);
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(png);
  EXPECT_EQ(engine().services().Get<RenderService>().target(), nullptr);  // detached afterwards

  auto bad = platform::HeadlessRun(engine(), {1, 1.0f / 60.0f, (dir.path() / "no" / "such" / "x.png").string()});
  EXPECT_EQ(bad.status, platform::RunStatus::ScreenshotFailed);
  EXPECT_NE(bad.message.find("cannot write the screenshot"), std::string::npos) << bad.message;
}

// A full disk (or any failing write, flush or rename) fails the screenshot and leaves no file behind,
// neither a truncated PNG nor the temporary one; an older screenshot under the name stays whole.
TEST_F(RenderTest, AScreenshotOntoAFullDiskFailsAndLeavesNoPartialFile) {
  AddCamera();
  AddSquare("A", {0, 0}, {2, 2}, kRed);
  TempDir dir;
  const std::filesystem::path file = dir.path() / "shot.png";
  const std::string old = "an older screenshot";
  struct Case {
    fileio::Op op;
    int err;
  };
  for (const Case& c : {Case{fileio::Op::Write, ENOSPC}, Case{fileio::Op::Fsync, EIO}, Case{fileio::Op::Rename, EXDEV},
                        Case{fileio::Op::Open, EROFS}}) {
    SCOPED_TRACE(static_cast<int>(c.op));
    for (bool existing : {false, true}) {
      std::filesystem::remove(file);
      if (existing) std::ofstream(file, std::ios::binary) << old;
      fileio::InjectFault(c.op, 1, c.err, true);
      auto r = platform::HeadlessRun(engine(), {1, 1.0f / 60.0f, file.string()});
      fileio::ClearFaults();
      EXPECT_EQ(r.status, platform::RunStatus::ScreenshotFailed);
      EXPECT_NE(r.message.find(std::strerror(c.err)), std::string::npos) << r.message;
      EXPECT_EQ(std::filesystem::exists(file), existing);
      if (existing) {
        std::ifstream in(file, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), old);
      }
      EXPECT_FALSE(std::filesystem::exists(file.string() + ".tmp"));
    }
  }
  // The disk back: the screenshot is written.
  auto ok = platform::HeadlessRun(engine(), {1, 1.0f / 60.0f, file.string()});
  EXPECT_EQ(ok.status, platform::RunStatus::Ok) << ok.message;
  SDL_Surface* png = IMG_Load(file.string().c_str());
  ASSERT_NE(png, nullptr);
  SDL_FreeSurface(png);
}

TEST_F(RenderTest, HeadlessTargetResizesWithTheScreen) {
  AddCamera(5);
  RenderProbe probe(engine());
  ASSERT_TRUE(probe.Resize(960, 540));
  EXPECT_EQ(Screen::width(), 960);
  AddSquare("Right", {8, 0}, {1, 1}, kRed);  // visible only on the wide screen (half width 8.9)
  Step();
  EXPECT_EQ(probe.width(), 960);
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({8, 0}), kRed));
}

TEST(WindowEvents, KeysMapToKeyCodes) {
  struct Case {
    SDL_Keycode sdl;
    KeyCode key;
  } cases[] = {{SDLK_a, KeyCode::A},         {SDLK_z, KeyCode::Z},         {SDLK_0, KeyCode::Alpha0},
               {SDLK_9, KeyCode::Alpha9},    {SDLK_LEFT, KeyCode::LeftArrow}, {SDLK_RIGHT, KeyCode::RightArrow},
               {SDLK_KP_PLUS, KeyCode::Plus}, {SDLK_MINUS, KeyCode::Minus},  {SDLK_ESCAPE, KeyCode::Escape},
               {SDLK_F4, KeyCode::F4},       {SDLK_F12, KeyCode::None},    {SDLK_RCTRL, KeyCode::RightControl}};
  for (const Case& c : cases) EXPECT_EQ(platform::KeyCodeFromSDL(c.sdl), c.key) << SDL_GetKeyName(c.sdl);
}

// A size asked for on the command line is the size the window gets when the display holds it; the
// default phone size, or an asked size too large for the display, shrinks to 92 % of it, keeping its shape.
TEST(WindowSize, AnAskedSizeIsKeptWhenTheDisplayHoldsIt) {
  struct Case {
    int w, h;
    bool asked;
    int usableW, usableH;
    int wantW, wantH;
  } cases[] = {
      {1080, 1920, true, 1080, 1920, 1080, 1920},  // a phone-sized display
      {1080, 1920, false, 1080, 1920, 993, 1766},   // the same size by default (not asked) shrinks
      {1080, 1920, true, 1920, 1050, 543, 966},     // asked, but taller than a laptop: 92 % of its height
      {540, 960, false, 1920, 1080, 540, 960},      // fits with room to spare: unchanged
      {800, 600, true, 0, 0, 800, 600},             // display size unknown
  };
  for (const Case& c : cases) {
    int w = c.w, h = c.h;
    platform::FitWindowSize(w, h, c.asked, c.usableW, c.usableH);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h << " on " << c.usableW << "x" << c.usableH;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h << " on " << c.usableW << "x" << c.usableH;
  }
}

// A window draws only what changed over the last frame where its buffer keeps that frame after a present:
// Mesa's software rasterisers; not a GPU driver, whose present may swap in an older buffer, nor an unknown one.
TEST(WindowSize, OnlyMesaSoftwareRenderingKeepsTheWindowsPixels) {
  EXPECT_TRUE(platform::BackBufferSurvivesPresent("llvmpipe (LLVM 15.0.6, 256 bits)"));
  EXPECT_TRUE(platform::BackBufferSurvivesPresent("softpipe"));
  EXPECT_FALSE(platform::BackBufferSurvivesPresent("Mesa Intel(R) UHD Graphics 620 (KBL GT2)"));
  EXPECT_FALSE(platform::BackBufferSurvivesPresent("AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)"));
  EXPECT_FALSE(platform::BackBufferSurvivesPresent(nullptr));
}

// OpenGL on an X display draws on a GPU only through the server's direct rendering (DRI3, DRI2, NVIDIA's
// NV-GLX); without any, or when Mesa is told to draw in software, the window draws in software itself.
TEST(WindowSize, OpenGlDrawsOnTheCpuWhereTheXServerOffersNoDirectRendering) {
  struct Case {
    std::vector<std::string> extensions;
    const char* alwaysSoftware;
    bool cpu;
  };
  const std::vector<std::string> xvfb = {"GLX", "MIT-SHM", "RANDR", "XFIXES"};
  const Case cases[] = {
      {xvfb, nullptr, true},                                 // a virtual display: Mesa's software path
      {{"GLX", "DRI3", "DRI2", "Present"}, nullptr, false},  // Mesa on a GPU
      {{"GLX", "DRI2"}, nullptr, false},                     // an older server
      {{"GLX", "NV-GLX", "NV-CONTROL"}, nullptr, false},     // NVIDIA's own driver
      {{"GLX", "DRI3"}, "1", true},                          // LIBGL_ALWAYS_SOFTWARE says yes
      {{"GLX", "DRI3"}, "TRUE", true},                       // in capitals
      {{"GLX", "DRI3"}, "0", false},                         // ... or no
      {{"GLX", "DRI3"}, "no", false},                        // in words
      {xvfb, "0", true},                                     // no says nothing of the extensions
  };
  for (const Case& c : cases) {
    const bool cpu = platform::X11OpenGlDrawsOnCpu(
        [&](const char* name) {
          return std::find(c.extensions.begin(), c.extensions.end(), name) != c.extensions.end();
        },
        c.alwaysSoftware);
    EXPECT_EQ(cpu, c.cpu) << c.extensions.size()
                          << " extensions, LIBGL_ALWAYS_SOFTWARE=" << (c.alwaysSoftware ? c.alwaysSoftware : "(unset)");
  }
}

// Presses are timed by SDL's event timestamps, which count milliseconds in 32 bits: a press held across
// their wrap (after 49 days) lasts what it lasted, and events without a timestamp take their frame's time.
TEST_F(RenderTest, WindowEventTimesTimeThePressAcrossTheTimestampWrap) {
  platform::EventTranslator tr;
  tr.SetMetrics(540, 960, 540, 960);
  struct Case {
    const char* what;
    Uint32 down, up;
    float seconds;
  };
  const Case cases[] = {
      {"an ordinary press", 5000, 5150, 0.15f},
      {"held across the wrap", 0xFFFFFF00u, 0x50u, 0.336f},
      {"after the wrap", 0x60u, 0x1A0u, 0.32f},
  };
  auto button = [&](Uint32 type, Uint32 at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.timestamp = at;
    ASSERT_TRUE(tr.Handle(e, engine()));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    button(SDL_MOUSEBUTTONDOWN, c.down);
    Step();
    button(SDL_MOUSEBUTTONUP, c.up);
    Step();
    EXPECT_NEAR(engine().input().GetMouseButtonPressDuration(0), c.seconds, 1e-6);
  }
}

TEST_F(RenderTest, WindowEventsBecomeInputInScreenPixels) {
  platform::EventTranslator tr;
  tr.SetMetrics(540, 960, 1080, 1920);  // a 2x high-DPI screen
  Input& in = engine().input();
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 10;
  e.button.y = 20;
  EXPECT_TRUE(tr.Handle(e, engine()));
  e = {};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_h;
  tr.Handle(e, engine());
  e.key.keysym.sym = SDLK_z;
  e.key.repeat = 1;  // auto-repeat is not a new press
  EXPECT_FALSE(tr.Handle(e, engine()));
  e = {};
  e.type = SDL_MOUSEWHEEL;
  e.wheel.preciseY = 2;
  e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
  tr.Handle(e, engine());
  Step();
  EXPECT_TRUE(in.GetMouseButtonDown(0));
  EXPECT_EQ(in.mousePosition(), (Vector2{20, 1880}));
  EXPECT_TRUE(in.GetKeyDown(KeyCode::H));
  EXPECT_FALSE(in.GetKeyDown(KeyCode::Z));
  EXPECT_FLOAT_EQ(in.mouseScrollDelta(), -2);

  // Fingers get small ids, reused once lifted.
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event f{};
    f.type = type;
    f.tfinger.fingerId = id;
    f.tfinger.x = x;
    f.tfinger.y = y;
    return tr.Handle(f, engine());
  };
  finger(SDL_FINGERDOWN, 7001, 0.5f, 0.25f);
  finger(SDL_FINGERDOWN, 42, 0.1f, 0.9f);
  Step();
  ASSERT_EQ(in.touchCount(), 2);
  EXPECT_EQ(in.GetTouch(0).fingerId, 0);
  EXPECT_EQ(in.GetTouch(0).position, (Vector2{540, 1440}));
  EXPECT_EQ(in.GetTouch(1).fingerId, 1);
  finger(SDL_FINGERUP, 7001, 0.5f, 0.25f);
  EXPECT_FALSE(finger(SDL_FINGERMOTION, 7001, 0.5f, 0.3f));  // already lifted
  finger(SDL_FINGERDOWN, 555, 0.2f, 0.2f);  // same frame as the lift: id 0 is not free yet
  Step();
  ASSERT_EQ(in.touchCount(), 3);
  EXPECT_EQ(in.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(in.GetTouch(2).fingerId, 2);
  EXPECT_EQ(in.GetTouch(2).phase, TouchPhase::Began);
  finger(SDL_FINGERDOWN, 556, 0.3f, 0.3f);  // a frame later it is
  Step();
  EXPECT_EQ(tr.activeFingerCount(), 3);
  bool reused = false;
  for (int i = 0; i < in.touchCount(); ++i)
    reused = reused || (in.GetTouch(i).fingerId == 0 && in.GetTouch(i).phase == TouchPhase::Began);
  EXPECT_TRUE(reused);

  e = {};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
  e.window.data1 = 600;
  e.window.data2 = 800;
  tr.Handle(e, engine());
  EXPECT_EQ(Screen::width(), 1200);
  EXPECT_EQ(Screen::height(), 1600);
  e = {};
  e.type = SDL_QUIT;
  tr.Handle(e, engine());
  EXPECT_TRUE(engine().quitRequested());
}

TEST_F(RenderTest, WindowRunsFramesAndTakesAScreenshot) {
  testsupport::UseWindowWithoutDisplay();
  AddCamera();
  AddSquare("A", {0, 0}, {2, 2}, kRed);
  TempDir dir;
  platform::WindowRunOptions options;
  options.window.requireDisplay = false;
  options.frames = 3;
  const char* keep = std::getenv("SERPENTINE_SHOT_DIR");  // to look at by hand
  options.screenshot = ((keep && *keep) ? std::filesystem::path(keep) : dir.path()) / "render_window.png";
  auto result = platform::RunWindowed(engine(), options);
  ASSERT_EQ(result.status, platform::RunStatus::Ok) << result.message;
  EXPECT_EQ(result.frames, 3);
  SDL_Surface* png = IMG_Load(options.screenshot.c_str());
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(png->w, Screen::width());
  EXPECT_EQ(png->h, Screen::height());
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ABGR8888, 0);
  uint32_t centre = static_cast<uint32_t*>(rgba->pixels)[(rgba->h / 2) * rgba->pitch / 4 + rgba->w / 2];
  EXPECT_EQ(centre & 0xFFFFFFu, 0x0000FFu);  // red
  SDL_FreeSurface(rgba);
  SDL_FreeSurface(png);
  EXPECT_EQ(engine().services().Get<RenderService>().target(), nullptr);
}

TEST_F(RenderTest, WindowWithoutADisplayRefusesWithAHint) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  platform::RunResult failure;
  EXPECT_EQ(platform::SdlWindow::Open({}, &failure), nullptr);
  EXPECT_EQ(failure.status, platform::RunStatus::NoDisplay);
  EXPECT_NE(failure.message.find("--headless --screenshot"), std::string::npos) << failure.message;
}

// ---------------------------------------------------------------- the executable

namespace {
struct Ran {
  int code;
  std::string err;
};
Ran RunBinary(const std::string& args, const TempDir& dir) {
  std::string errFile = (dir.path() / "stderr.txt").string();
  std::string cmd = "env -u DISPLAY -u WAYLAND_DISPLAY SERPENTINE_DATA_DIR='" + dir.str() + "' '" +
                    SERPENTINE_BINARY + "' " + args + " >/dev/null 2>'" + errFile + "'";
  int status = std::system(cmd.c_str());
  std::ifstream in(errFile);
  std::string err((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, err};
}
}  // namespace

TEST(RenderExecutable, ScreenshotFlagsAndTheNoDisplayMessage) {
  TempDir dir;
  Ran window = RunBinary("", dir);
  EXPECT_EQ(window.code, 2);
  EXPECT_EQ(std::count(window.err.begin(), window.err.end(), '\n'), 1) << window.err;
  EXPECT_NE(window.err.find("no display"), std::string::npos) << window.err;
  EXPECT_NE(window.err.find("--headless --screenshot"), std::string::npos) << window.err;

  std::string file = (dir.path() / "x.png").string();
  Ran shot = RunBinary("--headless --frames 2 --screenshot '" + file + "'", dir);
  EXPECT_EQ(shot.code, 0) << shot.err;
  SDL_Surface* png = IMG_Load(file.c_str());
  ASSERT_NE(png, nullptr) << IMG_GetError();
  EXPECT_EQ(png->w, 540);
  EXPECT_EQ(png->h, 960);
  SDL_FreeSurface(png);

  Ran bad = RunBinary("--headless --screenshot '" + (dir.path() / "missing" / "x.png").string() + "'", dir);
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("cannot write the screenshot"), std::string::npos) << bad.err;
}
