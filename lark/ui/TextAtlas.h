// The character-map text widget: a label drawing its text from an image in
// which every character is a cell of fixed width and height, the first
// cell showing the start character. Kept as a protected child; the
// widget's content size follows the label, or the label is stretched over
// the custom size. The object factory creates it under "TextAtlas"
// (registerWidgetTypes). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {

class Label;

namespace ui {

class TextAtlas : public Widget {
public:
    // Autoreleased; null when initialisation fails.
    static TextAtlas* create();
    static TextAtlas* create(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                             int32_t itemHeight, const std::string& startCharMap);
    // For the object factory.
    static Ref* createInstance();

    TextAtlas();
    ~TextAtlas() override;

    // "TextAtlas".
    std::string getDescription() const override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    void handleSizeChanged() override;

    // The first byte of startCharMap is the code of the map's first cell
    // (read unsigned, 0 for an empty text).
    void setProperty(const std::string& text, const std::string& charMapFile, int32_t itemWidth,
                     int32_t itemHeight, const std::string& startCharMap);
    // The current text changes nothing.
    void setString(const std::string& text);
    const std::string& getString() const;
    int32_t getStringLength();
    ResourceInfo getRenderFile() const;
    Label* getLabelRenderer() const { return _labelAtlasRenderer; }

protected:
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    void refitToLabel();

    Label* _labelAtlasRenderer;
    std::string _stringValue;
    std::string _charMapFileName;
    int32_t _itemWidth;
    int32_t _itemHeight;
    std::string _startCharMap;
    bool _labelAtlasRendererAdaptDirty;
};

}  // namespace ui
}  // namespace lark
