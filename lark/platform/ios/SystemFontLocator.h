// Finds the file of an installed font by its name, through fontconfig.
//
// A name matches a font whose family, full name or PostScript name is the
// same, ignoring case; fontconfig's nearest substitute for an unknown name
// does not count. The system font is DejaVu Sans.
#pragma once

#include <string>

namespace lark {

class SystemFontLocator {
public:
    struct FontFile {
        std::string path;
        int faceIndex = 0;
    };

    static constexpr const char* kSystemFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

    // False when no installed font carries the name.
    static bool findFont(const std::string& name, FontFile& out);

    static FontFile systemFont() { return FontFile{kSystemFontPath, 0}; }
};

}  // namespace lark
