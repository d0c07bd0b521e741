#include "engine/render/LayerBlit.h"

#include <SDL.h>

#include <cstring>

#include "engine/core/Log.h"

#ifdef __EMSCRIPTEN__
#include <GLES3/gl3.h>
#endif

namespace eng {

#ifdef __EMSCRIPTEN__

bool LayerBlit::Copy(SDL_Renderer* renderer, SDL_Texture* texture, int w, int h) {
  if (!renderer || !texture || w <= 0 || h <= 0 || supported_ == 0) return false;
  if (supported_ < 0) {
    SDL_RendererInfo info;
    const char* version = nullptr;
    if (SDL_GetRendererInfo(renderer, &info) == 0 && std::strcmp(info.name, "opengles2") == 0)
      version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    supported_ = version && std::strncmp(version, "OpenGL ES 3", 11) == 0 ? 1 : 0;
    Log::Info("Kept layer copied {0}", supported_ ? "with a framebuffer blit" : "as a textured quad");
    if (!supported_) return false;
  }
  // Everything the renderer queued goes to GL first; its state is what it believes afterwards.
  SDL_RenderFlush(renderer);
  if (SDL_GL_BindTexture(texture, nullptr, nullptr) != 0) return false;
  GLint name = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &name);
  SDL_GL_UnbindTexture(texture);
  GLint screen = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &screen);
  if (!framebuffer_) glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  if (attached_ != static_cast<uint32_t>(name)) {
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(name), 0);
    attached_ = static_cast<uint32_t>(name);
  }
  const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
  if (scissor) glDisable(GL_SCISSOR_TEST);
  // A browser treats the canvas as cleared once it has shown it, and clears it for real at the frame's
  // first draw or clear, which a blit is not: a clear first, or the next draw would wipe the copy (and
  // a frame holding only the blit would not be shown at all). Its colour does not matter.
  glClear(GL_COLOR_BUFFER_BIT);
  // A target texture holds its top row first; the screen's first row is its bottom one.
  glBlitFramebuffer(0, 0, w, h, 0, h, w, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  if (scissor) glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(screen));
  return true;
}

void LayerBlit::Release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  framebuffer_ = 0;
  attached_ = 0;
  supported_ = -1;
}

#else

bool LayerBlit::Copy(SDL_Renderer*, SDL_Texture*, int, int) { return false; }
void LayerBlit::Release() {}

#endif

}  // namespace eng
