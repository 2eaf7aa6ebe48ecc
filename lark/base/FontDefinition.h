// The description of a text drawn with a system font: which font, how big,
// in what box, with which fill and outline.
//
// Read by the device's text rendering and by textures made from text.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"

namespace lark {

enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };

enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

struct FontDefinition {
    std::string _fontName;
    int32_t _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    // 0 in either direction: the text decides.
    Size _dimensions;
    Color3B _fontFillColor = Color3B(255, 255, 255);
    uint8_t _fontAlpha = 255;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
    bool _strokeEnabled = false;
    Color3B _strokeColor;
    uint8_t _strokeAlpha = 255;
    float _strokeSize = 0.0f;
    bool _enableWrap = true;
    // lark::Label::Overflow: 0 none, 1 clamp, 2 shrink, 3 resize height.
    int32_t _overflow = 0;
};

}  // namespace lark
