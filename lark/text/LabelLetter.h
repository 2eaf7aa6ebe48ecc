// The sprite a label hands out for one of its letters (Label::getLetter).
//
// It draws nothing itself: its quad lives in the label's batch node for
// the letter's atlas page, and moving, scaling, colouring or hiding the
// letter rewrites that quad. Hiding keeps the node visible and makes the
// quad transparent. Main thread only.
#pragma once

#include "lark/scene/Sprite.h"

namespace lark {

class LabelLetter : public Sprite {
public:
    // An empty letter (a letter without an image: a space).
    static LabelLetter* create();
    // Null when the texture is null.
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect);

    void setVisible(bool visible) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void updateTransform() override;
    void updateColor() override;

    bool isLetterVisible() const { return _letterVisible; }

private:
    bool _letterVisible = true;
};

}  // namespace lark
