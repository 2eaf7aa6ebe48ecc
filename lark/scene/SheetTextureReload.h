// How the sprite-frame cache has a sheet's texture made again from its
// file, for reloadTexture.
#pragma once

#include <string>

namespace lark {

// Makes the texture of the file at `path` again in the director's texture
// cache, which afterwards holds it under `path`; false when the file cannot
// be loaded.
bool reloadSheetTexture(const std::string& path);

}  // namespace lark
