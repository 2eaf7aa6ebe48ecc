// The TGA parser (loadTGAFromBuffer) and the image loader over it.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzChecks.h"
#include "lark/platform/ImagePixels.h"
#include "lark/platform/TGAParser.h"
#include "lark/platform/TgaImageLoader.h"

namespace lark {
namespace fuzz {

// Parses the raw input, checks and reads the record that comes back, frees it whatever its status,
// then decodes the same bytes afresh through the image loader.
void fuzzTgaParser(const uint8_t* data, size_t size) {
    TGAImage* parsed = loadTGAFromBuffer(data, size);
    fuzzCheck(parsed != nullptr, "TgaParser", "bytes always give a record");
    if (parsed->status == TGA_OK) {
        // An image with no area may lack a pixel pointer. Otherwise 10 by 10 at 24 bits is read
        // below as 10 * 10 * 3 = 300 bytes.
        fuzzCheck(parsed->imageData != nullptr || size_t(parsed->width) * parsed->height == 0, "TgaParser",
                  "a parsed image has pixels");
        touch(parsed->imageData, size_t(parsed->width) * parsed->height * (parsed->pixelDepth / 8));
        fuzzCheck(parsed->topDown == 0, "TgaParser", "rows are bottom row first after loading");
    }
    tgaFree(parsed);

    ImagePixels pixels;
    if (TgaImageLoader::decode(data, size, pixels)) {
        touchDecoded(pixels, "TgaParser");
    }
}

}  // namespace fuzz
}  // namespace lark
