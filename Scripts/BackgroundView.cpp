#include "BackgroundView.h"

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/render/Texture.h"

namespace {
// Rows of the gradient texture: enough that the bands are finer than a pixel step of colour.
constexpr int kRows = 256;
}  // namespace

void BackgroundView::Awake() {
  auto texture = eng::Texture::Create(1, kRows);
  for (int y = 0; y < kRows; ++y)
    texture->SetPixel(0, y, eng::Color::Lerp(bottomColor, topColor, static_cast<float>(y) / (kRows - 1)));
  texture->Apply();
  eng::GameObject* go = eng::CreateGameObject("Backdrop", transform());
  auto* renderer = go->AddComponent<eng::SpriteRenderer>();
  // One texture row per world unit; Fit scales it to the view.
  renderer->sprite = eng::Sprite::Create(texture, eng::Rect{0, 0, 1, kRows}, {0.5f, 0.5f}, 1.0f);
  renderer->sortingOrder = sortingOrder;
  Fit();
}

void BackgroundView::Update() { Fit(); }

void BackgroundView::Fit() {
  auto* camera = GetComponent<eng::Camera>();
  eng::Transform* backdrop = transform()->Find("Backdrop");
  if (!camera || !backdrop) return;
  float height = camera->orthographicSize * 2 * overscan;
  float width = height * camera->aspect();
  // Keep it in the board's plane (z 0), centred on the view.
  backdrop->SetLocalPosition({0, 0, -transform()->position().z});
  backdrop->SetLocalScale({width, height / kRows, 1});
}
