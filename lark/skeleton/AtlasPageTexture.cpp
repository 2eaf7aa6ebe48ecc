/*
 * Connects an atlas page to its engine texture: loads the image through the director's cache,
 * applies the page's filter and wrap codes, and records the real pixel size. The codes must be in
 * the page before the texture is created. Each successful creation takes one reference, which the
 * dispose hook gives back.
 */
#include "lark/skeleton/AtlasPageTexture.h"

#include <GLES2/gl2.h>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/skeleton/Atlas.h"

namespace skel {

unsigned int skAtlasPage_glFilter(int filter) {
    switch (filter) {
        case SK_ATLAS_NEAREST:
            return GL_NEAREST;
        case SK_ATLAS_LINEAR:
            return GL_LINEAR;
        // The plain mipmap code means the same as linear-linear, the smoothest of the mipmap
        // filters.
        case SK_ATLAS_MIPMAP:
            return GL_LINEAR_MIPMAP_LINEAR;
        case SK_ATLAS_MIPMAP_NEAREST_NEAREST:
            return GL_NEAREST_MIPMAP_NEAREST;
        // In these names the first word is the filter inside a level, the second the choice
        // between levels.
        case SK_ATLAS_MIPMAP_LINEAR_NEAREST:
            return GL_LINEAR_MIPMAP_NEAREST;
        case SK_ATLAS_MIPMAP_NEAREST_LINEAR:
            return GL_NEAREST_MIPMAP_LINEAR;
        case SK_ATLAS_MIPMAP_LINEAR_LINEAR:
            return GL_LINEAR_MIPMAP_LINEAR;
        // The unknown code and values outside the enum fall back to linear.
        default:
            return GL_LINEAR;
    }
}

unsigned int skAtlasPage_glWrap(int wrap) {
    // Any value but the clamp code repeats, including ones outside the enum.
    return wrap == SK_ATLAS_CLAMP_TO_EDGE ? GL_CLAMP_TO_EDGE : GL_REPEAT;
}

void skAtlasPage_createTexture(skAtlasPage* self, const char* path) {
    lark::TextureCache* cache = lark::Director::getInstance()->getTextureCache();
    // Without a cache the page is treated just like an image that failed to load.
    lark::Texture2D* texture = cache != nullptr ? cache->addImage(path) : nullptr;
    if (texture == nullptr) {
        // Kept without texture: the skeleton still loads, and what lies on
        // this page is not drawn.
        lark::log("Atlas: page image %s could not be loaded; its regions draw nothing",
                  lark::printableName(path).c_str());
        self->rendererObject = nullptr;
        return;
    }
    texture->retain();
    const lark::Texture2D::TexParams parameters = {
        skAtlasPage_glFilter(self->minFilter), skAtlasPage_glFilter(self->magFilter),
        skAtlasPage_glWrap(self->uWrap), skAtlasPage_glWrap(self->vWrap)};
    texture->setTexParameters(parameters);
    self->rendererObject = texture;
    // Replaces the size from the atlas text, so coordinates worked out afterwards fit the loaded
    // image.
    self->width = texture->getPixelsWide();
    self->height = texture->getPixelsHigh();
}

void skAtlasPage_disposeTexture(skAtlasPage* self) {
    auto* texture = static_cast<lark::Texture2D*>(self->rendererObject);
    // Cleared before the release, so a second call finds null and does nothing.
    self->rendererObject = nullptr;
    if (texture != nullptr) {
        texture->release();
    }
}

}  // namespace skel
