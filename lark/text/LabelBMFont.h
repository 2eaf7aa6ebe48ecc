// The older bitmap-font label: a node that owns one Label (a child) and
// forwards to it, copying the inner label's content size after each
// change. Opacity cascades to the inner label. Main thread only.
#pragma once

#include <string>

#include "lark/base/FontDefinition.h"
#include "lark/base/LabelProtocol.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Node.h"

namespace lark {

class Label;
class Sprite;

class LabelBMFont : public Node, public LabelProtocol, public BlendProtocol {
public:
    static LabelBMFont* create();
    // Null when the font file cannot be loaded.
    static LabelBMFont* create(const std::string& text, const std::string& fntFile, float width = 0,
                               TextHAlignment alignment = TextHAlignment::LEFT,
                               const Vec2& imageOffset = Vec2::ZERO);

    LabelBMFont();
    ~LabelBMFont() override;

    bool initWithString(const std::string& text, const std::string& fntFile, float width = 0,
                        TextHAlignment alignment = TextHAlignment::LEFT,
                        const Vec2& imageOffset = Vec2::ZERO);

    // --- node operations
    std::string getDescription() const override;
    const Size& getContentSize() const override;
    // The inner label's letter at that index, not a child with that tag.
    Node* getChildByTag(int32_t tag) const override;
    Rect getBoundingBox() const override;
    void setColor(const Color3B& color) override;
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;

    // --- own operations, in their fixed order
    void setString(const std::string& label) override;
    const std::string& getString() const override;
    virtual void setAlignment(TextHAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override;
    virtual Sprite* getLetter(int index);

    // --- without a virtual slot
    bool setFntFile(const std::string& fntFile, const Vec2& imageOffset = Vec2::ZERO);
    const std::string& getFntFile() const { return _fntFile; }
    Label* getInnerLabel() const { return _label; }

    LabelBMFont(const LabelBMFont&) = delete;
    LabelBMFont& operator=(const LabelBMFont&) = delete;

private:
    void copyInnerContentSize() const;

    std::string _fntFile;
    Label* _label;
};

}  // namespace lark
