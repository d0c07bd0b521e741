/*
 * Play builds the whole list of pieces at once, Update ages and moves them through Advance, and
 * Draw turns what is left into textured quads without changing them. Motion is stored in the
 * rectangle's own reference units, so only Draw deals with pixels. Nothing is emitted after the
 * burst, so the list only shrinks until it is empty, and then Update and Draw return at once.
 * Update and Play ask for redraws, without which the motion could stall on an idle screen.
 */
#include "engine/ui/UiParticleSystem.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/render/RenderService.h"
#include "engine/render/Texture.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIService.h"

namespace eng {

namespace {

// Clamping first keeps an over-bright tint from wrapping round; 0.5 becomes 127.5 and rounds to
// 128.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// One counter serves every system, so bursts started together differ. The low bit is forced on
// because a xorshift state of zero would stay zero for good.
uint32_t NextSeed() {
  static uint32_t counter = 0x9E3779B9u;
  counter += 0x6D2B79F5u;
  return counter | 1u;
}

}  // namespace

float UiParticleSystem::Random01() {
  if (rng_ == 0) rng_ = NextSeed();
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result is at least 0 and stays below 1.
  return static_cast<float>(rng_ >> 8) / static_cast<float>(1u << 24);
}

void UiParticleSystem::Play() {
  // A system that cannot update would leave its burst frozen on screen.
  if (!isActiveAndEnabled()) return;
  auto* rect = GetComponent<RectTransform>();
  Vector2 size = rect ? rect->size() : Vector2{};
  // A rectangle not laid out yet can have no size, so a layout is run now rather than emitting
  // everything from one point.
  if ((size.x <= 0 || size.y <= 0) && rect) {
    if (UIService* ui = UIService::Existing()) {
      ui->Layout();
      size = rect->size();
    }
  }
  if (size.x <= 0 || size.y <= 0) size = {1080, 1920};
  size_ = size;

  particles.clear();
  const int n = std::max(0, burstCount);
  particles.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    Particle p;
    // With the default emission box on 1080 x 1920, x falls anywhere across the width and y is
    // 1920, the top edge.
    p.position = {(emitCenter.x + (Random01() - 0.5f) * emitSize.x) * size.x,
                  (emitCenter.y + (Random01() - 0.5f) * emitSize.y) * size.y};
    // Half the spread goes to each side: -90 with a spread of 40 gives -110 to -70 degrees.
    const float angle = (direction + (Random01() - 0.5f) * spread) * Mathf::Deg2Rad;
    const float speed = Range(speedMin, speedMax);
    p.velocity = {std::cos(angle) * speed, std::sin(angle) * speed};
    p.life = lifetime * Range(0.8f, 1.2f);
    p.angle = Range(0, 360);
    p.spin = Range(-spinMax, spinMax);
    p.flutterPhase = Range(0, 2 * Mathf::PI);
    p.flutterRate = Range(flutterMin, flutterMax);
    p.swayPhase = Range(0, 2 * Mathf::PI);
    p.scale = Range(scaleMin, scaleMax);
    p.shape = shapes.empty() ? 0 : std::min(static_cast<int>(Random01() * shapes.size()), static_cast<int>(shapes.size()) - 1);
    p.color = colors.empty() ? Color::White()
                             : colors[std::min(static_cast<size_t>(Random01() * colors.size()), colors.size() - 1)];
    particles.push_back(p);
  }
  ++changes_;
  if (Engine::HasCurrent()) Engine::Current().pacing().RequestRedraw();
}

void UiParticleSystem::Stop() {
  if (!particles.empty()) ++changes_;
  particles.clear();
}

void UiParticleSystem::Update() {
  if (particles.empty()) return;
  Advance(Time::deltaTime());
  // This also runs when the step removed the last piece, so the frame that clears it is drawn.
  Engine::Current().pacing().RequestRedraw();  // live pieces move every frame
}

void UiParticleSystem::Advance(float dt) {
  if (particles.empty() || dt <= 0) return;
  ++changes_;
  // With drag 1.5, a step longer than 2/3 s would make this negative and throw pieces backwards,
  // hence the floor at zero.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  // Survivors are packed forward in place; w never passes i, so no unread piece is overwritten and
  // the drawing order holds.
  size_t w = 0;
  for (size_t i = 0; i < particles.size(); ++i) {
    Particle p = particles[i];
    p.age += dt;
    if (p.age >= p.life) continue;
    p.velocity = p.velocity * keep;
    p.velocity.y -= gravity * dt;
    if (p.velocity.y < -terminalSpeed) p.velocity.y = -terminalSpeed;
    p.position += p.velocity * dt;
    // Paper drifts from side to side as it falls.
    p.swayPhase += dt * 2.2f;
    // Sway shifts the position directly, so drag and the fall limit don't touch it.
    p.position.x += std::cos(p.swayPhase) * sway * dt;
    p.angle += p.spin * dt;
    p.flutterPhase += p.flutterRate * 2 * Mathf::PI * dt;
    particles[w++] = p;
  }
  particles.resize(w);
}

void UiParticleSystem::Draw(UIService& ui, SDL_Renderer* renderer, const UiDrawItem& item, int targetHeight) {
  if (particles.empty() || item.alpha <= 0 || item.rect.width <= 0) return;
  auto* render = Engine::Current().services().Find<RenderService>();
  if (!render) return;
  // Target pixels per reference unit, the subtree's own scale included.
  const float k = item.pixelSize.x > 0 ? item.rect.width / item.pixelSize.x : 1;
  const float ppu = item.scale * k;
  for (const Particle& p : particles) {
    const Shape shape = shapes.empty() ? Shape{"", {24, 24}} : shapes[static_cast<size_t>(p.shape)];
    const float w = shape.size.x * p.scale * ppu, h = shape.size.y * p.scale * ppu;
    if (w < 0.5f || h < 0.5f) continue;
    // The art is rasterised once per size (shared by every piece of that shape).
    const int tw = std::max(1, static_cast<int>(std::lround(shape.size.x * scaleMax * ppu)));
    const int th = std::max(1, static_cast<int>(std::lround(shape.size.y * scaleMax * ppu)));
    std::shared_ptr<Texture> tex = shape.sprite.empty() ? ui.RoundedRect(tw, th, 0) : ui.SvgTexture(shape.sprite, tw, th);
    SDL_Texture* sdl = tex ? render->TextureFor(tex) : nullptr;
    if (!sdl) continue;
    float fade = 1;
    const float left = p.life - p.age;
    if (fadeTime > 0 && left < fadeTime) fade = left / fadeTime;
    // Turning over in the air: the width swings through the edge-on view and back.
    const float flip = std::max(0.12f, std::fabs(std::cos(p.flutterPhase)));
    // The 0.12 floor keeps an edge-on piece visible: 20 pixels wide narrows to 2.4.
    const float dw = w * flip;
    const float cx = item.rect.x + p.position.x * ppu, cy = item.rect.y + p.position.y * ppu;
    // SDL measures y downward from the top: at height 1920, a centre at 1900 and h 20 put the top
    // edge at 10.
    SDL_FRect d{cx - dw / 2, static_cast<float>(targetHeight) - (cy + h / 2), dw, h};
    // A measuring pass draws nothing but still reports the area below.
    if (!ui.measuring()) {
      // Pieces share textures and the tint stays on the texture, so it is set again before each
      // copy.
      SDL_SetTextureColorMod(sdl, Byte(p.color.r * color.r), Byte(p.color.g * color.g), Byte(p.color.b * color.b));
      SDL_SetTextureAlphaMod(sdl, Byte(p.color.a * color.a * item.alpha * fade));
      // SDL turns clockwise for positive angles, so the sign is flipped to match the upward y
      // axis.
      SDL_RenderCopyExF(renderer, sdl, nullptr, &d, -p.angle, nullptr, SDL_FLIP_NONE);
    }
    // Turned, it reaches out to the rectangle's half diagonal around its centre.
    const float reach = 0.5f * std::sqrt(dw * dw + h * h);
    // This square covers the piece at any angle: 6 by 8 gives a reach of 5, so 10 by 10.
    ui.NoteDrawn(SDL_FRect{d.x + dw / 2 - reach, d.y + h / 2 - reach, 2 * reach, 2 * reach});
  }
}

}  // namespace eng
