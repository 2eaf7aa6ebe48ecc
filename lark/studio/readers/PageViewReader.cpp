/*
 * Applies page view properties from JSON, binary data and flat tables by handing them to
 * LayoutReader unchanged. Its own work is turning an editor's XML element into a page view table
 * and creating a page view from such a table. The node creation path ends in the same
 * applyFlatOptions that fills an existing node.
 */
#include "lark/studio/readers/PageViewReader.h"

#include "lark/studio/readers/PanelFlatOptions.h"
#include "lark/ui/PageView.h"

namespace larkstudio {

LARK_STUDIO_READER_INSTANCE(PageViewReader)

void PageViewReader::applyJsonProperties(lark::ui::Widget* widget, const rapidjson::Value& options) {
    LayoutReader::applyJsonProperties(widget, options);
}

void PageViewReader::applyBinaryProperties(lark::ui::Widget* widget, const BinaryDataDocument* document,
                                           const BinaryDataNode* options) {
    LayoutReader::applyBinaryProperties(widget, document, options);
}

uint32_t PageViewReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                  FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // The common options and the panel's resource are written to the builder before the table that
    // holds their offsets, because FlatBuffers does not allow a nested object to be built while a
    // table is open.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    const panel_options::PanelXml panel = panel_options::readPanelXml(element, builder, base);
    return flat::CreatePageViewOptionTable(*builder, panel.baseOptions, panel.resource, panel.clipping,
                                           &panel.solid, &panel.start, &panel.end, panel.colorType,
                                           panel.backgroundOpacity, &panel.vector, &panel.insets,
                                           &panel.nineSliceSize, panel.nineSlice)
        .o;
}

// The page view table is laid out as the panel's, field for field.
void PageViewReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) {
    LayoutReader::applyFlatOptions(node, options);
}

// A failed create is returned as null, with the table left unread.
lark::Node* PageViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    lark::ui::PageView* pageView = lark::ui::PageView::create();
    if (pageView != nullptr) {
        applyFlatOptions(pageView, options);
    }
    return pageView;
}

}  // namespace larkstudio
