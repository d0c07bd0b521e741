// The kept layer of standing pieces: when it holds, is repaired or drawn again, what it leaves to draw
// over it, and on a target that keeps its pixels, which regions a frame draws again. Every frame it serves
// must look exactly like the same state drawn piece by piece.
#include <gtest/gtest.h>

#include <SDL_rect.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "../RenderSupport.h"
#include "../TestSupport.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Camera.h"
#include "engine/render/KeptLayer.h"
#include "engine/render/RenderService.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiParticleSystem.h"
#include "scenes/UiBuild.h"

using namespace eng;
using testsupport::ColorNear;
using testsupport::RenderProbe;

namespace {

const Color kRed{1, 0, 0, 1};
const Color kGreen{0, 1, 0, 1};
const Color kBlue{0, 0, 1, 1};
const Color kBlack = Color::Black();

bool SameRects(const std::vector<SDL_Rect>& a, const std::vector<SDL_Rect>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const SDL_Rect& p, const SDL_Rect& q) {
    return p.x == q.x && p.y == q.y && p.w == q.w && p.h == q.h;
  });
}

std::string RectsText(const std::vector<SDL_Rect>& rects) {
  std::string s;
  for (const SDL_Rect& r : rects)
    s += "{" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," + std::to_string(r.h) +
         "} ";
  return s.empty() ? "none" : s;
}

}  // namespace

// ---------------------------------------------------------------- regions

TEST(RegionCellsTest, MarkedRectanglesBecomeWholeCellRegionsThatNeverOverlap) {
  struct Case {
    const char* what;
    int w, h;
    std::vector<SDL_Rect> marks, regions;
  } cases[] = {
      {"nothing marked", 100, 100, {}, {}},
      {"an empty rectangle marks nothing", 100, 100, {{10, 10, 0, 5}, {10, 10, 5, -1}}, {}},
      {"inside one cell", 100, 100, {{5, 5, 10, 10}}, {{0, 0, 32, 32}}},
      {"across four cells", 100, 100, {{30, 30, 10, 10}}, {{0, 0, 64, 64}}},
      {"two in one row with a cell between: two runs",
       200,
       100,
       {{0, 0, 10, 10}, {70, 0, 10, 10}},
       {{0, 0, 32, 32}, {64, 0, 32, 32}}},
      {"overlapping marks: one region", 100, 100, {{0, 0, 40, 40}, {20, 20, 40, 40}}, {{0, 0, 64, 64}}},
      {"a run that widens starts a region of its own",
       100,
       100,
       {{0, 0, 10, 70}, {0, 64, 70, 10}},
       {{0, 0, 32, 64}, {0, 64, 96, 32}}},
      {"cut at the target's edge", 100, 50, {{90, 40, 20, 20}}, {{64, 32, 36, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> cells;
    render::RegionCells grid(cells, c.w, c.h);
    for (const SDL_Rect& r : c.marks) grid.Mark(r);
    std::vector<SDL_Rect> regions{{1, 2, 3, 4}};  // whatever was there goes
    grid.Collect(regions);
    EXPECT_TRUE(SameRects(regions, c.regions)) << "got " << RectsText(regions);
  }
}

// ---------------------------------------------------------------- through the render service

// The kept layer of standing pieces: a board of 81 squares and pieces moving over or under it.
class KeptLayerTest : public testsupport::SquaresTest {
 protected:
  void BuildBoard() {
    AddCamera(5);
    for (int row = 0; row < 9; ++row)
      for (int col = 0; col < 9; ++col)
        board_.push_back(AddSquare("Cell", {-2.4f + 0.6f * col, -2.4f + 0.6f * row}, {0.4f, 0.4f}, kGrey, 5));
  }
  // The frame the engine drew equals the same state drawn piece by piece.
  void ExpectSameAsFullDraw(RenderProbe& probe) {
    EXPECT_TRUE(probe.MatchesFullDraw()) << "the frame differs from a full draw of the same state";
  }
  const RenderService::FrameStats& stats() { return engine().services().Get<RenderService>().lastFrameStats(); }

  const Color kGrey{0.5f, 0.5f, 0.5f, 1};
  std::vector<SpriteRenderer*> board_;
};

TEST_F(KeptLayerTest, AMovingPieceIsDrawnAloneOverTheStandingBoard) {
  BuildBoard();
  RenderProbe probe(engine());
  // The runner starts on a standing mat below it.
  AddSquare("Mat", {-2.4f, 4}, {1.2f, 0.8f}, kBlue, 2);
  SpriteRenderer* runner = AddSquare("Runner", {-2.4f, 4}, {0.4f, 0.4f}, kRed, 10);
  Step(2);  // the second frame finds every piece standing and keeps them
  EXPECT_TRUE(stats().keptLayerRebuilt);
  EXPECT_EQ(stats().keptPieces, 83);
  for (int frame = 0; frame < 5; ++frame) {
    SCOPED_TRACE(frame);
    runner->transform()->SetPosition({-1.5f + 0.9f * frame, 4});
    Step();
    EXPECT_TRUE(stats().worldFromKeptLayer);
    EXPECT_FALSE(stats().keptLayerRebuilt);
    // The first move takes the runner out of the layer: where it lay, the mat is drawn again.
    EXPECT_EQ(stats().keptLayerRepaired, frame == 0);
    EXPECT_EQ(stats().sprites, frame == 0 ? 2 : 1) << "only the runner (and the mat once)";
    EXPECT_EQ(stats().keptPieces, 82);
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-1.5f + 0.9f * frame, 4}), kRed));
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2.4f + 0.9f * frame, 4}), frame == 0 ? kBlue : kBlack))
        << "no trace where it was";
    EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kGrey));
    ExpectSameAsFullDraw(probe);
  }
  // The runner stops: it is drawn over the layer until the layer is next drawn again.
  Step();
  EXPECT_TRUE(stats().worldFromKeptLayer);
  EXPECT_EQ(stats().sprites, 1);
}

TEST_F(KeptLayerTest, APieceThatShouldLieUnderAStandingOneMakesTheFrameDrawEverythingInOrder) {
  BuildBoard();
  RenderProbe probe(engine());
  // Under the board (order 1), passing through a cell's place; beside it, a standing piece above the
  // board whose texture is transparent but for its middle.
  SpriteRenderer* under = AddSquare("Under", {-2.4f, 4.4f}, {0.4f, 0.4f}, kRed, 1);
  auto framed = Texture::Create(8, 8);
  framed->Fill(Color::Clear());
  for (int y = 2; y < 6; ++y)
    for (int x = 2; x < 6; ++x) framed->SetPixel(x, y, kBlue);
  framed->Apply();
  GameObject* frameGo = engine().tree().CreateGameObject("Framed");
  frameGo->transform()->SetPosition({1.5f, 4.4f});
  auto* framedSr = frameGo->AddComponent<SpriteRenderer>();
  framedSr->sprite = Sprite::Create(framed, Rect{0, 0, 8, 8}, {0.5f, 0.5f}, 4);  // 2 x 2 units, blue in the middle unit
  framedSr->sortingOrder = 20;
  Step(2);
  struct Case {
    Vector2 at;
    bool fromLayer;
    const char* what;
  } cases[] = {
      {{-2.0f, 4.4f}, true, "clear of every cell"},
      {{-2.4f, 2.4f}, false, "on a cell that is drawn above it"},
      {{-2.4f, 4.4f}, true, "back in the clear"},
      {{0.45f, 4.4f}, true, "over the framed piece's transparent margin only"},
      {{1.1f, 4.4f}, false, "under the framed piece's blue middle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    under->transform()->SetPosition(c.at);
    Step();
    EXPECT_EQ(stats().worldFromKeptLayer, c.fromLayer);
    ExpectSameAsFullDraw(probe);
  }
  under->transform()->SetPosition({-2.4f, 2.4f});
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2.4f, 2.4f}), kGrey)) << "the cell stays on top";
}

TEST_F(KeptLayerTest, APieceThatComesToRestUnderTheBoardJoinsTheLayer) {
  BuildBoard();
  RenderProbe probe(engine());
  // A backdrop under everything, still settling when the board first stands.
  SpriteRenderer* backdrop = AddSquare("Backdrop", {0, 0}, {20, 20}, kBlue, -100);
  Step();
  backdrop->transform()->SetPosition({0.1f, 0});
  Step();  // the board is kept; the backdrop moved, so it is not, and lying under it, it is drawn in order
  ASSERT_TRUE(stats().keptLayerRebuilt);
  EXPECT_FALSE(stats().worldFromKeptLayer);
  // At rest now, but under every cell: without it in the layer each frame would draw everything.
  Step();
  EXPECT_TRUE(stats().keptLayerRebuilt);
  EXPECT_EQ(stats().keptPieces, 82);
  ExpectSameAsFullDraw(probe);
  Step();
  EXPECT_TRUE(stats().worldFromKeptLayer);
  EXPECT_EQ(stats().sprites, 0);
}

TEST_F(KeptLayerTest, AStandingPieceThatChangesOrGoesLeavesTheLayerAtOnce) {
  BuildBoard();
  RenderProbe probe(engine());
  Step(2);
  ASSERT_TRUE(stats().keptLayerRebuilt);
  Step();
  EXPECT_TRUE(stats().worldFromKeptLayer);
  EXPECT_EQ(stats().sprites, 0);
  // A new colour: the piece leaves the layer, its place there is drawn again from the 80 others; the
  // changed piece goes over it (and stays outside it while it is the only one).
  board_[40]->color = kGreen;
  Step();
  EXPECT_TRUE(stats().keptLayerRepaired);
  EXPECT_EQ(stats().keptPieces, 80);
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kGreen));
  ExpectSameAsFullDraw(probe);
  Step();
  EXPECT_TRUE(stats().worldFromKeptLayer);
  EXPECT_EQ(stats().sprites, 1);
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({0, 0}), kGreen));
  // Destroyed, hidden, and a new texture version: each shows at once.
  engine().tree().Destroy(board_[0]->gameObject());
  Step(2);  // gone at the end of the first frame
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-2.4f, -2.4f}), kBlack));
  ExpectSameAsFullDraw(probe);
  board_[1]->gameObject()->SetActive(false);
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({-1.8f, -2.4f}), kBlack));
  ExpectSameAsFullDraw(probe);
  white_->texture->Fill(kBlue);
  white_->texture->Apply();
  Step();
  EXPECT_TRUE(ColorNear(probe.PixelAtWorld({2.4f, 2.4f}), Color{0, 0, 0.5f, 1}));
  ExpectSameAsFullDraw(probe);
  // The camera moves: nothing stands still on screen, so the layer is left alone until it rests.
  Camera::main()->transform()->SetPosition({0.4f, 0, -10});
  Step();
  EXPECT_FALSE(stats().worldFromKeptLayer);
  EXPECT_EQ(stats().sprites, 79);
  Step();
  EXPECT_TRUE(stats().keptLayerRebuilt);
}

// On a target that keeps its pixels, frames drawn from the layer draw again only where something
// changed, the interface too: a half-transparent strip the runner passes under must not darken where it
// is drawn again (once per pixel), and no trace of the runner may stay behind.
TEST_F(KeptLayerTest, OnATargetThatKeepsItsPixelsOnlyTheChangedRegionsAreDrawnAgain) {
  BuildBoard();
  RenderProbe probe(engine());
  engine().services().Get<RenderService>().SetTargetKeepsPixels(true);
  GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
  Image* strip = ui::AddImage(ui::MakeRect(canvas, "Strip", ui::Anchor::Center, {1080, 160}), Color{1, 1, 1, 0.5f});
  ui::AddImage(ui::MakeRect(canvas, "Corner", ui::Anchor::TopLeft, {200, 200}, {100, -100}), kGreen);
  // Standing at first, so its first move takes it out of the layer, which is repaired where it lay.
  SpriteRenderer* runner = AddSquare("Runner", {-2.4f, 4}, {0.4f, 0.4f}, kRed, 10);
  Step(2);
  ASSERT_TRUE(stats().keptLayerRebuilt);
  ASSERT_EQ(stats().keptPieces, 82);
  int byRegions = 0;
  for (int frame = 0; frame < 12; ++frame) {
    SCOPED_TRACE(frame);
    // Down across the board and the strip, then out of sight.
    runner->transform()->SetPosition({-2.4f + 0.35f * (frame + 1), 4 - 0.9f * (frame + 1)});
    Step();
    EXPECT_TRUE(stats().worldFromKeptLayer);
    byRegions += stats().redrawnRegions > 0 ? 1 : 0;
    ExpectSameAsFullDraw(probe);
  }
  EXPECT_GE(byRegions, 11) << "frames drawn from the layer are drawn by regions";
  // A graphic of the interface changes: drawn again where it lies, by regions like the rest.
  strip->color = Color{0, 0, 1, 0.5f};
  runner->transform()->SetPosition({0, 0});
  Step();
  EXPECT_GT(stats().redrawnRegions, 0);
  ExpectSameAsFullDraw(probe);
  // A graphic appears: the interface no longer places the graphics it drew, so that frame is drawn whole.
  ui::AddImage(ui::MakeRect(canvas, "New", ui::Anchor::TopRight, {150, 150}, {-100, -100}), kBlue);
  runner->transform()->SetPosition({0.3f, 0.1f});
  Step();
  EXPECT_EQ(stats().redrawnRegions, 0);
  ExpectSameAsFullDraw(probe);
  runner->transform()->SetPosition({0.6f, 0.1f});
  Step();
  EXPECT_GT(stats().redrawnRegions, 0);
  ExpectSameAsFullDraw(probe);
}

// An animated piece of the interface over a standing board (a tutorial hand bobbing, growing, fading)
// costs the frame only where it was and where it is, whether the frame is drawn because only the
// interface changed (under frame pacing) or because the world asked for it; the rest stays as drawn.
TEST_F(KeptLayerTest, AnAnimatedInterfacePieceIsDrawnAgainOnlyWhereItWasAndIs) {
  for (bool paced : {true, false}) {
    SCOPED_TRACE(paced ? "under frame pacing" : "every frame drawn");
    MakeEngine();
    board_.clear();
    white_.reset();
    BuildBoard();
    RenderProbe probe(engine());
    auto& render = engine().services().Get<RenderService>();
    render.SetTargetKeepsPixels(true);
    engine().pacing().SetDrawOnlyWhenBusy(paced);
    GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
    ui::AddImage(ui::MakeRect(canvas, "Banner", ui::Anchor::StretchTop, {0, 120}), Color{1, 1, 1, 0.5f});
    GameObject* hand = ui::MakeRect(canvas, "Hand", ui::Anchor::Center, {90, 90});
    Image* handImage = ui::AddImage(hand, Color{1, 0.8f, 0.6f, 0.9f});
    auto* rect = hand->GetComponent<RectTransform>();
    for (int i = 0; i < 3; ++i) {  // drawn, and the board kept
      engine().pacing().RequestRedraw();
      Step();
    }
    ASSERT_TRUE(stats().worldFromKeptLayer);
    const float screen = static_cast<float>(probe.width()) * static_cast<float>(probe.height());
    const std::function<void(int)> tweaks[] = {
        [&](int f) {
          rect->anchoredPosition = {0, 4.0f * f};
        },
        [&](int f) {
          rect->SetLocalScale({1 + 0.05f * f, 1 + 0.05f * f, 1});
        },
        [&](int f) { handImage->color.a = 0.9f - 0.08f * f; },
    };
    for (const auto& tweak : tweaks) {
      for (int f = 1; f <= 6; ++f) {
        SCOPED_TRACE(f);
        tweak(f);
        Step();
        EXPECT_TRUE(stats().worldFromKeptLayer);
        EXPECT_FALSE(stats().keptLayerRebuilt);
        ASSERT_GT(stats().redrawnRegions, 0) << "drawn whole";
        float area = 0;
        for (const SDL_Rect& r : render.redrawRegions()) area += static_cast<float>(r.w) * static_cast<float>(r.h);
        EXPECT_LT(area, 0.05f * screen) << "regions far larger than the hand";
        EXPECT_EQ(stats().sprites, 0) << "no piece of the board drawn again";
        ExpectSameAsFullDraw(probe);
      }
    }
  }
}

// Confetti falling over a standing board changes the picture every frame although nothing the layout
// places moves: each frame must still show it where it is now.
TEST_F(KeptLayerTest, ConfettiOverAStandingBoardIsDrawnWhereItIsEveryFrame) {
  BuildBoard();
  RenderProbe probe(engine());
  engine().services().Get<RenderService>().SetTargetKeepsPixels(true);
  GameObject* canvas = ui::MakeCanvas(engine(), "Canvas");
  auto* confetti = ui::MakeRect(canvas, "Confetti", ui::Anchor::Stretch, {0, 0})->AddComponent<UiParticleSystem>();
  confetti->burstCount = 12;
  confetti->colors = {kRed, kGreen};
  Step(3);
  confetti->Play();
  for (int frame = 0; frame < 8; ++frame) {
    SCOPED_TRACE(frame);
    Step();
    ExpectSameAsFullDraw(probe);
  }
}

// What one change does to the layer: held as it is, repaired where a piece left it, or drawn again.
TEST_F(KeptLayerTest, EachChangeHoldsRepairsOrRebuildsTheLayer) {
  using Board = std::vector<SpriteRenderer*>;
  struct Frame {
    bool fromLayer, rebuilt, repaired;
  };
  struct Case {
    const char* what;
    std::function<void(Board&)> change;  // before the first frame
    std::function<void(Board&)> after;   // before the second frame
    Frame first, second;
  } cases[] = {
      {"nothing changes", nullptr, nullptr, {true, false, false}, {true, false, false}},
      {"one piece moves, then rests outside the layer",
       [](Board& board) {
         board[10]->transform()->SetPosition({4, 4});
       },
       nullptr,
       {true, false, true},
       {true, false, false}},
      {"one piece is recoloured",
       [](Board& board) { board[10]->color = kBlue; },
       nullptr,
       {true, false, true},
       {true, false, false}},
      {"seventy pieces move, then rest: too many outside it, so it is drawn again",
       [](Board& board) {
         for (int i = 0; i < 70; ++i)
           board[i]->transform()->SetPosition(board[i]->transform()->position() + Vector3{0.1f, 0, 0});
       },
       nullptr,
       {true, false, true},
       {true, true, false}},
      {"the camera moves, then rests: no layer while everything moves on screen",
       [](Board&) {
         Camera::main()->transform()->SetPosition({0.3f, 0, -10});
       },
       nullptr,
       {false, false, false},
       {true, true, false}},
      {"every piece moves every frame: all drawn over the emptied layer, which is not drawn again",
       [](Board& board) {
         for (SpriteRenderer* s : board) s->transform()->SetPosition(s->transform()->position() + Vector3{0, 0.05f, 0});
       },
       [](Board& board) {
         for (SpriteRenderer* s : board) s->transform()->SetPosition(s->transform()->position() + Vector3{0, 0.05f, 0});
       },
       {true, false, true},
       {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEngine();
    board_.clear();
    white_.reset();
    BuildBoard();
    RenderProbe probe(engine());
    Step(2);
    ASSERT_TRUE(stats().keptLayerRebuilt);
    int frame = 0;
    for (const auto& [step, want] : {std::pair{c.change, c.first}, std::pair{c.after, c.second}}) {
      SCOPED_TRACE(frame++);
      if (step) step(board_);
      Step();
      EXPECT_EQ(stats().worldFromKeptLayer, want.fromLayer);
      EXPECT_EQ(stats().keptLayerRebuilt, want.rebuilt);
      EXPECT_EQ(stats().keptLayerRepaired, want.repaired);
      ExpectSameAsFullDraw(probe);
    }
  }
}

// On a target that keeps its pixels, the regions drawn again are where something went or left, where
// the layer was repaired, and nothing else.
TEST_F(KeptLayerTest, RegionsCoverWhereAPieceWasAndIsAndNothingFarAway) {
  BuildBoard();
  RenderProbe probe(engine());
  auto& render = engine().services().Get<RenderService>();
  render.SetTargetKeepsPixels(true);
  SpriteRenderer* runner = AddSquare("Runner", {-2.4f, 4}, {0.4f, 0.4f}, kRed, 10);
  Step(2);
  ASSERT_TRUE(stats().keptLayerRebuilt);
  auto inRegion = [&](Vector2 world) {
    const Vector2 px = render.WorldToTargetPixel({world.x, world.y, 0});
    for (const SDL_Rect& r : render.redrawRegions())
      if (px.x >= r.x && px.x < r.x + r.w && px.y >= r.y && px.y < r.y + r.h) return true;
    return false;
  };
  // Nothing changed: one empty region, nothing drawn again.
  Step();
  ASSERT_EQ(render.redrawRegions().size(), 1u);
  EXPECT_EQ(render.redrawRegions()[0].w * render.redrawRegions()[0].h, 0);
  // The runner leaves the layer: where it stood (repaired) and where it is now.
  runner->transform()->SetPosition({-1.5f, 4});
  Step();
  EXPECT_TRUE(stats().keptLayerRepaired);
  EXPECT_TRUE(inRegion({-2.4f, 4}) && inRegion({-1.5f, 4}));
  EXPECT_FALSE(inRegion({0, 0}) || inRegion({2.4f, -4}));
  ExpectSameAsFullDraw(probe);
  // Drawn over the layer now: the last frame's place and this one's.
  runner->transform()->SetPosition({-0.6f, 4});
  Step();
  EXPECT_FALSE(stats().keptLayerRepaired);
  EXPECT_TRUE(inRegion({-1.5f, 4}) && inRegion({-0.6f, 4}));
  EXPECT_FALSE(inRegion({-2.4f, 4}) || inRegion({0, 0}));
  ExpectSameAsFullDraw(probe);
  // A standing cell recoloured: its place there is repaired and drawn again.
  board_[40]->color = kGreen;
  Step();
  EXPECT_TRUE(inRegion({0, 0}));
  EXPECT_FALSE(inRegion({2.4f, -4}));
  ExpectSameAsFullDraw(probe);
}
