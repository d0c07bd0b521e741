// The night backdrop covers the camera's whole view at every size and shade runs dark to light upward.
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "Scripts/BackgroundView.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"

using testsupport::EngineTest;
using BackgroundViewTest = EngineTest;

// The camera stands off the origin at (3, -2) so that a backdrop placed without regard to its
// camera would miss one of the edges checked below.
TEST_F(BackgroundViewTest, BackdropCoversTheViewWhateverTheCameraSize) {
  eng::GameObject* cam = engine().tree().CreateGameObject("Main Camera");
  cam->transform()->SetPosition({3, -2, -10});
  auto* camera = cam->AddComponent<eng::Camera>();
  cam->AddComponent<BackgroundView>();
  eng::Transform* backdrop = cam->transform()->Find("Backdrop");
  ASSERT_NE(backdrop, nullptr);
  auto* renderer = backdrop->gameObject()->GetComponent<eng::SpriteRenderer>();
  ASSERT_NE(renderer, nullptr);
  ASSERT_NE(renderer->sprite, nullptr);
  // The orthographic size is half the view's height: at 7.8 the view runs from y = -9.8 to 5.8.
  // Stepping a frame after the change gives the view time to refit.
  for (float size : {2.0f, 7.8f, 25.0f}) {
    camera->orthographicSize = size;
    Step(1);
    eng::Rect r = renderer->WorldBounds();
    EXPECT_LE(r.y, -2 - size) << size;
    EXPECT_GE(r.y + r.height, -2 + size) << size;
    EXPECT_LE(r.x, 3 - size * camera->aspect()) << size;
    EXPECT_GE(r.x + r.width, 3 + size * camera->aspect()) << size;
    EXPECT_NEAR(backdrop->position().z, 0, 1e-5) << "in the board's plane";
  }
  const auto& tex = *renderer->sprite->texture;
  auto lum = [](eng::Color c) { return c.r + c.g + c.b; };
  // Row 0 is the bottom of the texture, so the first pixel must be the darker.
  EXPECT_LT(lum(tex.GetPixel(0, 0)), lum(tex.GetPixel(0, tex.height() - 1)));
}
