// lark::ui::Scale9Sprite: creation, the initialisers and what every one of
// them ends with (the insets of the new image, nine-patch insets read from
// the texture), new regions and frames, and copies.
#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/Scale9Insets.h"
#include "lark/ui/Scale9Sprite.h"

namespace lark {
namespace ui {

namespace {

float scale9ContentScale() {
    return Director::getInstance()->getContentScaleFactor();
}

// A frame of `texture` from a region, trim offset and untrimmed size in
// points (frames take pixels).
SpriteFrame* scale9FrameInPoints(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& untrimmedSize) {
    const float scale = scale9ContentScale();
    return SpriteFrame::createWithTexture(
        texture,
        Rect(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale, rect.size.height * scale),
        rotated, offset * scale, Size(untrimmedSize.width * scale, untrimmedSize.height * scale));
}

}  // namespace

// --- creation

Scale9Sprite* Scale9Sprite::create() {
    return createAutoreleasedBy<Scale9Sprite>([](Scale9Sprite* sprite) { return sprite->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect, const Rect& capInsets) {
    return createAutoreleasedBy<Scale9Sprite>(
        [&](Scale9Sprite* sprite) { return sprite->initWithFile(file, rect, capInsets); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& rect) {
    return create(file, rect, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return createAutoreleasedBy<Scale9Sprite>(
        [&](Scale9Sprite* sprite) { return sprite->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    return create(Rect::ZERO, file);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return createAutoreleasedBy<Scale9Sprite>(
        [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrame(frame, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrame(SpriteFrame* frame) {
    return createWithSpriteFrame(frame, Rect::ZERO);
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return createAutoreleasedBy<Scale9Sprite>(
        [&](Scale9Sprite* sprite) { return sprite->initWithSpriteFrameName(name, capInsets); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name) {
    Scale9Sprite* sprite = createWithSpriteFrameName(name, Rect::ZERO);
    if (sprite == nullptr) {
        log("Could not allocate Scale9Sprite()");
    }
    return sprite;
}

// --- initialisers

bool Scale9Sprite::sliceAfter(bool spriteInitialised, const char* initialiser, const Rect& capInsets) {
    if (!spriteInitialised) {
        log("Scale9Sprite::%s: the image did not load; the insets stay", initialiser);
        return false;
    }
    prepareSlices(getTexture(), capInsets);
    return true;
}

bool Scale9Sprite::init() {
    return sliceAfter(Sprite::init(), "init", Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    const bool loaded =
        rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    return sliceAfter(loaded, "initWithFile", capInsets);
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    return initWithFile(file, Rect::ZERO, capInsets);
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    return initWithFile(file, Rect::ZERO, Rect::ZERO);
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    return initWithFile(file, rect, Rect::ZERO);
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    return sliceAfter(Sprite::initWithSpriteFrame(frame), "initWithSpriteFrame", capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
    return sliceAfter(Sprite::initWithSpriteFrameName(name), "initWithSpriteFrameName", capInsets);
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& name) {
    return initWithSpriteFrameName(name, Rect::ZERO);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                        const Size& untrimmedSize, const Rect& capInsets) {
    if (sprite == nullptr) {
        const bool initialised = Sprite::initWithTexture(nullptr, rect, rotated);
        // An empty image has no nine-patch insets: the given ones hold.
        _ninePatch = false;
        if (initialised) {
            setCapInsets(capInsets);
        }
        return initialised;
    }
    Texture2D* texture = sprite->getTexture();
    Rect region = rect;
    Size untrimmed = untrimmedSize;
    if (region.equals(Rect::ZERO)) {
        region = Rect(Vec2::ZERO, texture != nullptr ? texture->getContentSize() : Size::ZERO);
        // The shorter forms pass the rect's size as the untrimmed one: the
        // whole texture is untrimmed too, not an image of no size.
        if (untrimmed.equals(Size::ZERO)) {
            untrimmed = region.size;
        }
    }
    SpriteFrame* frame = scale9FrameInPoints(texture, region, rotated, offset, untrimmed);
    if (frame == nullptr) {
        log("Scale9Sprite::init: no frame for the sprite's region");
        return false;
    }
    return initWithSpriteFrame(frame, capInsets);
}

bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    if (batchNode == nullptr) {
        log("Scale9Sprite::initFromBatchNode: no batch node");
        return false;
    }
    Sprite* sprite = Sprite::createWithTexture(batchNode->getTexture());
    return sprite != nullptr && init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initFromBatchNode(batchNode, rect, false, capInsets);
}

// --- the insets of a new image

void Scale9Sprite::prepareSlices(Texture2D* texture, const Rect& capInsets) {
    // Every new image decides anew whether its insets are its own: a flag
    // left over from an earlier nine-patch image would throw the caller's
    // insets for this one away.
    _ninePatch = false;
    if (texture != nullptr && texture->isContain9PatchInfo()) {
        const Rect ninePatchInsets = texture->getSpriteFrameCapInset(getSpriteFrame());
        if (!ninePatchInsets.equals(Rect::ZERO)) {
            // The marker border is one pixel wide on every side, and the
            // parsed insets count from its outer edge.
            const float border = scale9_insets::ninePatchBorder(scale9ContentScale());
            const Rect rect = getTextureRect();
            const Size untrimmed = getUntrimmedSize();
            if (rect.size.width > 2.0f * border && rect.size.height > 2.0f * border) {
                setTextureRect(Rect(rect.origin.x + border, rect.origin.y + border,
                                    rect.size.width - 2.0f * border, rect.size.height - 2.0f * border),
                               isTextureRectRotated(),
                               Size(untrimmed.width - 2.0f * border, untrimmed.height - 2.0f * border));
                _ninePatch = true;
                setCapInsets(Rect(ninePatchInsets.origin.x - border, ninePatchInsets.origin.y - border,
                                  ninePatchInsets.size.width, ninePatchInsets.size.height));
            } else {
                log("Scale9Sprite: a %g x %g nine-patch region has no room inside its marker border; "
                    "the given insets apply",
                    static_cast<double>(rect.size.width), static_cast<double>(rect.size.height));
            }
        }
    }
    if (!_ninePatch) {
        setCapInsets(capInsets);
    }
}

// --- new regions and frames

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& untrimmedSize, const Rect& capInsets) {
    if (sprite == nullptr) {
        log("Scale9Sprite::updateWithSprite: no sprite; the image stays");
        return false;
    }
    SpriteFrame* frame = scale9FrameInPoints(sprite->getTexture(), rect, rotated, offset, untrimmedSize);
    if (frame == nullptr) {
        log("Scale9Sprite::updateWithSprite: no frame for the sprite's region; the image stays");
        return false;
    }
    setSpriteFrame(frame, capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* frame, const Rect& capInsets) {
    if (frame == nullptr) {
        log("Scale9Sprite::setSpriteFrame: no frame; the image stays");
        return;
    }
    Sprite::setSpriteFrame(frame);
    // The insets are the caller's now, not a nine-patch texture's.
    _ninePatch = false;
    setCapInsets(capInsets);
}

// --- copies

Scale9Sprite* Scale9Sprite::resizableSpriteWithCapInsets(const Rect& capInsets) {
    Scale9Sprite* resized = createAutoreleasedBy<Scale9Sprite>([&](Scale9Sprite* sprite) {
        return sprite->init(this, getTextureRect(), isTextureRectRotated(), Vec2::ZERO, getUntrimmedSize(),
                            capInsets);
    });
    if (resized != nullptr && _ninePatch) {
        resized->takeNinePatchRegionOf(*this);
    }
    return resized;
}

void Scale9Sprite::takeNinePatchRegionOf(const Scale9Sprite& source) {
    setTextureRect(source.getTextureRect(), source.isTextureRectRotated(), source.getUntrimmedSize());
    _ninePatch = true;
    setCapInsets(source.storedInsetsRect());
}

void Scale9Sprite::copyTo(Scale9Sprite* copy) const {
    if (copy == nullptr) {
        log("Scale9Sprite::copyTo: no sprite to copy into");
        return;
    }
    if (copy == this) {
        return;
    }
    // The stored insets, not the drawn centre: that one lies in the trimmed
    // rect (the copy would shift it by the trim) and is the whole image
    // while drawing simple (the copy would lose the insets).
    copy->initWithSpriteFrame(getSpriteFrame(), storedInsetsRect());
    copy->setRenderingType(_renderingType);
    copy->setScale9Enabled(isScale9Enabled());
    // A simple sprite may stretch or not; the copy draws as this one does.
    copy->setStrechEnabled(isStrechEnabled());
    if (_ninePatch) {
        copy->takeNinePatchRegionOf(*this);
    }
    copy->_ninePatch = _ninePatch;
    // Through the setter: a copy that only took the value would draw with
    // the other state's program.
    copy->setState(_state);
    copy->setContentSize(getContentSize());
    copy->setPosition(getPosition());
    copy->setScaleX(getScaleX());
    copy->setScaleY(getScaleY());
    copy->setRotation(getRotation());
    copy->setRotationSkewX(getRotationSkewX());
    copy->setRotationSkewY(getRotationSkewY());
    copy->setColor(getColor());
    copy->setOpacity(getOpacity());
}

}  // namespace ui
}  // namespace lark
