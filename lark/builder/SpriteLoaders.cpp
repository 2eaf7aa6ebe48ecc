// Sprites and nine-slice sprites.
#include "lark/builder/ConcreteLoaders.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/Scale9Sprite.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(SpriteLoader)
LKB_DEFINE_LOADER_CREATE(Scale9SpriteLoader)

lark::Node* SpriteLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    // The sprite starts without a frame; applySpriteFrame() supplies one when the displayFrame
    // property arrives.
    return lark::Sprite::create();
}

void SpriteLoader::applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                                    lark::SpriteFrame* value, LKBReader* reader) {
    if (isNamed(name, "displayFrame")) {
        // A null frame is skipped and the sprite keeps what it shows. The name was recognised, so
        // the property is not offered to NodeLoader either.
        if (value != nullptr) {
            static_cast<lark::Sprite*>(node)->setSpriteFrame(value);
        }
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

// The pair carries two switches as floats: first is the horizontal flip, second the vertical one.
// Anything other than zero means on, so (1, 0) mirrors the sprite left to right only. Both flags
// are written each time, so (0, 0) clears earlier flips.
void SpriteLoader::applyFlipPair(lark::Node* node, lark::Node* parent, const std::string& name,
                                 const LKBFloatPair& value, LKBReader* reader) {
    if (isNamed(name, "flip")) {
        auto* sprite = static_cast<lark::Sprite*>(node);
        sprite->setFlippedX(value.first != 0.0f);
        sprite->setFlippedY(value.second != 0.0f);
    } else {
        NodeLoader::applyFlipPair(node, parent, name, value, reader);
    }
}

void SpriteLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                              const lark::Color3B& value, LKBReader* reader) {
    if (isNamed(name, "color")) {
        // setColor() is called on the node itself, so no cast to Sprite is needed; setOpacity()
        // below works the same way.
        node->setColor(value);
    } else {
        NodeLoader::applyColor(node, parent, name, value, reader);
    }
}

void SpriteLoader::applyByte(lark::Node* node, lark::Node* parent, const std::string& name, uint8_t value,
                             LKBReader* reader) {
    if (isNamed(name, "opacity")) {
        node->setOpacity(value);
    } else {
        NodeLoader::applyByte(node, parent, name, value, reader);
    }
}

void SpriteLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                  const lark::BlendFunc& value, LKBReader* reader) {
    if (isNamed(name, "blendFunc")) {
        // Blending needs the Sprite type, so the node must be one that makeNode() of this loader,
        // or of a loader deriving from it, created.
        static_cast<lark::Sprite*>(node)->setBlendFunc(value);
    } else {
        NodeLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

lark::Node* Scale9SpriteLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    lark::ui::Scale9Sprite* sprite = lark::ui::Scale9Sprite::create();
    if (sprite != nullptr) {
        // Puts the anchor at the lower left corner in place of the one create() leaves. The null
        // check protects this call only; a failed create() is still returned as null.
        sprite->setAnchorPoint(lark::Vec2::ZERO);
    }
    return sprite;
}

void Scale9SpriteLoader::applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                                          lark::SpriteFrame* value, LKBReader* reader) {
    // The frame property is called spriteFrame here but displayFrame in SpriteLoader, so the two
    // methods cannot share one name test.
    if (isNamed(name, "spriteFrame")) {
        if (value != nullptr) {
            static_cast<lark::ui::Scale9Sprite*>(node)->setSpriteFrame(value);
        }
    } else {
        NodeLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::applySize(lark::Node* node, lark::Node* parent, const std::string& name,
                                   const lark::Size& value, LKBReader* reader) {
    // This key has one r fewer than the setter. It is compared with the incoming name, so
    // respelling it would send "preferedSize" to NodeLoader and leave the sprite's preferred size
    // unset.
    if (isNamed(name, "preferedSize")) {
        static_cast<lark::ui::Scale9Sprite*>(node)->setPreferredSize(value);
    } else if (!isNamed(name, "contentSize")) {
        // contentSize is dropped on purpose: it neither reaches the sprite nor NodeLoader, so the
        // size set through preferedSize is not overwritten by it.
        NodeLoader::applySize(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::applyFloat(lark::Node* node, lark::Node* parent, const std::string& name,
                                    float value, LKBReader* reader) {
    // The cast is made before the name is known, but its result is used only in the four inset
    // branches; NodeLoader gets the original node. Each inset is set by itself, so the document
    // may give them in any order or leave some out.
    auto* sprite = static_cast<lark::ui::Scale9Sprite*>(node);
    if (isNamed(name, "insetLeft")) {
        sprite->setInsetLeft(value);
    } else if (isNamed(name, "insetTop")) {
        sprite->setInsetTop(value);
    } else if (isNamed(name, "insetRight")) {
        sprite->setInsetRight(value);
    } else if (isNamed(name, "insetBottom")) {
        sprite->setInsetBottom(value);
    } else {
        NodeLoader::applyFloat(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                                    const lark::Color3B& value, LKBReader* reader) {
    if (isNamed(name, "color")) {
        node->setColor(value);
    } else {
        NodeLoader::applyColor(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::applyByte(lark::Node* node, lark::Node* parent, const std::string& name,
                                   uint8_t value, LKBReader* reader) {
    if (isNamed(name, "opacity")) {
        node->setOpacity(value);
    } else {
        NodeLoader::applyByte(node, parent, name, value, reader);
    }
}

void Scale9SpriteLoader::applyBlendFunc(lark::Node* node, lark::Node* parent, const std::string& name,
                                        const lark::BlendFunc& value, LKBReader* reader) {
    // The nine-slice sprite keeps its own blending.
    if (!isNamed(name, "blendFunc")) {
        // Names other than blendFunc still go to NodeLoader; blendFunc ends here without an
        // effect.
        NodeLoader::applyBlendFunc(node, parent, name, value, reader);
    }
}

}  // namespace larkbuilder
