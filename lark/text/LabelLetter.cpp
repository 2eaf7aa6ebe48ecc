/*
 * Rewrites one quad of a shared texture atlas so that a letter's changes show when the label draws
 * its page. The two paths split the quad: updateTransform renews the corners and keeps the
 * colours, updateColor renews the colours and keeps the corners. Both go by the letter's atlas
 * index and leave the atlas alone when the index is outside it.
 */
#include "lark/text/LabelLetter.h"

#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/SpriteGeometry.h"

namespace lark {

LabelLetter* LabelLetter::create() {
    return createAutoreleased<LabelLetter>();
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        return nullptr;
    }
    // The cast picks the initWithTexture overload that takes a texture, a rectangle and a flag; a
    // bare member name would be ambiguous.
    return createAutoreleased<LabelLetter>(
        static_cast<bool (Sprite::*)(Texture2D*, const Rect&, bool)>(&Sprite::initWithTexture), texture, rect,
        false);
}

void LabelLetter::setVisible(bool visible) {
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {
    // The label draws the quad with the rest of its page.
}

void LabelLetter::updateTransform() {
    if (isDirty()) {
        V3F_C4B_T2F_Quad quad = getQuad();
        sprite_geometry::setTransformedCorners(&quad, getNodeToParentTransform(), getOffsetPosition(),
                                               getTextureRect().size, getPositionZ());
        TextureAtlas* atlas = getTextureAtlas();
        if (atlas != nullptr && getAtlasIndex() >= 0 && getAtlasIndex() < atlas->getTotalQuads()) {
            // The atlas holds the colours last written by updateColor, so copying them back keeps
            // a hidden letter transparent when it moves.
            quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors =
                atlas->getQuads()[getAtlasIndex()].bl.colors;
            atlas->updateQuad(&quad, getAtlasIndex());
        }
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor() {
    TextureAtlas* atlas = getTextureAtlas();
    if (atlas == nullptr || getAtlasIndex() < 0 || getAtlasIndex() >= atlas->getTotalQuads()) {
        return;
    }
    Color4B color(getDisplayedColor(), _letterVisible ? getDisplayedOpacity() : 0);
    // Premultiplied colour: a red of 200 at opacity 128 becomes 200 * 128 / 255 = 100.
    if (isOpacityModifyRGB()) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    V3F_C4B_T2F_Quad quad = atlas->getQuads()[getAtlasIndex()];
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = color;
    atlas->updateQuad(&quad, getAtlasIndex());
}

}  // namespace lark
