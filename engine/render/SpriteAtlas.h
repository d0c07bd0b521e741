#pragma once
// Several sprites on one texture: sprites that share a texture go to the screen in one draw call, which
// matters most where draw calls are dear (WebGL drawn in software, Mesa's software GL).
#include <memory>
#include <vector>

#include "engine/render/Texture.h"

namespace eng {

// Copies each sprite's rectangle into one new texture and points the sprite at its copy there (the
// sprite objects change in place, so every renderer holding them draws from the atlas afterwards; the
// old textures are left as they were). Each copy gets a border of its own edge texels repeated, so linear
// filtering at its edge never reads a neighbour. Null sprites, sprites already sharing the atlas, and
// sprites whose rectangle is not whole texels inside their texture are left out. Returns the atlas, or
// null (nothing changed) when fewer than two sprites qualify or they do not fit in maxSize x maxSize.
std::shared_ptr<Texture> PackSprites(const std::vector<Sprite*>& sprites, int maxSize = 2048, int border = 2);

}  // namespace eng
