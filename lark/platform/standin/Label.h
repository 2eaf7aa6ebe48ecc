// A platform label (stand-in): text, font, colour, frame, line settings and
// an alpha that can be animated over a duration on the main run loop's
// clock. The alpha is read from the clock when asked, so no timer is needed
// and a test that steps the clock sees every point of the fade.
#pragma once

#include <string>

#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/platform/standin/NativeFont.h"

namespace lark {
namespace standin {

class Label {
public:
    Label() = default;

    const std::string& getText() const { return _text; }
    void setText(const std::string& text) { _text = text; }
    const NativeFont& getFont() const { return _font; }
    void setFont(const NativeFont& font) { _font = font; }
    const Color4B& getTextColor() const { return _textColor; }
    void setTextColor(const Color4B& color) { _textColor = color; }
    bool hasClearBackground() const { return _clearBackground; }
    void setClearBackground(bool clear) { _clearBackground = clear; }
    // 0 means as many lines as the text needs.
    int getNumberOfLines() const { return _numberOfLines; }
    void setNumberOfLines(int lines) { _numberOfLines = lines; }
    bool wrapsWords() const { return _wrapsWords; }
    void setWrapsWords(bool wraps) { _wrapsWords = wraps; }
    const Rect& getFrame() const { return _frame; }
    void setFrame(const Rect& frame) { _frame = frame; }
    // Grows or shrinks the height to the lines the text takes at the
    // current width (an estimate: the stand-in has no text layout).
    void sizeToFit();

    // The alpha now, with any running animation applied.
    float getAlpha() const;
    // Stops any animation.
    void setAlpha(float alpha);
    // Animates from the current alpha to `alpha` over `seconds`.
    void animateAlpha(float alpha, double seconds);
    bool isAnimating() const;

    // Whether the label was last sent behind its siblings.
    bool isAtBack() const { return _atBack; }
    void setAtBack(bool atBack) { _atBack = atBack; }

private:
    std::string _text;
    NativeFont _font;
    Color4B _textColor = Color4B(0, 0, 0, 255);
    bool _clearBackground = false;
    int _numberOfLines = 1;
    bool _wrapsWords = false;
    Rect _frame;
    bool _atBack = false;
    float _fromAlpha = 1.0f;
    float _toAlpha = 1.0f;
    double _animationStart = 0.0;
    double _animationSeconds = 0.0;
};

}  // namespace standin
}  // namespace lark
