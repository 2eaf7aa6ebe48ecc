// The bitmap-font text widget: a label drawing a ".fnt" font, kept as a
// protected child; the widget's content size follows the label, or the
// label is stretched over the custom size. A font file that does not load
// leaves the label empty with the label's log line. The object factory
// creates it under "TextBMFont" (registerWidgetTypes). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {

class Label;

namespace ui {

class TextBMFont : public Widget {
public:
    // Autoreleased; null when initialisation fails.
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& fontFile);
    // For the object factory.
    static Ref* createInstance();

    TextBMFont();
    ~TextBMFont() override;

    // "TextBMFont".
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    void handleSizeChanged() override;

    // An empty name changes nothing.
    void setFntFile(const std::string& fileName);
    // The current text changes nothing.
    void setString(const std::string& text);
    const std::string& getString() const { return _stringValue; }
    int32_t getStringLength();
    // A new empty label; font and text are not applied again.
    void resetRender();
    ResourceInfo getRenderFile() const;
    Label* getLabelRenderer() const { return _labelBMFontRenderer; }

protected:
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    void refitToLabel();

    Label* _labelBMFontRenderer;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty;
};

}  // namespace ui
}  // namespace lark
