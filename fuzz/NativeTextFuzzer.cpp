// The native widgets' text and URL helpers: lenient UTF-8 to UTF-16 and
// back (what setText and the edit box's dispatches convert), the maximum
// length cut, URL schemes and file URLs. Input: a mode byte, then the
// payload (UTF-8 bytes, or UTF-16 units in pairs of bytes with bit 0 of
// the mode set); with bit 1 a cut length byte comes first.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/standin/FileURL.h"
#include "lark/platform/standin/NativeText.h"
#include "lark/platform/standin/WebView.h"

namespace lark {
namespace fuzz {

void fuzzNativeText(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t mode = input.byte();
    const std::size_t cut = (mode & 2) != 0 ? input.byte() : 0;
    const Bytes payload = input.take(input.remaining());

    std::u16string units;
    const std::string bytes(payload.begin(), payload.end());
    if ((mode & 1) != 0) {
        for (std::size_t i = 0; i + 1 < payload.size(); i += 2) {
            units.push_back(static_cast<char16_t>(payload[i] | (payload[i + 1] << 8)));
        }
    } else {
        units = standin::utf16FromUTF8Lenient(bytes);
    }
    const std::string utf8 = standin::utf8FromUTF16Lenient(units);
    std::u16string strict;
    fuzzCheck(utf8.empty() || StringUtils::UTF8ToUTF16(utf8, strict), "NativeText",
              "output is well-formed UTF-8");
    fuzzCheck(standin::utf8FromUTF16Lenient(standin::utf16FromUTF8Lenient(utf8)) == utf8, "NativeText",
              "well-formed text converts back unchanged");

    const std::size_t kept = standin::utf16CutLength(units, cut);
    fuzzCheck(kept <= units.size() && kept <= (cut < units.size() ? cut : units.size()), "NativeText",
              "a cut keeps at most the maximum");
    fuzzCheck(kept == 0 || kept == units.size() || !standin::isHighSurrogate(units[kept - 1]) ||
                  !standin::isLowSurrogate(units[kept]),
              "NativeText", "a cut never splits a pair");

    const std::string scheme = standin::WebView::schemeOf(bytes);
    fuzzCheck(scheme.size() < bytes.size() || scheme.empty(), "NativeText",
              "a scheme is followed by its colon");
    if (!bytes.empty() && bytes[0] == '/' && bytes.find('\0') == std::string::npos) {
        std::string path;
        fuzzCheck(standin::filePathOfURL(standin::fileURLOfPath(bytes), path) && path == bytes, "NativeText",
                  "a path comes back from its file URL");
    }
    std::string anyPath;
    if (standin::filePathOfURL(bytes, anyPath)) {
        fuzzCheck(!anyPath.empty() && anyPath[0] == '/' && anyPath.find('\0') == std::string::npos,
                  "NativeText", "file URLs give absolute paths without NUL");
    }
}

}  // namespace fuzz
}  // namespace lark
