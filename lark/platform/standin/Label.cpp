/*
 * Estimates a label's height from its character count and works out its alpha from the main run
 * loop's clock on each read. A fade is only a start time, a length and two end values; nothing is
 * updated between reads.
 */
#include "lark/platform/standin/Label.h"

#include <algorithm>
#include <cmath>

#include "lark/platform/standin/RunLoop.h"

namespace lark {
namespace standin {

void Label::sizeToFit() {
    const float lineHeight = _font.size > 0.0f ? _font.size * 1.2f : 0.0f;
    int lines = _text.empty() ? 0 : 1;
    if (_wrapsWords && _frame.size.width > 0.0f && _font.size > 0.0f) {
        // Half the font size per character: a rough average advance.
        const float textWidth = static_cast<float>(_text.size()) * _font.size * 0.5f;
        // For example, 30 bytes at size 20 take 300 points, so a width of 100 gives 3 lines of 24
        // points each.
        lines = std::max(lines, static_cast<int>(std::ceil(textWidth / _frame.size.width)));
    }
    if (_numberOfLines > 0) {
        lines = std::min(lines, _numberOfLines);
    }
    _frame.size.height = static_cast<float>(lines) * lineHeight;
}

float Label::getAlpha() const {
    if (_animationSeconds <= 0.0) {
        return _toAlpha;
    }
    const double progress = (RunLoop::getMain()->now() - _animationStart) / _animationSeconds;
    if (!(progress < 1.0)) {
        return _toAlpha;
    }
    if (progress <= 0.0) {
        return _fromAlpha;
    }
    return _fromAlpha + (_toAlpha - _fromAlpha) * static_cast<float>(progress);
}

void Label::setAlpha(float alpha) {
    _fromAlpha = alpha;
    _toAlpha = alpha;
    _animationSeconds = 0.0;
}

void Label::animateAlpha(float alpha, double seconds) {
    // Read before the fields below change, so a fade begun during another continues from the alpha
    // reached so far.
    _fromAlpha = getAlpha();
    _toAlpha = alpha;
    _animationStart = RunLoop::getMain()->now();
    _animationSeconds = seconds > 0.0 ? seconds : 0.0;
}

bool Label::isAnimating() const {
    return _animationSeconds > 0.0 && RunLoop::getMain()->now() - _animationStart < _animationSeconds;
}

}  // namespace standin
}  // namespace lark
