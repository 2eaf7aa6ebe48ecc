// Rich-text markup from other players: RichText::createWithXML (the markup
// reader and its style stack), then the rows formatted at a fixed width.
// Byte 0 picks the wrap mode (bit 0), the width (bits 1-3: 0 to 350 points)
// and whether the default face is a font file (bit 4) or a system font; the
// rest is the markup. Formatting must end, and every renderer must lie
// within the width unless it stands alone at the start of its row (a word
// or picture wider than any row), at or above the bottom of the widget.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/gl/HeadlessGLContext.h"
#include "lark/ui/RichText.h"

namespace lark {
namespace fuzz {

namespace {

// Labels draw from glyph atlases, which are textures.
bool richTextFuzzContextReady() {
    static std::unique_ptr<HeadlessGLContext> context = HeadlessGLContext::create(16, 16);
    return context != nullptr && context->makeCurrent();
}

void checkRichTextRows(ui::RichText* rich, float width) {
    const float height = rich->getContentSize().height;
    fuzzCheck(std::isfinite(height) && height >= 0.0f, "RichTextMarkup", "the height is finite");
    for (Node* renderer : rich->getRenderers()) {
        const Vec2& position = renderer->getPosition();
        const float right = position.x + renderer->getContentSize().width;
        fuzzCheck(position.x == 0.0f || right <= width + 0.01f, "RichTextMarkup",
                  "a renderer after the start of its row fits the width");
        fuzzCheck(position.y >= -0.01f, "RichTextMarkup", "no row reaches below the widget");
    }
}

}  // namespace

void fuzzRichTextMarkup(const uint8_t* data, size_t size) {
    if (!richTextFuzzContextReady()) {
        return;
    }
    FuzzInput input(data, size);
    const uint8_t mode = input.byte();
    const Bytes bytes = input.rest();
    const std::string markup(bytes.begin(), bytes.end());

    ValueMap defaults;
    defaults[ui::RichText::KEY_WRAP_MODE] = Value(static_cast<int32_t>(mode & 1));
    defaults[ui::RichText::KEY_FONT_FACE] =
        Value((mode & 16) != 0 ? "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf" : "Verdana");
    const float width = static_cast<float>((mode >> 1) & 7) * 50.0f;

    if (ui::RichText* rich = ui::RichText::createWithXML(markup, defaults)) {
        rich->ignoreContentAdaptWithSize(false);
        rich->setContentSize(Size(width, 10.0f));
        rich->formatText();
        checkRichTextRows(rich, width);
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

}  // namespace fuzz
}  // namespace lark
