#include "lark/text/LabelLetter.h"

#include "lark/renderer/TextureAtlas.h"

namespace lark {

LabelLetter* LabelLetter::create() {
    return createAutoreleased<LabelLetter>();
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        return nullptr;
    }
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
        const Mat4& toParent = getNodeToParentTransform();
        const float* m = toParent.m;
        const float x1 = getOffsetPosition().x;
        const float y1 = getOffsetPosition().y;
        const float x2 = x1 + getTextureRect().size.width;
        const float y2 = y1 + getTextureRect().size.height;
        const float z = getPositionZ();
        auto place = [m, z](V3F_C4B_T2F& vertex, float x, float y) {
            vertex.vertices = Vec3(m[12] + x * m[0] + y * m[4], m[13] + x * m[1] + y * m[5], z);
        };
        place(quad.bl, x1, y1);
        place(quad.br, x2, y1);
        place(quad.tl, x1, y2);
        place(quad.tr, x2, y2);
        TextureAtlas* atlas = getTextureAtlas();
        if (atlas != nullptr && getAtlasIndex() >= 0 && getAtlasIndex() < atlas->getTotalQuads()) {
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
