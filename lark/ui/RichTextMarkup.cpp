/*
 * Turns a markup string into rich-text elements in one pass over parser events. The rich text's
 * entry wraps the string in a font element and runs the parser with the visitor as its delegate.
 * On a start event, a tag table supplies style texts or an element; the visitor converts the texts
 * into a style entry and pushes it on a stack. Text events read that stack to build a run. Start
 * and end events must pair up, because a second stack remembers for each open element whether an
 * entry has to be popped.
 */
#include "lark/ui/RichTextMarkup.h"

#include <array>
#include <cstring>
#include <functional>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "lark/base/Utils.h"
#include "lark/base/Value.h"
#include "lark/ui/RichText.h"

namespace lark {
namespace ui {

namespace {

// The style keys a tag's start can yield, in the order a style entry reads
// them.
enum MarkupStyleKey {
    kMarkupFontSize,
    kMarkupFontSmall,
    kMarkupFontBig,
    kMarkupFontColor,
    kMarkupFontFace,
    kMarkupBold,
    kMarkupItalic,
    kMarkupLine,
    kMarkupUrl,
    kMarkupTextStyle,
    kMarkupOutlineColor,
    kMarkupOutlineSize,
    kMarkupShadowColor,
    kMarkupShadowOffsetWidth,
    kMarkupShadowOffsetHeight,
    kMarkupShadowBlurRadius,
    kMarkupGlowColor,
    // Must stay last: its value sizes the style array that the keys above index.
    kMarkupStyleKeyCount
};

// An element's attributes as the parser hands them over: name and value
// texts in turn, up to a null name.
class MarkupAttributes {
public:
    explicit MarkupAttributes(const char** list) : _list(list) {}

    // The value of the last attribute of that name (a later one replaces an
    // earlier one, as in a map), or null.
    const char* find(const char* name) const {
        const char* value = nullptr;
        // A null list counts as no attributes, and the walk stops at a null name or null value, so
        // stepping by two does not run past the terminator.
        for (const char** attribute = _list;
             attribute != nullptr && attribute[0] != nullptr && attribute[1] != nullptr; attribute += 2) {
            if (std::strcmp(attribute[0], name) == 0) value = attribute[1];
        }
        return value;
    }

private:
    const char** _list;
};

// What a tag's start yields: the texts of its style keys (null for a key it
// does not set; they point into the attributes or at constant texts and
// live as long as the start event) and an element to append, or none.
struct MarkupTagResult {
    // The braces set the entries to null, which hasStyle and the readers in startElement take as
    // "not set".
    std::array<const char*, kMarkupStyleKeyCount> style{};
    RichElement* element = nullptr;

    // Only null means absent. An attribute with an empty text still counts, so a font tag whose
    // face is empty pushes an entry; currentFace then skips its empty face and uses the enclosing
    // one.
    bool hasStyle() const {
        for (const char* value : style) {
            if (value != nullptr) return true;
        }
        return false;
    }
};

using MarkupTagHandler = std::function<MarkupTagResult(const MarkupAttributes& attributes)>;

struct MarkupTag {
    // When false, startElement pushes no style entry for the tag, whatever style texts its handler
    // returns.
    bool carriesStyle;
    MarkupTagHandler handler;
};

// A tag that sets fixed style values and copies some attributes into style
// keys.
MarkupTagHandler markupStyleOnly(std::vector<std::pair<MarkupStyleKey, const char*>> fixed,
                                 std::vector<std::pair<const char*, MarkupStyleKey>> copied = {}) {
    // The two lists are copied into the handler, which lives on in the static table after this
    // call. The texts in them are only pointers, so fixed values and attribute names must last as
    // long as the table.
    return [fixed, copied](const MarkupAttributes& attributes) {
        MarkupTagResult result;
        for (const auto& [key, value] : fixed) {
            result.style[key] = value;
        }
        // An attribute that is missing leaves its key null, so the enclosing style shows through:
        // a font tag with only a size of 20 keeps the outer colour and face. Running after the
        // fixed values, a copied attribute would replace a fixed one of the same key.
        for (const auto& [name, key] : copied) {
            if (const char* value = attributes.find(name)) {
                result.style[key] = value;
            }
        }
        return result;
    };
}

MarkupTagResult markupImage(const MarkupAttributes& attributes) {
    MarkupTagResult result;
    const char* src = attributes.find("src");
    // Without a source there is nothing to show, so the result stays empty. startElement still
    // records the tag as open, which keeps its end event matched.
    if (src == nullptr || src[0] == '\0') {
        return result;
    }
    // Gives -1 for a missing attribute, which the tests below treat as "leave the image's own
    // dimension". A height of 40 with no width sets the height only; a height of 0 is set, and a
    // negative one is ignored like a missing one.
    auto dimension = [&attributes](const char* name) {
        const char* value = attributes.find(name);
        return value != nullptr ? Value(value).asInt() : -1;
    };
    // The white is provisional: startElement replaces it with the colour in force and adds the
    // link's URL, neither of which a handler can see.
    RichElementImage* image = RichElementImage::create(0, Color3B(255, 255, 255), 255, src, "");
    const int height = dimension("height");
    const int width = dimension("width");
    if (height >= 0) image->setHeight(height);
    if (width >= 0) image->setWidth(width);
    result.element = image;
    return result;
}

const std::unordered_map<std::string_view, MarkupTag>& markupTagTable() {
    using RT = RichText;
    // Any text marks a key that is only present or absent.
    static const char* const kSet = "true";
    // Built once, at the first lookup. The keys are views of string literals, and the line and
    // effect entries keep c_str() pointers into RichText's constants, so those strings must not
    // change afterwards. Lookup is case-sensitive.
    static const std::unordered_map<std::string_view, MarkupTag> table = {
        {"font",
         {true,
          markupStyleOnly(
              {}, {{"size", kMarkupFontSize}, {"color", kMarkupFontColor}, {"face", kMarkupFontFace}})}},
        {"b", {true, markupStyleOnly({{kMarkupBold, kSet}})}},
        {"i", {true, markupStyleOnly({{kMarkupItalic, kSet}})}},
        {"del", {true, markupStyleOnly({{kMarkupLine, RT::VALUE_TEXT_LINE_DEL.c_str()}})}},
        {"u", {true, markupStyleOnly({{kMarkupLine, RT::VALUE_TEXT_LINE_UNDER.c_str()}})}},
        {"small", {true, markupStyleOnly({{kMarkupFontSmall, kSet}})}},
        {"big", {true, markupStyleOnly({{kMarkupFontBig, kSet}})}},
        {"img", {false, markupImage}},
        {"a", {true, markupStyleOnly({}, {{"href", kMarkupUrl}})}},
        {"br",
         {false,
          [](const MarkupAttributes&) {
              MarkupTagResult result;
              // The colour is provisional here too; startElement sets the one in force.
              result.element = RichElementNewLine::create(0, Color3B(255, 255, 255), 255);
              return result;
          }}},
        {"outline",
         {true, markupStyleOnly({{kMarkupTextStyle, RT::VALUE_TEXT_STYLE_OUTLINE.c_str()}},
                                {{"color", kMarkupOutlineColor}, {"size", kMarkupOutlineSize}})}},
        {"shadow",
         {true, markupStyleOnly({{kMarkupTextStyle, RT::VALUE_TEXT_STYLE_SHADOW.c_str()}},
                                {{"color", kMarkupShadowColor},
                                 {"offsetWidth", kMarkupShadowOffsetWidth},
                                 {"offsetHeight", kMarkupShadowOffsetHeight},
                                 {"blurRadius", kMarkupShadowBlurRadius}})}},
        {"glow",
         {true, markupStyleOnly({{kMarkupTextStyle, RT::VALUE_TEXT_STYLE_GLOW.c_str()}},
                                {{"color", kMarkupGlowColor}})}},
    };
    return table;
}

// Attribute values are written between double quotes: the characters that
// would end or change them are escaped.
std::string escapeMarkupAttribute(const std::string& value) {
    std::string escaped;
    escaped.reserve(value.size());
    // Reading from value and writing to a separate string means that the ampersands added here are
    // not escaped again. The characters tested are ASCII, so the bytes of multi-byte UTF-8
    // characters pass through unchanged. The three characters a, double quote, b come out as
    // eight.
    for (char ch : value) {
        switch (ch) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                escaped += ch;
                break;
        }
    }
    return escaped;
}

}  // namespace

MyXMLVisitor::MyXMLVisitor(RichText* richText) : _richText(richText) {}

// The size is streamed as a number and needs no escaping. startElement later reads this text back
// like that of a font tag in the markup, so the defaults become the bottom entry of _styles.
std::string MyXMLVisitor::openingFontTag(const std::string& face, float size, const std::string& color) {
    std::ostringstream tag;
    tag << "<font face=\"" << escapeMarkupAttribute(face) << "\" size=\"" << size << "\" color=\""
        << escapeMarkupAttribute(color) << "\">";
    return tag.str();
}

// Looks the tag up, lets its handler collect texts, converts them into at most one StyleEntry,
// then completes and appends the handler's element. Each path must push exactly one flag on
// _openElementPushed, unknown tags included; otherwise endElement would pop entries belonging to
// other elements.
void MyXMLVisitor::startElement(SAXParser* /*parser*/, const char* name, const char** attributes) {
    const auto& table = markupTagTable();
    // A string_view must not be built from a null pointer; the empty name used instead is not in
    // the table and is handled as an unknown tag.
    auto tag = table.find(std::string_view(name != nullptr ? name : ""));
    if (tag == table.end()) {
        // An unknown tag is ignored, but its content is not: text and tags inside it are still
        // read, in the enclosing style.
        _openElementPushed.push_back(false);
        return;
    }
    // The result's texts may point into the attributes, so they are used only during this call;
    // the entry keeps its own string copies.
    const MarkupTagResult result = tag->second.handler(MarkupAttributes(attributes));
    bool pushed = false;
    if (tag->second.carriesStyle && result.hasStyle()) {
        StyleEntry entry;
        const auto& values = result.style;
        auto has = [&values](MarkupStyleKey key) { return values[key] != nullptr; };
        auto text = [&values](MarkupStyleKey key) { return std::string(values[key]); };
        auto number = [&values](MarkupStyleKey key) { return static_cast<float>(utils::atof(values[key])); };
        auto integer = [&values](MarkupStyleKey key) { return Value(values[key]).asInt(); };
        if (has(kMarkupFontSize)) entry.fontSize = number(kMarkupFontSize);
        // The new entry is not on the stack yet, so currentFontSize gives the enclosing size.
        // Inside size 20, small gives 16 and a second small inside it 12.8; big inside the first
        // small gives 16 * 1.25 = 20 again. Pushing the entry earlier would break this.
        if (has(kMarkupFontSmall)) entry.fontSize = currentFontSize() * 0.8f;
        if (has(kMarkupFontBig)) entry.fontSize = currentFontSize() * 1.25f;
        if (has(kMarkupFontColor)) {
            entry.color = RichText::color3BWithString(text(kMarkupFontColor));
            // A separate flag is needed because a Color3B has no spare value that could mean "not
            // set".
            entry.hasColor = true;
        }
        if (has(kMarkupFontFace)) entry.face = text(kMarkupFontFace);
        if (has(kMarkupBold)) entry.bold = true;
        if (has(kMarkupItalic)) entry.italics = true;
        if (has(kMarkupLine)) {
            const std::string line = text(kMarkupLine);
            // Compares with the constants that the table stored for the u and del tags. An entry
            // holds one line kind, but characters looks through the whole stack, so u inside del
            // yields both underline and strike-through.
            entry.line = line == RichText::VALUE_TEXT_LINE_DEL     ? 2
                         : line == RichText::VALUE_TEXT_LINE_UNDER ? 1
                                                                   : 0;
        }
        // The link defaults go into the link's own entry, so they end with the link, and a font
        // colour nested inside it wins as the nearer entry. An empty href still takes these
        // defaults, while currentUrl passes over its empty URL.
        if (has(kMarkupUrl)) {
            entry.url = text(kMarkupUrl);
            const AnchorStyle& anchor = anchorStyle();
            entry.color = anchor.color;
            entry.hasColor = true;
            if (anchor.bold) entry.bold = true;
            if (anchor.italics) entry.italics = true;
            if (anchor.underline) entry.line = 1;
            // One field holds the line kind and one the effect, so the later test decides: with
            // underline and del both enabled the entry keeps 2, and with outline and glow both
            // enabled it ends with effect 3.
            if (anchor.del) entry.line = 2;
            if (anchor.outline) {
                entry.effect = 1;
                entry.outlineColor = anchor.outlineColor;
                entry.outlineSize = anchor.outlineSize;
            }
            if (anchor.shadow) {
                entry.effect = 2;
                entry.shadowColor = anchor.shadowColor;
                entry.shadowOffset = anchor.shadowOffset;
                entry.shadowBlurRadius = anchor.shadowBlurRadius;
            }
            if (anchor.glow) {
                entry.effect = 3;
                entry.glowColor = anchor.glowColor;
            }
        }
        if (has(kMarkupTextStyle)) {
            const std::string effect = text(kMarkupTextStyle);
            if (effect == RichText::VALUE_TEXT_STYLE_OUTLINE) {
                entry.effect = 1;
                // Missing attributes are not taken from an outer outline, since currentEffect
                // returns the nearest matching entry whole. An outline without a size, nested in
                // one of size 3, therefore has size -1.
                if (has(kMarkupOutlineColor)) {
                    entry.outlineColor = RichText::color3BWithString(text(kMarkupOutlineColor));
                }
                if (has(kMarkupOutlineSize)) {
                    entry.outlineSize = integer(kMarkupOutlineSize);
                }
            } else if (effect == RichText::VALUE_TEXT_STYLE_SHADOW) {
                entry.effect = 2;
                if (has(kMarkupShadowColor)) {
                    entry.shadowColor = RichText::color3BWithString(text(kMarkupShadowColor));
                }
                // The offset needs both parts; one alone is ignored and the entry's initial offset
                // stays.
                if (has(kMarkupShadowOffsetWidth) && has(kMarkupShadowOffsetHeight)) {
                    entry.shadowOffset =
                        Size(number(kMarkupShadowOffsetWidth), number(kMarkupShadowOffsetHeight));
                }
                if (has(kMarkupShadowBlurRadius)) {
                    entry.shadowBlurRadius = integer(kMarkupShadowBlurRadius);
                }
            } else if (effect == RichText::VALUE_TEXT_STYLE_GLOW) {
                entry.effect = 3;
                if (has(kMarkupGlowColor)) {
                    entry.glowColor = RichText::color3BWithString(text(kMarkupGlowColor));
                }
            }
        }
        _styles.push_back(std::move(entry));
        pushed = true;
    }
    // Has to come before the return below, which most tags take because they yield no element.
    _openElementPushed.push_back(pushed);

    RichElement* element = result.element;
    if (element == nullptr) {
        return;
    }
    // Colour and link are settled before the element is appended, from the entries open at this
    // point, so an image inside a link carries that link's URL.
    if (element->equalType(RichElement::Type::NEWLINE)) {
        element->setColor(currentColor());
    } else if (element->equalType(RichElement::Type::IMAGE)) {
        element->setColor(currentColor());
        static_cast<RichElementImage*>(element)->setUrl(currentUrl());
    }
    _richText->pushBackElement(element);
}

// The name is not compared; pairing starts with ends is left to the parser. For an unknown tag
// inside b, the top flags are true, false: the first end drops only the false flag and keeps the
// bold entry, the second pops that entry.
void MyXMLVisitor::endElement(SAXParser* /*parser*/, const char* /*name*/) {
    // A surplus end event is ignored, as calling back() on an empty vector is undefined.
    if (_openElementPushed.empty()) {
        return;
    }
    if (_openElementPushed.back() && !_styles.empty()) {
        _styles.pop_back();
    }
    _openElementPushed.pop_back();
}

// Builds one run per call from the open entries. Bold, italics and lines add up over the stack, so
// an inner tag cannot switch them off, while colour, face, size and URL come from the nearest
// entry that sets them. The length bounds the text, which need not end in a null character.
void MyXMLVisitor::characters(SAXParser* /*parser*/, const char* text, size_t length) {
    if (text == nullptr) {
        return;
    }
    uint32_t flags = 0;
    if (anyEntry([](const StyleEntry& e) { return e.italics; })) flags |= RichElementText::ITALICS_FLAG;
    if (anyEntry([](const StyleEntry& e) { return e.bold; })) flags |= RichElementText::BOLD_FLAG;
    if (anyEntry([](const StyleEntry& e) { return e.line == 1; })) flags |= RichElementText::UNDERLINE_FLAG;
    if (anyEntry([](const StyleEntry& e) { return e.line == 2; }))
        flags |= RichElementText::STRIKETHROUGH_FLAG;
    const std::string& url = currentUrl();
    if (!url.empty()) flags |= RichElementText::URL_FLAG;
    // The effects are looked up separately, so a shadow inside an outline gives a run with both.
    // The pointers, like the url reference above, may refer into _styles and hold only until the
    // stack next changes.
    const StyleEntry* outline = currentEffect(1);
    const StyleEntry* shadow = currentEffect(2);
    const StyleEntry* glow = currentEffect(3);
    if (outline != nullptr) flags |= RichElementText::OUTLINE_FLAG;
    if (shadow != nullptr) flags |= RichElementText::SHADOW_FLAG;
    if (glow != nullptr) flags |= RichElementText::GLOW_FLAG;
    // Where an effect is not in force, its flag is clear and a constant fills its arguments.
    RichElementText* run = RichElementText::create(
        0, currentColor(), 255, std::string(text, length), currentFace(), currentFontSize(), flags, url,
        outline != nullptr ? outline->outlineColor : Color3B(255, 255, 255),
        outline != nullptr ? outline->outlineSize : -1,
        shadow != nullptr ? shadow->shadowColor : Color3B(0, 0, 0),
        shadow != nullptr ? shadow->shadowOffset : Size(2.0f, -2.0f),
        shadow != nullptr ? shadow->shadowBlurRadius : 0,
        glow != nullptr ? glow->glowColor : Color3B(255, 255, 255));
    _richText->pushBackElement(run);
}

// The link defaults cannot change while the markup is read (only elements
// are added), so they are read once, at the first link.
const MyXMLVisitor::AnchorStyle& MyXMLVisitor::anchorStyle() {
    if (!_anchorStyleRead) {
        AnchorStyle& anchor = _anchorStyle;
        anchor.color = _richText->getAnchorFontColor3B();
        anchor.bold = _richText->isAnchorTextBoldEnabled();
        anchor.italics = _richText->isAnchorTextItalicEnabled();
        anchor.underline = _richText->isAnchorTextUnderlineEnabled();
        anchor.del = _richText->isAnchorTextDelEnabled();
        anchor.outline = _richText->isAnchorTextOutlineEnabled();
        // The details of a disabled effect are not fetched and keep their initial values;
        // startElement tests the same switches before it copies them.
        if (anchor.outline) {
            anchor.outlineColor = _richText->getAnchorTextOutlineColor3B();
            anchor.outlineSize = _richText->getAnchorTextOutlineSize();
        }
        anchor.shadow = _richText->isAnchorTextShadowEnabled();
        if (anchor.shadow) {
            anchor.shadowColor = _richText->getAnchorTextShadowColor3B();
            anchor.shadowOffset = _richText->getAnchorTextShadowOffset();
            anchor.shadowBlurRadius = _richText->getAnchorTextShadowBlurRadius();
        }
        anchor.glow = _richText->isAnchorTextGlowEnabled();
        if (anchor.glow) {
            anchor.glowColor = _richText->getAnchorTextGlowColor3B();
        }
        _anchorStyleRead = true;
    }
    return _anchorStyle;
}

// --- the style in force: the nearest entry that sets a value wins

const std::string& MyXMLVisitor::currentFace() const {
    // Static, because the function returns a reference that must outlive the call. After
    // initWithXML's wrapping font tag, this face is reached only if no open entry has a non-empty
    // one.
    static const std::string kDefaultFace = "fonts/Marker Felt.ttf";
    for (auto entry = _styles.rbegin(); entry != _styles.rend(); ++entry) {
        if (!entry->face.empty()) return entry->face;
    }
    return kDefaultFace;
}

const std::string& MyXMLVisitor::currentUrl() const {
    static const std::string kNoUrl;
    for (auto entry = _styles.rbegin(); entry != _styles.rend(); ++entry) {
        // An empty URL means "not set", so an inner link with an empty href does not cancel the
        // outer link.
        if (!entry->url.empty()) return entry->url;
    }
    return kNoUrl;
}

float MyXMLVisitor::currentFontSize() const {
    for (auto entry = _styles.rbegin(); entry != _styles.rend(); ++entry) {
        // The exact comparison is sound: -1 is the field's initial value and is represented
        // exactly.
        if (entry->fontSize != -1.0f) return entry->fontSize;
    }
    return 12.0f;
}

Color3B MyXMLVisitor::currentColor() const {
    for (auto entry = _styles.rbegin(); entry != _styles.rend(); ++entry) {
        if (entry->hasColor) return entry->color;
    }
    return Color3B(255, 255, 255);
}

const MyXMLVisitor::StyleEntry* MyXMLVisitor::currentEffect(int effect) const {
    for (auto entry = _styles.rbegin(); entry != _styles.rend(); ++entry) {
        // Turns the reverse iterator into a plain pointer to the entry; pushing or popping a style
        // can invalidate it.
        if (entry->effect == effect) return &*entry;
    }
    return nullptr;
}

// The test is a plain function pointer, so only lambdas without captures can be passed.
bool MyXMLVisitor::anyEntry(bool (*test)(const StyleEntry&)) const {
    for (const StyleEntry& entry : _styles) {
        if (test(entry)) return true;
    }
    return false;
}

// --- the rich text's markup entry

bool RichText::initWithXML(const std::string& xml, const ValueMap& defaults,
                           const OpenUrlHandler& handleOpenUrl) {
    if (!Widget::init()) {
        return false;
    }
    // Must precede the font tag built below, which reads the default face, size and colour, and
    // the parse, during which the link defaults are read.
    setDefaults(defaults);
    setOpenUrlHandler(handleOpenUrl);
    std::string document = MyXMLVisitor::openingFontTag(getFontFace(), getFontSize(), getFontColor());
    // Added unescaped, since it is markup. The surrounding font element also supplies the single
    // root that XML requires, so plain text or several sibling tags can be given.
    document += xml;
    document += "</font>";
    // Declared before the parser that points to it, so it is destroyed after the parser.
    MyXMLVisitor visitor(this);
    SAXParser parser;
    parser.setDelegator(&visitor);
    // The checking reader: the in-place one lets crossed end tags and bare
    // ampersands through, and markup from other players must be well formed.
    return parser.parse(document.data(), document.size());
}

}  // namespace ui
}  // namespace lark
