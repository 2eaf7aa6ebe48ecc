/*
 * Keeps the element list and settings of a rich text widget, and converts colours to and from
 * their "#" text. Changing the list, the wrap mode or the ignore-size setting raises
 * _formatTextDirty instead of laying anything out on the spot. The wrap mode, spacing, font and
 * anchor settings live in one map, _defaults: the constructor seeds it, the setters and
 * setDefaults write it, and the getters read it with a fallback for a missing key. Anchor effect
 * colours passed as Color3B are stored there as text and parsed again on reading. Links go out
 * through openUrl.
 */
#include "lark/ui/RichText.h"

#include <cstdio>
#include <new>

#include "lark/base/Log.h"
#include "lark/platform/standin/AppServices.h"

namespace lark {
namespace ui {

// The # operator turns the member's name into its text, so renaming a key also changes the string
// looked up in the map, and a map filled with the old literal text no longer matches.
#define LARK_RICH_TEXT_KEY(name) const std::string RichText::name = #name
LARK_RICH_TEXT_KEY(KEY_VERTICAL_SPACE);
LARK_RICH_TEXT_KEY(KEY_WRAP_MODE);
LARK_RICH_TEXT_KEY(KEY_FONT_COLOR_STRING);
LARK_RICH_TEXT_KEY(KEY_FONT_SIZE);
LARK_RICH_TEXT_KEY(KEY_FONT_SMALL);
LARK_RICH_TEXT_KEY(KEY_FONT_BIG);
LARK_RICH_TEXT_KEY(KEY_FONT_FACE);
LARK_RICH_TEXT_KEY(KEY_TEXT_BOLD);
LARK_RICH_TEXT_KEY(KEY_TEXT_ITALIC);
LARK_RICH_TEXT_KEY(KEY_TEXT_LINE);
LARK_RICH_TEXT_KEY(VALUE_TEXT_LINE_NONE);
LARK_RICH_TEXT_KEY(VALUE_TEXT_LINE_DEL);
LARK_RICH_TEXT_KEY(VALUE_TEXT_LINE_UNDER);
LARK_RICH_TEXT_KEY(KEY_TEXT_STYLE);
LARK_RICH_TEXT_KEY(VALUE_TEXT_STYLE_NONE);
LARK_RICH_TEXT_KEY(VALUE_TEXT_STYLE_OUTLINE);
LARK_RICH_TEXT_KEY(VALUE_TEXT_STYLE_SHADOW);
LARK_RICH_TEXT_KEY(VALUE_TEXT_STYLE_GLOW);
LARK_RICH_TEXT_KEY(KEY_TEXT_OUTLINE_COLOR);
LARK_RICH_TEXT_KEY(KEY_TEXT_OUTLINE_SIZE);
LARK_RICH_TEXT_KEY(KEY_TEXT_SHADOW_COLOR);
LARK_RICH_TEXT_KEY(KEY_TEXT_SHADOW_OFFSET_WIDTH);
LARK_RICH_TEXT_KEY(KEY_TEXT_SHADOW_OFFSET_HEIGHT);
LARK_RICH_TEXT_KEY(KEY_TEXT_SHADOW_BLUR_RADIUS);
LARK_RICH_TEXT_KEY(KEY_TEXT_GLOW_COLOR);
LARK_RICH_TEXT_KEY(KEY_URL);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_FONT_COLOR_STRING);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_BOLD);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_ITALIC);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_LINE);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_STYLE);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_COLOR);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
LARK_RICH_TEXT_KEY(KEY_ANCHOR_TEXT_GLOW_COLOR);
#undef LARK_RICH_TEXT_KEY

namespace {

// The value under key when it holds a string, else fallback.
std::string richTextDefaultString(const ValueMap& defaults, const std::string& key,
                                  const std::string& fallback) {
    auto found = defaults.find(key);
    return found != defaults.end() ? found->second.asString() : fallback;
}

// A missing key counts as no match, so the is...Enabled getters built on this answer false for it.
bool richTextDefaultIs(const ValueMap& defaults, const std::string& key, const std::string& expected) {
    auto found = defaults.find(key);
    return found != defaults.end() && found->second.asString() == expected;
}

// Letters count on from 10 in either case: 'c' and 'C' both give 2 + 10 = 12.
int richTextHexDigit(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return 0;
}

}  // namespace

// Null when the allocation or init fails. The returned object is autoreleased, so a caller that
// wants to keep it must retain it or hand it to an owner.
RichText* RichText::create() {
    auto* richText = new (std::nothrow) RichText();
    if (richText == nullptr) {
        return nullptr;
    }
    if (!richText->init()) {
        // Plain delete is right here because the object has not been autoreleased yet; after that
        // call the pool would release it a second time.
        delete richText;
        return nullptr;
    }
    richText->autorelease();
    return richText;
}

RichText* RichText::createWithXML(const std::string& xml, const ValueMap& defaults,
                                  const OpenUrlHandler& handleOpenUrl) {
    auto* richText = new (std::nothrow) RichText();
    if (richText == nullptr) {
        return nullptr;
    }
    if (!richText->initWithXML(xml, defaults, handleOpenUrl)) {
        delete richText;
        return nullptr;
    }
    richText->autorelease();
    return richText;
}

// Seeds the settings so that their getters have a value from the start. The outline, shadow and
// glow details are not seeded: until they are set, their getters return the fallbacks written in
// them.
RichText::RichText() {
    _defaults[KEY_VERTICAL_SPACE] = Value(0.0f);
    _defaults[KEY_WRAP_MODE] = Value(static_cast<int32_t>(WRAP_PER_WORD));
    _defaults[KEY_FONT_COLOR_STRING] = Value("#ffffff");
    _defaults[KEY_FONT_SIZE] = Value(12.0f);
    _defaults[KEY_FONT_FACE] = Value("Verdana");
    _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value("#0000FF");
    _defaults[KEY_ANCHOR_TEXT_BOLD] = Value(false);
    _defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(false);
    _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
    _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
}

RichText::~RichText() = default;

// --- content

void RichText::pushBackElement(RichElement* element) {
    if (element == nullptr) {
        log("RichText::pushBackElement: null element refused");
        return;
    }
    _richElements.pushBack(element);
    _formatTextDirty = true;
}

void RichText::insertElement(RichElement* element, int index) {
    // An index equal to the size is allowed and appends. With 3 elements, 0 to 3 can be inserted
    // at, while removeElement accepts only 0 to 2. The sign is tested before the cast, which would
    // turn a negative index into a huge one.
    if (element == nullptr || index < 0 || static_cast<size_t>(index) > _richElements.size()) {
        log("RichText::insertElement: %s refused",
            element == nullptr ? "null element" : "index out of range");
        return;
    }
    _richElements.insert(static_cast<size_t>(index), element);
    _formatTextDirty = true;
}

void RichText::removeElement(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _richElements.size()) {
        log("RichText::removeElement: index %d out of range (%zu elements)", index, _richElements.size());
        return;
    }
    _richElements.erase(static_cast<size_t>(index));
    _formatTextDirty = true;
}

// Unlike removal by index, this logs nothing and marks the text for formatting without asking
// whether the list held the element.
void RichText::removeElement(RichElement* element) {
    _richElements.eraseObject(element);
    _formatTextDirty = true;
}

// --- layout settings

void RichText::setWrapMode(WrapMode mode) {
    // Setting the mode already in force changes nothing, which avoids a needless formatting.
    if (getWrapMode() != mode) {
        _defaults[KEY_WRAP_MODE] = Value(static_cast<int32_t>(mode));
        _formatTextDirty = true;
    }
}

RichText::WrapMode RichText::getWrapMode() const {
    auto found = _defaults.find(KEY_WRAP_MODE);
    // Any stored number other than 0 reads as WRAP_PER_CHAR; 0 or a missing key reads as
    // WRAP_PER_WORD. So a map passed to setDefaults cannot produce a mode outside the enum.
    return found != _defaults.end() && found->second.asInt() != 0 ? WRAP_PER_CHAR : WRAP_PER_WORD;
}

void RichText::setVerticalSpace(float space) {
    _defaults[KEY_VERTICAL_SPACE] = Value(space);
}

// Once a line has wrapped, the text takes the full content width. Otherwise it is the larger of
// the used width and the content width less the space left over: with content 300, left space 200
// and used width 120, the result is max(120, 100) = 120.
float RichText::getCustomWidth() const {
    if (_lineWrapped) {
        return _contentSize.width;
    }
    return std::max(_usedWidth, _contentSize.width - _leftSpaceWidth);
}

void RichText::ignoreContentAdaptWithSize(bool ignore) {
    if (_ignoreSize != ignore) {
        // The flag goes up before the base call, so any formatting run from inside that call
        // already finds the text dirty.
        _formatTextDirty = true;
        Widget::ignoreContentAdaptWithSize(ignore);
    }
}

void RichText::adaptRenderers() {
    formatText();
}

// --- defaults

void RichText::setFontColor(const std::string& color) {
    _defaults[KEY_FONT_COLOR_STRING] = Value(color);
}
std::string RichText::getFontColor() {
    return richTextDefaultString(_defaults, KEY_FONT_COLOR_STRING, "");
}
// Parsed from the stored text on each call, so a string that color3BWithString cannot size up
// shows as white here while getFontColor still returns it unchanged.
Color3B RichText::getFontColor3B() {
    return color3BWithString(getFontColor());
}
void RichText::setFontSize(float size) {
    _defaults[KEY_FONT_SIZE] = Value(size);
}
float RichText::getFontSize() {
    auto found = _defaults.find(KEY_FONT_SIZE);
    return found != _defaults.end() ? found->second.asFloat() : 12.0f;
}
void RichText::setFontFace(const std::string& face) {
    _defaults[KEY_FONT_FACE] = Value(face);
}
std::string RichText::getFontFace() {
    return richTextDefaultString(_defaults, KEY_FONT_FACE, "");
}
void RichText::setAnchorFontColor(const std::string& color) {
    _defaults[KEY_ANCHOR_FONT_COLOR_STRING] = Value(color);
}
std::string RichText::getAnchorFontColor() {
    return richTextDefaultString(_defaults, KEY_ANCHOR_FONT_COLOR_STRING, "");
}
Color3B RichText::getAnchorFontColor3B() {
    return color3BWithString(getAnchorFontColor());
}
void RichText::setAnchorTextBold(bool enable) {
    _defaults[KEY_ANCHOR_TEXT_BOLD] = Value(enable);
}
bool RichText::isAnchorTextBoldEnabled() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_BOLD);
    return found != _defaults.end() && found->second.asBool();
}
void RichText::setAnchorTextItalic(bool enable) {
    _defaults[KEY_ANCHOR_TEXT_ITALIC] = Value(enable);
}
bool RichText::isAnchorTextItalicEnabled() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_ITALIC);
    return found != _defaults.end() && found->second.asBool();
}

// Turning one line off leaves the other line in place.
void RichText::setAnchorTextDel(bool enable) {
    // Strike-through and underline share one entry, so an anchor has at most one of them. Enabling
    // this one replaces an underline; disabling it while the underline is on changes nothing.
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_DEL);
    } else if (isAnchorTextDelEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
    }
}
bool RichText::isAnchorTextDelEnabled() {
    return richTextDefaultIs(_defaults, KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_DEL);
}
void RichText::setAnchorTextUnderline(bool enable) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_UNDER);
    } else if (isAnchorTextUnderlineEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_LINE] = Value(VALUE_TEXT_LINE_NONE);
    }
}
bool RichText::isAnchorTextUnderlineEnabled() {
    return richTextDefaultIs(_defaults, KEY_ANCHOR_TEXT_LINE, VALUE_TEXT_LINE_UNDER);
}

// Outline, shadow and glow share the style entry, so enabling one replaces another, and disabling
// clears the entry only if the outline is the current style. Colour and size are stored in both
// cases: setAnchorTextOutline(false) also writes the default white and -1.
void RichText::setAnchorTextOutline(bool enable, const Color3B& outlineColor, int outlineSize) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_OUTLINE);
    } else if (isAnchorTextOutlineEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
    }
    _defaults[KEY_ANCHOR_TEXT_OUTLINE_COLOR] = Value(stringWithColor3B(outlineColor));
    _defaults[KEY_ANCHOR_TEXT_OUTLINE_SIZE] = Value(static_cast<int32_t>(outlineSize));
}
bool RichText::isAnchorTextOutlineEnabled() {
    return richTextDefaultIs(_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_OUTLINE);
}
// Black is returned only while no colour has been stored, which is not the default the setter
// stores.
Color3B RichText::getAnchorTextOutlineColor3B() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_OUTLINE_COLOR);
    return found != _defaults.end() ? color3BWithString(found->second.asString()) : Color3B(0, 0, 0);
}
int RichText::getAnchorTextOutlineSize() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_OUTLINE_SIZE);
    return found != _defaults.end() ? found->second.asInt() : -1;
}

// Follows the outline's pattern with the shared style entry. The offset is split into two float
// entries, one for each axis, which getAnchorTextShadowOffset joins again.
void RichText::setAnchorTextShadow(bool enable, const Color3B& shadowColor, const Size& offset,
                                   int blurRadius) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_SHADOW);
    } else if (isAnchorTextShadowEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
    }
    _defaults[KEY_ANCHOR_TEXT_SHADOW_COLOR] = Value(stringWithColor3B(shadowColor));
    _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH] = Value(offset.width);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT] = Value(offset.height);
    _defaults[KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS] = Value(static_cast<int32_t>(blurRadius));
}
bool RichText::isAnchorTextShadowEnabled() {
    return richTextDefaultIs(_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_SHADOW);
}
Color3B RichText::getAnchorTextShadowColor3B() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_COLOR);
    return found != _defaults.end() ? color3BWithString(found->second.asString()) : Color3B(0, 0, 0);
}
Size RichText::getAnchorTextShadowOffset() {
    auto width = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH);
    auto height = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT);
    // Each axis falls back by itself: if setDefaults supplied only a width of 5, the offset is (5,
    // -2).
    return Size(width != _defaults.end() ? width->second.asFloat() : 2.0f,
                height != _defaults.end() ? height->second.asFloat() : -2.0f);
}
int RichText::getAnchorTextShadowBlurRadius() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS);
    return found != _defaults.end() ? found->second.asInt() : 0;
}

// Same rule for the shared style entry as the outline and shadow; the colour is stored even when
// the glow is being disabled.
void RichText::setAnchorTextGlow(bool enable, const Color3B& glowColor) {
    if (enable) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_GLOW);
    } else if (isAnchorTextGlowEnabled()) {
        _defaults[KEY_ANCHOR_TEXT_STYLE] = Value(VALUE_TEXT_STYLE_NONE);
    }
    _defaults[KEY_ANCHOR_TEXT_GLOW_COLOR] = Value(stringWithColor3B(glowColor));
}
bool RichText::isAnchorTextGlowEnabled() {
    return richTextDefaultIs(_defaults, KEY_ANCHOR_TEXT_STYLE, VALUE_TEXT_STYLE_GLOW);
}
Color3B RichText::getAnchorTextGlowColor3B() {
    auto found = _defaults.find(KEY_ANCHOR_TEXT_GLOW_COLOR);
    return found != _defaults.end() ? color3BWithString(found->second.asString()) : Color3B(0, 0, 0);
}

// Merges rather than replaces: a listed key found in the given map overwrites the stored value,
// one not found keeps it, and keys outside the table, such as KEY_URL or KEY_TEXT_BOLD, are
// ignored. A new setting has to be added to the table to be accepted here.
void RichText::setDefaults(const ValueMap& defaults) {
    enum class Kind { FLOAT, INT, STRING, BOOL };
    // Built once, on the first call. It holds pointers to the static key strings, which avoids
    // copying them, and pairs each with the kind its getter expects.
    static const std::vector<std::pair<const std::string*, Kind>> kCopied = {
        {&KEY_VERTICAL_SPACE, Kind::FLOAT},
        {&KEY_WRAP_MODE, Kind::INT},
        {&KEY_FONT_COLOR_STRING, Kind::STRING},
        {&KEY_FONT_SIZE, Kind::FLOAT},
        {&KEY_FONT_FACE, Kind::STRING},
        {&KEY_ANCHOR_FONT_COLOR_STRING, Kind::STRING},
        {&KEY_ANCHOR_TEXT_BOLD, Kind::BOOL},
        {&KEY_ANCHOR_TEXT_ITALIC, Kind::BOOL},
        {&KEY_ANCHOR_TEXT_LINE, Kind::STRING},
        {&KEY_ANCHOR_TEXT_STYLE, Kind::STRING},
        {&KEY_ANCHOR_TEXT_OUTLINE_COLOR, Kind::STRING},
        {&KEY_ANCHOR_TEXT_OUTLINE_SIZE, Kind::INT},
        {&KEY_ANCHOR_TEXT_SHADOW_COLOR, Kind::STRING},
        {&KEY_ANCHOR_TEXT_SHADOW_OFFSET_WIDTH, Kind::FLOAT},
        {&KEY_ANCHOR_TEXT_SHADOW_OFFSET_HEIGHT, Kind::FLOAT},
        {&KEY_ANCHOR_TEXT_SHADOW_BLUR_RADIUS, Kind::INT},
        {&KEY_ANCHOR_TEXT_GLOW_COLOR, Kind::STRING},
    };
    for (const auto& entry : kCopied) {
        auto found = defaults.find(*entry.first);
        if (found == defaults.end()) {
            continue;
        }
        const Value& value = found->second;
        // The value is converted to the listed kind before it is stored, so an entry has the same
        // kind whether it came from this map or from its own setter.
        switch (entry.second) {
            case Kind::FLOAT:
                _defaults[*entry.first] = Value(value.asFloat());
                break;
            case Kind::INT:
                _defaults[*entry.first] = Value(value.asInt());
                break;
            case Kind::STRING:
                _defaults[*entry.first] = Value(value.asString());
                break;
            case Kind::BOOL:
                _defaults[*entry.first] = Value(value.asBool());
                break;
        }
    }
}

// --- colours and links

Color3B RichText::color3BWithString(const std::string& color) {
    // Reads two digits as one byte. For "#ff8000", pair(1) is 15 * 16 + 15 = 255, pair(3) is 8 *
    // 16 + 0 = 128 and pair(5) is 0. It does no bounds check: the length switch below keeps at + 1
    // inside the string.
    auto pair = [&color](size_t at) {
        return static_cast<uint8_t>(richTextHexDigit(color[at]) * 16 + richTextHexDigit(color[at + 1]));
    };
    // Multiplying by 17 doubles the digit, as 17 is 16 + 1: in "#f80" the 8 becomes 136, the same
    // as "88".
    auto single = [&color](size_t at) { return static_cast<uint8_t>(richTextHexDigit(color[at]) * 17); };
    switch (color.size()) {
        // Length 9 shares the code of length 7, so the last two digits are not read. The first
        // character is not checked either; only the length decides the format.
        case 9:
        case 7:
            return Color3B(pair(1), pair(3), pair(5));
        case 4:
            return Color3B(single(1), single(2), single(3));
        default:
            return Color3B(255, 255, 255);
    }
}

std::string RichText::stringWithColor3B(const Color3B& color) {
    // Room for "#", six digits and the ending zero. Each part is padded to two digits, so (255,
    // 128, 0) gives "#ff8000", a 7-character string that color3BWithString reads back to the same
    // colour.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", color.r, color.g, color.b);
    return text;
}

std::string RichText::stringWithColor4B(const Color4B& color) {
    // Two digits more than the three-part form: 1 + 8 characters and the ending zero. Reading the
    // result back with color3BWithString loses the alpha.
    char text[10];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x%02x", color.r, color.g, color.b, color.a);
    return text;
}

// The link is handed over as data only: to the handler, or to the
// platform's URL opener, never to anything that runs it.
void RichText::openUrl(const std::string& url) {
    // A set handler takes over completely: the platform is not asked as well, so a handler that
    // ignores a link leaves it unopened. An empty handler tests false and falls through to the
    // platform.
    if (_handleOpenUrl) {
        _handleOpenUrl(url);
        return;
    }
    standin::AppServices::getInstance()->openURL(url);
}

}  // namespace ui
}  // namespace lark
