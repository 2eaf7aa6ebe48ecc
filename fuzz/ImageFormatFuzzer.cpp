// ImageFormatDetector: the kind of any bytes under any signature. Input: a
// signature length byte, the signature, then the data.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/ImageFormatDetector.h"

namespace lark {
namespace fuzz {

void fuzzImageFormat(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    // The signature is 0 to 23 bytes long: a first byte of 30 asks for 6. A short input gives
    // fewer, and then no data is left.
    const std::string signature = input.takeText(input.byte() % 24);
    const Bytes bytes = input.rest();
    // With no data left, n is 0 and p may be null, so the detector and each test must accept that
    // pair.
    const unsigned char* p = bytes.data();
    const size_t n = bytes.size();
    const Image::Format kind = ImageFormatDetector::detect(p, n, signature);
    // The kind found is the first test, in order, that holds.
    using D = ImageFormatDetector;
    // The initialiser runs each test even after one holds, so the later recognisers also see data
    // that an earlier one claims.
    const bool tests[] = {D::isProtected(p, n, signature),
                          D::isPng(p, n),
                          D::isJpg(p, n),
                          D::isTiff(p, n),
                          D::isWebp(p, n),
                          D::isPvr(p, n),
                          D::isEtc(p, n),
                          D::isS3tc(p, n),
                          D::isAtitc(p, n)};
    // Paired with tests by index, so both lists must change together and keep the detector's
    // order. If tests[1] and tests[3] both hold, PNG is expected, not TIFF.
    const Image::Format kinds[] = {Image::Format::PROTECTED, Image::Format::PNG,  Image::Format::JPG,
                                   Image::Format::TIFF,      Image::Format::WEBP, Image::Format::PVR,
                                   Image::Format::ETC,       Image::Format::S3TC, Image::Format::ATITC};
    Image::Format expected = Image::Format::UNKNOWN;
    for (size_t i = 0; i < sizeof(tests) / sizeof(tests[0]); ++i) {
        if (tests[i]) {
            expected = kinds[i];
            break;
        }
    }
    fuzzCheck(kind == expected, "ImageFormat", "the kind is the first test that holds");
    // An implication: other kinds pass at once. Data exactly as long as the signature must not be
    // PROTECTED either.
    fuzzCheck(kind != Image::Format::PROTECTED || (!signature.empty() && n > signature.size()), "ImageFormat",
              "only data longer than a non-empty signature is protected");
}

}  // namespace fuzz
}  // namespace lark
