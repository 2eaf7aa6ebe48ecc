// Finds the file of an installed font by its name, through fontconfig.
//
// A name matches a font whose family, full name or PostScript name is the
// same, ignoring case; fontconfig's nearest substitute for an unknown name
// does not count. The system font is DejaVu Sans.
//
// Asking fontconfig costs more than drawing a short text, so the answers for
// the last kRememberedNames names (found or not; names longer than any font's
// are asked each time) are kept until forgetFoundFonts (the face cache's
// purge). Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lark {

class SystemFontLocator {
public:
    struct FontFile {
        std::string path;
        int faceIndex = 0;
    };

    static constexpr const char* kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    static constexpr size_t kRememberedNames = 32;
    static constexpr size_t kLongestRememberedName = 256;

    // False when no installed font carries the name.
    static bool findFont(const std::string& name, FontFile& out);
    static void forgetFoundFonts();
    // How many names were looked up in fontconfig since the process started.
    static uint64_t lookupCount();

    static FontFile systemFont() { return FontFile{kSystemFontPath, 0}; }
};

}  // namespace lark
