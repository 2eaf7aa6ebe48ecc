// lark::ui::RichText: turning elements into renderers, rows and positions.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/StringUtils.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"
#include "lark/ui/RichText.h"

namespace lark {
namespace ui {

namespace {

// Sizes beyond this make glyph bitmaps of absurd size; runs are drawn at
// most this large.
constexpr float kRichTextMaxFontSize = 1024.0f;

bool isRichTextBreakCharacter(char32_t ch) {
    return !((ch >= U'a' && ch <= U'z') || (ch >= U'A' && ch <= U'Z') || (ch >= U'0' && ch <= U'9'));
}

bool isRichTextAsciiSpace(char32_t ch) {
    return ch == U' ' || ch == U'\t' || ch == U'\n' || ch == U'\v' || ch == U'\f' || ch == U'\r';
}

// The largest j in [0, count) for which fits(j) holds, or -1; fits is
// assumed to hold for a prefix of the range (wider text never fits where
// narrower did not). Starts near guess and gallops, so a long text costs a
// handful of measurements per row instead of one per candidate.
template <typename Fits>
int largestFittingIndex(int count, int guess, Fits fits) {
    if (count <= 0) {
        return -1;
    }
    guess = std::min(std::max(guess, 0), count - 1);
    int low;   // fits, or -1
    int high;  // does not fit, or count
    if (fits(guess)) {
        low = guess;
        int step = 1;
        high = count;
        while (low + step < count) {
            if (!fits(low + step)) {
                high = low + step;
                break;
            }
            low += step;
            step *= 2;
        }
    } else {
        high = guess;
        int step = 1;
        low = -1;
        while (high - step >= 0) {
            if (fits(high - step)) {
                low = high - step;
                break;
            }
            high -= step;
            step *= 2;
        }
    }
    while (high - low > 1) {
        const int middle = low + (high - low) / 2;
        if (fits(middle)) {
            low = middle;
        } else {
            high = middle;
        }
    }
    return low;
}

// The shortest prefix that is expected not to fit when about `guess`
// characters do: one character more (by characters), or the text before the
// first break character after the guess (by words); the whole rest when
// there is no such break.
size_t firstCutAfterGuess(const std::u32string& characters, size_t start, size_t length, int wrapMode,
                          float guess) {
    const size_t fitting = static_cast<size_t>(std::min(guess, static_cast<float>(length)));
    if (wrapMode != 0) {
        return fitting + 1;
    }
    for (size_t i = fitting + 1; i < length; ++i) {
        if (isRichTextBreakCharacter(characters[start + i])) {
            return i;
        }
    }
    return length;
}

// Byte offset of every character of valid UTF-8 text, and its byte length
// last, so that any run of characters is cut from the text without
// converting it back.
std::vector<size_t> utf8CharacterOffsets(const std::string& text, size_t characters) {
    std::vector<size_t> offsets;
    offsets.reserve(characters + 1);
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0u) != 0x80u) {
            offsets.push_back(i);
        }
    }
    offsets.push_back(text.size());
    return offsets;
}

}  // namespace

struct RichText::TextRun {
    std::string text;
    Color3B color;
    uint8_t opacity = 255;
    std::string fontName;
    float fontSize = 0.0f;
    uint32_t flags = 0;
    std::string url;
    Color3B outlineColor;
    int outlineSize = -1;
    Color3B shadowColor;
    Size shadowOffset;
    int shadowBlurRadius = 0;
    Color3B glowColor;
    // Looked up once per run: every label of the run is made the same way.
    bool fontIsFile = false;

    explicit TextRun(const RichElementText* element)
        : text(element->getText()),
          color(element->getColor()),
          opacity(element->getOpacity()),
          fontName(element->getFontName()),
          fontSize(element->getFontSize()),
          flags(element->getFlags()),
          url(element->getUrl()),
          outlineColor(element->getOutlineColor()),
          outlineSize(element->getOutlineSize()),
          shadowColor(element->getShadowColor()),
          shadowOffset(element->getShadowOffset()),
          shadowBlurRadius(element->getShadowBlurRadius()),
          glowColor(element->getGlowColor()) {
        if (!(fontSize <= kRichTextMaxFontSize)) {
            fontSize = kRichTextMaxFontSize;
        }
        fontIsFile = FileUtils::getInstance()->isFileExist(fontName);
    }
};

// --- formatting

void RichText::formatText() {
    if (!_formatTextDirty) {
        return;
    }
    removeAllProtectedChildren();
    _rows.clear();
    startNewRow();
    if (_ignoreSize) {
        for (RichElement* element : _richElements) {
            buildRendererUnwrapped(element);
        }
        placeRowsUnwrapped();
    } else {
        for (RichElement* element : _richElements) {
            switch (element->getType()) {
                case RichElement::Type::TEXT:
                    layoutTextElement(static_cast<RichElementText*>(element));
                    break;
                case RichElement::Type::IMAGE:
                    layoutImageRun(static_cast<RichElementImage*>(element));
                    break;
                case RichElement::Type::CUSTOM: {
                    Node* node = static_cast<RichElementCustomNode*>(element)->getCustomNode();
                    if (node != nullptr && node->getParent() == nullptr && node != this) {
                        layoutNodeRun(node);
                    } else {
                        log("RichText::formatText: a custom node that is null or already has a parent is "
                            "skipped");
                    }
                    break;
                }
                case RichElement::Type::NEWLINE:
                    breakRow();
                    break;
            }
        }
        placeRowsWrapped();
    }
    _formatTextDirty = false;
}

float RichText::rowWidth() const {
    return _customSize.width > 0.0f ? _customSize.width : 0.0f;
}

void RichText::startNewRow() {
    _leftSpaceWidth = rowWidth();
    _rows.push_back(std::make_unique<Vector<Node*>>());
}

void RichText::appendToRow(Node* renderer) {
    _rows.back()->pushBack(renderer);
}

void RichText::noteLineEnded() {
    _usedWidth = std::max(_usedWidth, _contentSize.width - _leftSpaceWidth);
}

void RichText::breakRow() {
    noteLineEnded();
    startNewRow();
}

// A line feed in a run's text breaks the row as a new-line element does:
// the text after it starts the next row at the left edge. Left in one label,
// it would draw there too, but the row would go on after the label's whole
// width, so the next element would start indented by the line before it.
void RichText::layoutTextElement(const RichElementText* element) {
    TextRun run(element);
    const std::string text = std::move(run.text);
    size_t begin = 0;
    for (;;) {
        const size_t end = text.find('\n', begin);
        run.text.assign(text, begin, end == std::string::npos ? std::string::npos : end - begin);
        if (_ignoreSize) {
            appendUnwrappedTextLabel(run);
        } else {
            layoutTextRun(run);
        }
        if (end == std::string::npos) {
            return;
        }
        breakRow();
        begin = end + 1;
    }
}

void RichText::appendUnwrappedTextLabel(const TextRun& run) {
    if (Label* label = makeTextLabel(run.text, run)) {
        styleTextLabel(label, run, run.flags);
        label->setColor(run.color);
        label->setOpacity(run.opacity);
        appendToRow(label);
    }
}

void RichText::buildRendererUnwrapped(RichElement* element) {
    Node* renderer = nullptr;
    switch (element->getType()) {
        case RichElement::Type::TEXT:
            layoutTextElement(static_cast<RichElementText*>(element));
            return;
        case RichElement::Type::IMAGE:
            renderer = makeImageRenderer(static_cast<RichElementImage*>(element), false);
            break;
        case RichElement::Type::CUSTOM: {
            Node* node = static_cast<RichElementCustomNode*>(element)->getCustomNode();
            if (node != nullptr && node->getParent() == nullptr && node != this) {
                renderer = node;
            } else {
                log("RichText::formatText: a custom node that is null or already has a parent is skipped");
            }
            break;
        }
        case RichElement::Type::NEWLINE:
            breakRow();
            return;
    }
    if (renderer != nullptr) {
        renderer->setColor(element->getColor());
        renderer->setOpacity(element->getOpacity());
        appendToRow(renderer);
    }
}

// --- text runs

Label* RichText::makeTextLabel(const std::string& text, const TextRun& run) const {
    if (run.fontIsFile) {
        // Made as createWithTTF makes it, less its check that the font file
        // exists: the run found the file when it was read, and a long run
        // makes a label per row.
        Label* label = Label::create();
        if (label != nullptr && label->setTTFConfig(TTFConfig(run.fontName, run.fontSize))) {
            label->setDimensions(0.0f, 0.0f);
            label->setString(text);
        }
        return label;
    }
    return Label::createWithSystemFont(text, run.fontName, run.fontSize, Size::ZERO, TextHAlignment::LEFT,
                                       TextVAlignment::TOP);
}

void RichText::styleTextLabel(Label* label, const TextRun& run, uint32_t flags) {
    if ((flags & RichElementText::ITALICS_FLAG) != 0) label->enableItalics();
    if ((flags & RichElementText::BOLD_FLAG) != 0) label->enableBold();
    if ((flags & RichElementText::UNDERLINE_FLAG) != 0) label->enableUnderline();
    if ((flags & RichElementText::STRIKETHROUGH_FLAG) != 0) label->enableStrikethrough();
    if ((flags & RichElementText::URL_FLAG) != 0) {
        label->addComponent(
            RichTextLinkListener::create(label, run.url, [this](const std::string& url) { openUrl(url); }));
    }
    if ((flags & RichElementText::OUTLINE_FLAG) != 0) {
        label->enableOutline(Color4B(run.outlineColor.r, run.outlineColor.g, run.outlineColor.b, 255),
                             run.outlineSize);
    }
    if ((flags & RichElementText::SHADOW_FLAG) != 0) {
        label->enableShadow(Color4B(run.shadowColor.r, run.shadowColor.g, run.shadowColor.b, 255),
                            run.shadowOffset, run.shadowBlurRadius);
    }
    if ((flags & RichElementText::GLOW_FLAG) != 0) {
        label->enableGlow(Color4B(run.glowColor.r, run.glowColor.g, run.glowColor.b, 255));
    }
}

// Measures prefixes of one run with one label styled like the run (bold,
// italics and effects change widths), so splitting a long run costs no new
// labels.
class RichText::RunMeasurer {
public:
    RunMeasurer(RichText* owner, const TextRun& run, size_t characterCount)
        : _owner(owner), _run(run), _offsets(utf8CharacterOffsets(run.text, characterCount)) {}
    ~RunMeasurer() {
        if (_label != nullptr) {
            _label->release();
        }
    }
    RunMeasurer(const RunMeasurer&) = delete;
    RunMeasurer& operator=(const RunMeasurer&) = delete;

    // Width of `length` characters from `start`; negative when no label
    // can be made for them.
    float width(size_t start, size_t length) {
        _text.assign(_run.text, _offsets[start], _offsets[start + length] - _offsets[start]);
        const std::string& text = _text;
        if (_label == nullptr) {
            _label = _owner->makeTextLabel(text, _run);
            if (_label == nullptr) {
                return -1.0f;
            }
            _label->retain();
            styleWithoutLink();
        } else {
            _label->setString(text);
        }
        _start = start;
        _length = length;
        const float measured = _label->measureContentSize().width;
        if (length > 0 && measured > 0.0f) {
            _advance = measured / static_cast<float>(length);
        }
        return measured;
    }

    // The label when it shows exactly these characters (it is then given
    // away), else null.
    Label* takeLabel(size_t start, size_t length) {
        if (_label == nullptr || start != _start || length != _length) {
            return nullptr;
        }
        Label* label = _label;
        _label = nullptr;
        label->autorelease();
        return label;
    }

    // A label styled like the run (its link aside) showing these
    // characters, given away; null when none can be made. The one just
    // measured serves when it shows them.
    Label* labelFor(size_t start, size_t length) {
        if (_label == nullptr || start != _start || length != _length) {
            if (width(start, length) < 0.0f) {
                return nullptr;
            }
        }
        return takeLabel(start, length);
    }

    // Average width of one character seen so far (0 before any).
    float advance() const { return _advance; }

private:
    void styleWithoutLink() { _owner->styleTextLabel(_label, _run, _run.flags & ~RichElementText::URL_FLAG); }

    RichText* _owner;
    const TextRun& _run;
    const std::vector<size_t> _offsets;
    // The text of the last probe, its buffer kept from probe to probe.
    std::string _text;
    Label* _label = nullptr;
    size_t _start = 0;
    size_t _length = 0;
    float _advance = 0.0f;
};

// Appends the label of these characters to the row, with the run's link,
// colour and opacity; a label that cannot be made is skipped.
Label* RichText::placeRunLabel(RunMeasurer& measurer, size_t start, size_t length, const TextRun& run) {
    Label* label = measurer.labelFor(start, length);
    if (label == nullptr) {
        return nullptr;
    }
    if ((run.flags & RichElementText::URL_FLAG) != 0) {
        label->addComponent(
            RichTextLinkListener::create(label, run.url, [this](const std::string& url) { openUrl(url); }));
    }
    label->setColor(run.color);
    label->setOpacity(run.opacity);
    appendToRow(label);
    return label;
}

// Rows are laid out in a loop (a long run in a narrow box makes many rows).
// Every pass places at least one character, drops one, or starts a row
// after which the next pass is at the start of its row and takes at least
// one character, so every run ends.
void RichText::layoutTextRun(const TextRun& run) {
    std::u32string characters;
    if (!StringUtils::UTF8ToUTF32(run.text, characters)) {
        log("RichText::formatText: a text run that is not valid UTF-8 is skipped");
        return;
    }
    const WrapMode wrapMode = getWrapMode();
    RunMeasurer measurer(this, run, characters.size());
    size_t start = 0;
    bool firstPass = true;
    for (;;) {
        const size_t restLength = characters.size() - start;
        const float available = _leftSpaceWidth;
        // Measure the rest, or only as much of it as proves it too wide.
        size_t probe = restLength;
        if (!firstPass && measurer.advance() > 0.0f) {
            probe = std::min(restLength, firstCutAfterGuess(characters, start, restLength, wrapMode,
                                                            std::max(available, 0.0f) / measurer.advance()));
        } else if (firstPass && run.fontSize > 0.0f) {
            // No advance seen yet. Characters are seldom narrower than a
            // quarter of the font size, so this many likely overflow the
            // row: a long run is not laid out whole only to learn that (the
            // probe doubles below while it fits).
            const float bound = std::max(available, 0.0f) * 4.0f / run.fontSize + 8.0f;
            if (bound < static_cast<float>(restLength)) {
                probe = static_cast<size_t>(bound);
            }
        }
        firstPass = false;
        float probeWidth = measurer.width(start, probe);
        while (probeWidth >= 0.0f && probeWidth <= available && probe < restLength) {
            probe = std::min(restLength, probe * 2 + 8);
            probeWidth = measurer.width(start, probe);
        }
        if (probeWidth < 0.0f) {
            log("RichText::formatText: no label for a text run in the font '%s'",
                printableName(run.fontName).c_str());
            return;
        }
        if (probe == restLength && probeWidth <= available) {
            if (Label* label = placeRunLabel(measurer, start, restLength, run)) {
                _leftSpaceWidth -= label->getContentSize().width;
            }
            return;
        }

        _lineWrapped = true;
        _usedWidth = _contentSize.width;
        const bool atRowStart = rowWidth() == available;
        size_t keep =
            wrapMode == WRAP_PER_WORD
                ? wordSplitLength(measurer, characters, start, restLength, probe, available, atRowStart)
                : characterSplitLength(measurer, start, restLength, probe, available);
        const bool dropNext = keep < restLength && isRichTextAsciiSpace(characters[start + keep]);
        if (keep == 0 && !dropNext && atRowStart) {
            // Nothing fits even an empty row: the row takes one character.
            keep = 1;
        }
        if (keep > 0) {
            placeRunLabel(measurer, start, keep, run);
        }
        start += keep + (keep < restLength && isRichTextAsciiSpace(characters[start + keep]) ? 1 : 0);
        startNewRow();
    }
}

size_t RichText::wordSplitLength(RunMeasurer& measurer, const std::u32string& characters, size_t start,
                                 size_t length, size_t tooWide, float available, bool atRowStart) {
    // Candidate cuts: before every break character but the last character.
    // The first `tooWide` characters do not fit, so no later cut can: only
    // the first cut at or after it is kept, as the fallback for a row that
    // nothing fits.
    std::vector<size_t> cuts;
    bool anyBreak = false;
    for (size_t i = 0; i < length; ++i) {
        if (isRichTextBreakCharacter(characters[start + i])) {
            anyBreak = true;
            if (i + 1 < length) {
                cuts.push_back(i);
            }
            if (i >= tooWide) {
                break;
            }
        }
    }
    if (!anyBreak) {
        return atRowStart ? length : 0;
    }
    const float advance = measurer.advance();
    const size_t guessedCharacters =
        advance > 0.0f ? static_cast<size_t>(std::max(available, 0.0f) / advance) : length;
    const int guess =
        static_cast<int>(std::upper_bound(cuts.begin(), cuts.end(), guessedCharacters) - cuts.begin()) - 1;
    const int found = largestFittingIndex(static_cast<int>(cuts.size()), guess, [&](int index) {
        const size_t cut = cuts[static_cast<size_t>(index)];
        if (cut >= tooWide) {
            return false;
        }
        const float width = measurer.width(start, cut);
        return width >= 0.0f && width <= available;
    });
    if (found >= 0) {
        return cuts[static_cast<size_t>(found)];
    }
    if (!atRowStart) {
        return 0;
    }
    // A first word wider than the row is placed whole.
    return cuts.empty() ? length - 1 : cuts.front();
}

size_t RichText::characterSplitLength(RunMeasurer& measurer, size_t start, size_t length, size_t tooWide,
                                      float available) {
    if (length < 2) {
        return 0;
    }
    const float advance = measurer.advance();
    const int guess = advance > 0.0f ? static_cast<int>(std::max(available, 0.0f) / advance) : 1;
    // Index j stands for j + 1 characters; the whole rest does not fit.
    const int found = largestFittingIndex(static_cast<int>(length) - 1, guess - 1, [&](int index) {
        const size_t count = static_cast<size_t>(index) + 1;
        if (count >= tooWide) {
            return false;
        }
        const float width = measurer.width(start, count);
        return width >= 0.0f && width <= available;
    });
    return static_cast<size_t>(found + 1);
}

// --- images and nodes

Node* RichText::makeImageRenderer(const RichElementImage* image, bool scaleAlways) {
    Sprite* sprite = Sprite::create(image->getFilePath());
    if (sprite == nullptr) {
        return nullptr;
    }
    const bool sized = image->getWidth() != -1 || image->getHeight() != -1;
    if (sized || scaleAlways) {
        const Size natural = sprite->getContentSize();
        if (image->getWidth() != -1 && natural.width > 0.0f) {
            sprite->setScaleX(static_cast<float>(image->getWidth()) / natural.width);
        }
        if (image->getHeight() != -1 && natural.height > 0.0f) {
            sprite->setScaleY(static_cast<float>(image->getHeight()) / natural.height);
        }
        sprite->setContentSize(
            Size(natural.width * sprite->getScaleX(), natural.height * sprite->getScaleY()));
    }
    if (sized || scaleAlways) {
        sprite->addComponent(RichTextLinkListener::create(sprite, image->getUrl(),
                                                          [this](const std::string& url) { openUrl(url); }));
    }
    return sprite;
}

void RichText::layoutImageRun(const RichElementImage* image) {
    Node* sprite = makeImageRenderer(image, true);
    if (sprite != nullptr) {
        layoutNodeRun(sprite);
    }
}

void RichText::layoutNodeRun(Node* node) {
    const float width = node->getContentSize().width;
    _leftSpaceWidth -= width;
    if (_leftSpaceWidth < 0.0f) {
        _lineWrapped = true;
        _usedWidth = _contentSize.width;
        startNewRow();
        appendToRow(node);
        _leftSpaceWidth -= width;
    } else {
        appendToRow(node);
    }
}

// --- rows

void RichText::placeRowsUnwrapped() {
    float y = 0.0f;
    float totalWidth = 0.0f;
    for (auto& row : _rows) {
        float x = 0.0f;
        float rowHeight = 0.0f;
        for (Node* renderer : *row) {
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(Vec2(x, y));
            addProtectedChild(renderer, 1);
            const Size size = renderer->getContentSize();
            x += size.width;
            totalWidth += size.width;
            rowHeight = std::max(rowHeight, size.height);
        }
        y -= rowHeight + static_cast<float>(_zrLineHeight);
    }
    _rows.clear();
    ProtectedNode::setContentSize(Size(totalWidth, -y));
}

// Rows are bottom-aligned; the extra line height and the vertical space
// open a gap above each row, and both count in the widget's height so the
// lowest row ends at 0.
void RichText::placeRowsWrapped() {
    float verticalSpace = 0.0f;
    auto found = _defaults.find(KEY_VERTICAL_SPACE);
    if (found != _defaults.end()) {
        verticalSpace = found->second.asFloat();
    }
    std::vector<float> heights;
    heights.reserve(_rows.size());
    float total = 0.0f;
    for (auto& row : _rows) {
        float rowHeight = 0.0f;
        for (Node* renderer : *row) {
            rowHeight = std::max(rowHeight, renderer->getContentSize().height);
        }
        rowHeight += static_cast<float>(_zrLineHeight);
        heights.push_back(rowHeight);
        total += rowHeight + verticalSpace;
    }
    float y = total;
    for (size_t i = 0; i < _rows.size(); ++i) {
        y -= heights[i] + verticalSpace;
        float x = 0.0f;
        for (Node* renderer : *_rows[i]) {
            renderer->setAnchorPoint(Vec2::ZERO);
            renderer->setPosition(Vec2(x, y));
            addProtectedChild(renderer, 1);
            x += renderer->getContentSize().width;
        }
    }
    _rows.clear();
    Widget::setContentSize(Size(rowWidth(), total));
}

}  // namespace ui
}  // namespace lark
