#pragma once
// Screenshots as PNG files: the image is encoded in memory and written through a temporary file that
// replaces the target only when every byte is on disk, so a full disk leaves no truncated PNG behind
// and is reported.
#include <string>

struct SDL_Surface;

namespace eng::platform {

// False with *error set when the image cannot be encoded or the file cannot be written.
bool SavePngFile(SDL_Surface* surface, const std::string& path, std::string* error);

}  // namespace eng::platform
