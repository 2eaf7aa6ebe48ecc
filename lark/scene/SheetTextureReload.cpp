#include "lark/scene/SheetTextureReload.h"

#include "lark/core/Director.h"
#include "lark/renderer/TextureCache.h"

namespace lark {

// The texture is made anew: whoever holds the old one keeps drawing it, and
// the sheet's frames are rebuilt on the new one.
bool reloadSheetTexture(const std::string& path) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    cache->removeTextureForKey(path);
    return cache->addImage(path) != nullptr;
}

}  // namespace lark
