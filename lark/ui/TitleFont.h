// The font of a widget's title label (button titles, tab headers, text
// widgets): a bitmap font, a TrueType file or a system font, chosen by the
// name given.
//
// A name that names an existing file is a bitmap font when it contains
// ".fnt" in any case, else a TrueType font; any other name is a system font
// name. A file that is not a font (a folder, another kind of file) leaves
// the label with a log line from the label and nothing drawn, never a
// crash.
#pragma once

#include <cstdint>
#include <string>

namespace lark {

class Label;

namespace ui {

enum class TitleFontKind : int32_t {
    SYSTEM = 0,
    TTF = 1,
    BMFONT = 2,
};

namespace title_font {

// Whether the name is an existing file.
bool isFontFile(const std::string& name);

// The label takes the TrueType file at the size (its other TrueType
// settings kept).
void applyTrueType(Label* label, const std::string& file, float size);

// The label takes the name at the size; returns the kind now in use.
// `previous` decides whether a system font must be redrawn.
TitleFontKind applyName(Label* label, const std::string& name, float size, TitleFontKind previous);

// The label takes the size for the kind; a bitmap font keeps its own size.
// True when the label's metrics may have changed.
bool applySize(Label* label, TitleFontKind kind, float size);

// The name the label uses for the kind.
std::string nameOf(const Label* label, TitleFontKind kind);

}  // namespace title_font
}  // namespace ui
}  // namespace lark
