/*
 * Makes LabelAtlas nodes for the director's statistics through one static factory object, which
 * install registers.
 */
#include "lark/text/LabelAtlasStatsFactory.h"

#include <new>

#include "lark/text/LabelAtlas.h"

namespace lark {

void LabelAtlasStatsFactory::install() {
    static LabelAtlasStatsFactory factory;
    DirectorStatsLabelFactory::install(&factory);
}

Node* LabelAtlasStatsFactory::createLabel(const std::string& text, Texture2D* texture, int32_t itemWidth,
                                          int32_t itemHeight, int32_t firstChar) {
    auto* label = new (std::nothrow) LabelAtlas();
    if (label == nullptr) {
        return nullptr;
    }
    // Cells are texture pixels whatever the screen's scale.
    label->setIgnoreContentScaleFactor(true);
    // The scale flag is set by now because this call already computes the texture coordinates.
    if (!label->initWithString(text, texture, itemWidth, itemHeight, firstChar)) {
        label->release();
        return nullptr;
    }
    // Returned without autorelease, so the reference from new passes to the caller.
    return label;
}

}  // namespace lark
