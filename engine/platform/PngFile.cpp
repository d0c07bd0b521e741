/*
 * Encodes a surface as PNG into a string through a small custom SDL stream, then hands the
 * finished bytes to the file writer, so a failed encoding never reaches the path. The string is a
 * local of SavePngFile that the callbacks find through the stream's data1.
 */
#include "engine/platform/PngFile.h"

#include <SDL.h>
#include <SDL_image.h>

#include "engine/storage/FileIO.h"

namespace eng::platform {
namespace {

// An SDL stream that appends whatever is written to a string (hidden.unknown.data1).
size_t AppendToString(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  auto* out = static_cast<std::string*>(rw->hidden.unknown.data1);
  out->append(static_cast<const char*>(data), size * count);
  // SDL expects the number of objects written, not bytes.
  return count;
}
Sint64 StringSize(SDL_RWops* rw) { return static_cast<Sint64>(static_cast<std::string*>(rw->hidden.unknown.data1)->size()); }
Sint64 StringSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // The encoder only asks where it is; writes always go to the end.
  if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return StringSize(rw);
  return -1;
}
int CloseString(SDL_RWops* rw) {
  // Frees the stream only; the string still holds the image for the caller.
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

bool SavePngFile(SDL_Surface* surface, const std::string& path, std::string* error) {
  std::string png;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) {
    if (error) *error = SDL_GetError();
    return false;
  }
  rw->size = StringSize;
  rw->seek = StringSeek;
  rw->read = nullptr;
  rw->write = AppendToString;
  rw->close = CloseString;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &png;
  // The final 1 has the encoder close the stream, which runs CloseString. An empty result counts
  // as a failure even when the call reports success.
  if (IMG_SavePNG_RW(surface, rw, 1) != 0 || png.empty()) {
    if (error) *error = std::string("cannot encode the PNG: ") + IMG_GetError();
    return false;
  }
  return fileio::WriteFileReplacing(path, png.data(), png.size(), error);
}

}  // namespace eng::platform
