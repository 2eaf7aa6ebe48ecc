/*
 * Puts a named image on a plain sprite or a nine-slice sprite and reports whether it is there.
 * Both show functions deal with an empty name first, then choose the loader by source, and clear
 * the sprite when loading fails. The plain sprite is cleared through emptySprite, the nine-slice
 * one through resetRender. No state is kept between calls.
 */
#include "lark/ui/WidgetImage.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/ui/Scale9Sprite.h"

namespace lark {
namespace ui {
namespace widget_image {

bool isKnownSource(Widget::TextureSource source) {
    return source == Widget::TextureSource::FILE || source == Widget::TextureSource::SPRITE_FRAME;
}

void emptySprite(Sprite* sprite) {
    // An empty frame rather than only no texture: the sprite would keep its
    // old frame, and a clone made from that frame would show the image.
    SpriteFrame* empty = SpriteFrame::createWithTexture(nullptr, Rect::ZERO);
    if (empty != nullptr) {
        sprite->setSpriteFrame(empty);
    }
    // Runs whether or not an empty frame could be made, so the region and size end up zero either
    // way.
    sprite->setTextureRect(Rect::ZERO, false, Size::ZERO);
}

bool showOnSprite(Sprite* sprite, const std::string& name, Widget::TextureSource source, const char* caller) {
    // Tested before the source, so an empty name clears the sprite even when the source is not a
    // known one.
    if (name.empty()) {
        emptySprite(sprite);
        return false;
    }
    if (source == Widget::TextureSource::FILE) {
        // Success is judged by the size afterwards: both sides must be above zero, so 0 x 20
        // counts as not loaded.
        sprite->setTexture(name);
        // A file that does not load leaves the placeholder texture with an
        // empty region.
        if (sprite->getContentSize().width > 0.0f && sprite->getContentSize().height > 0.0f) {
            return true;
        }
        log("%s: the image '%s' did not load", caller, printableName(name).c_str());
        emptySprite(sprite);
        return false;
    }
    if (source == Widget::TextureSource::SPRITE_FRAME) {
        SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (frame == nullptr) {
            log("%s: no sprite frame '%s'", caller, printableName(name).c_str());
            emptySprite(sprite);
            return false;
        }
        sprite->setSpriteFrame(frame);
        return true;
    }
    return false;
}

bool showOnScale9(Scale9Sprite* sprite, const std::string& name, Widget::TextureSource source,
                  const Rect& insets, const char* caller) {
    if (name.empty()) {
        // A sprite without a region shows nothing already.
        if (!sprite->getTextureRect().size.equals(Size::ZERO)) {
            sprite->resetRender();
        }
        return false;
    }
    bool loaded = false;
    if (source == Widget::TextureSource::FILE) {
        loaded = sprite->initWithFile(name);
    } else if (source == Widget::TextureSource::SPRITE_FRAME) {
        loaded = sprite->initWithSpriteFrameName(name);
    } else {
        // Returns before the failure branch below, so an unknown source neither logs nor resets
        // the sprite.
        return false;
    }
    if (!loaded) {
        log("%s: the image '%s' did not load", caller, printableName(name).c_str());
        sprite->resetRender();
        return false;
    }
    if (!insets.equals(Rect::ZERO)) {
        sprite->setCapInsets(insets);
    }
    return true;
}

ResourceInfo fileRef(Widget::TextureSource source, const std::string& name) {
    ResourceInfo ref;
    // The source is stored as its integer value, and the name is stored as given, even if it never
    // loaded.
    ref.type = static_cast<int32_t>(source);
    ref.file = name;
    return ref;
}

}  // namespace widget_image
}  // namespace ui
}  // namespace lark
