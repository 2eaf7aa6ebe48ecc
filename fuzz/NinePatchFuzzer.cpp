// NinePatchImageParser::parseCapInset over an RGBA image and a frame from
// the input. Input: width and height bytes (1 to 64 pixels), a flags byte
// (bit 0 rotated, bit 1 raw float frame), the frame (four 16-bit signed
// pixel values, or with bit 1 four raw floats), a content scale byte, then
// the pixels (padded with zeros).
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/NinePatchImageParser.h"

namespace lark {
namespace fuzz {
namespace {

float frameValue(FuzzInput& input, bool raw) {
    if (!raw) return float(int16_t(input.u16()));
    const uint32_t bits = input.u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Puts back the director's content scale factor after the call.
class ContentScale {
public:
    explicit ContentScale(float scale) : _previous(Director::getInstance()->getContentScaleFactor()) {
        Director::getInstance()->setContentScaleFactor(scale);
    }
    ~ContentScale() { Director::getInstance()->setContentScaleFactor(_previous); }
    ContentScale(const ContentScale&) = delete;
    ContentScale& operator=(const ContentScale&) = delete;

private:
    float _previous;
};

}  // namespace

void fuzzNinePatch(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int width = 1 + input.byte() % 64;
    const int height = 1 + input.byte() % 64;
    const uint8_t flags = input.byte();
    const bool rotated = (flags & 1) != 0;
    const bool raw = (flags & 2) != 0;
    const float x = frameValue(input, raw);
    const float y = frameValue(input, raw);
    const float w = frameValue(input, raw);
    const float h = frameValue(input, raw);
    const float scale = 1.0f + float(input.byte() % 4);
    Bytes pixels = input.take(size_t(width) * height * 4);
    pixels.resize(size_t(width) * height * 4, 0);

    auto* image = new Image();
    fuzzCheck(image->initWithRawData(pixels.data(), ssize_t(pixels.size()), width, height, 8), "NinePatch",
              "raw pixels make an image");
    {
        ContentScale contentScale(scale);
        NinePatchImageParser parser(image, Rect(x, y, w, h), rotated);
        const Rect insets = parser.parseCapInset();
        fuzzCheck(std::isfinite(insets.origin.x) && std::isfinite(insets.origin.y) &&
                      std::isfinite(insets.size.width) && std::isfinite(insets.size.height),
                  "NinePatch", "insets are finite");
    }
    image->release();
}

}  // namespace fuzz
}  // namespace lark
