#pragma once

#include <cstdint>

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

// Copies a target texture of the screen's size onto the screen with a framebuffer blit where the
// renderer draws with OpenGL ES 3 (WebGL 2 in the browser): a blit is a plain copy, where the renderer's
// own copy runs every pixel through a textured quad, which a software rasteriser pays dearly for.
// Elsewhere Copy declines and the caller copies as usual.
class LayerBlit {
 public:
  LayerBlit() = default;
  LayerBlit(const LayerBlit&) = delete;
  LayerBlit& operator=(const LayerBlit&) = delete;
  ~LayerBlit() = default;  // its framebuffer goes with the GL context

  // Copies `texture` (w x h pixels, a target texture of `renderer`) over the whole current target
  // (the screen). False when this renderer cannot blit; nothing was drawn then.
  bool Copy(SDL_Renderer* renderer, SDL_Texture* texture, int w, int h);
  // Forgets the texture it was attached to and what it learnt of the renderer; call before that texture
  // or the renderer is destroyed.
  void Release();

 private:
  int supported_ = -1;  // unknown, no, yes
  uint32_t framebuffer_ = 0;
  uint32_t attached_ = 0;  // GL name of the texture attached to framebuffer_
};

}  // namespace eng
