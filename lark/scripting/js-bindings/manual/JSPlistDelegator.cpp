/*
 * Builds JSON text from the callbacks of an XML parse. parseText makes a fresh builder and starts
 * the parser, which calls startElement, characters and endElement back on this same object in
 * document order. Containers open and close with their tags, while a key or plain value is written
 * at its end tag, from the text gathered in _current. The builder keeps a stack of open containers
 * and latches the first misplaced or malformed item, after which its result is the empty text.
 * Without a builder, the callbacks only gather text.
 */
#include "lark/scripting/js-bindings/manual/JSPlistDelegator.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "lark/base/Unicode.h"

namespace {

bool isXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The JSON number grammar: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
bool isJsonNumber(const std::string& text) {
    size_t at = 0;
    const size_t end = text.size();
    auto digits = [&] {
        const size_t from = at;
        while (at < end && isDigit(text[at])) ++at;
        return at > from;
    };
    if (at < end && text[at] == '-') ++at;
    // A leading zero ends the integer part, so "01" stops at the 1 and fails the final check. "+1"
    // and "1." fail as well.
    if (at < end && text[at] == '0') {
        ++at;
    } else if (!(at < end && text[at] != '0' && digits())) {
        return false;
    }
    if (at < end && text[at] == '.') {
        ++at;
        if (!digits()) return false;
    }
    if (at < end && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < end && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digits()) return false;
    }
    return at == end;
}

// Padding around a number is allowed in the document but has no place in the number grammar; a
// text of nothing but spaces becomes empty and is then refused as a number.
std::string trimmed(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && isXmlSpace(text[first])) ++first;
    while (last > first && isXmlSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

// Checked here, with the text's own bounds: the writer's own check reads
// past the end of a text that stops inside a sequence.
bool isWellFormedUtf8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    size_t at = 0;
    while (at < text.size()) {
        // The length is held against the bytes left before the legality check runs, so that check
        // stays inside the text.
        const int length = lark::unicode::getUTF8SequenceLength(bytes[at]);
        if (length > 4 || static_cast<size_t>(length) > text.size() - at ||
            !lark::unicode::isLegalUTF8Sequence(bytes + at, length)) {
            return false;
        }
        at += static_cast<size_t>(length);
    }
    return true;
}

// Scripts have always read a line feed inside a text as a space.
std::string withoutLineFeeds(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

}  // namespace

// Writes the JSON through the writer and keeps track of where a value may
// stand, so that a misplaced element fails the document instead of making
// the writer build something that is not JSON.
class __JSPlistDelegator::JsonBuilder {
public:
    void startContainer(bool object) {
        if (!canTakeValue()) return fail();
        if (!(object ? _writer.StartObject() : _writer.StartArray())) return fail();
        // The parent's haveKey stays set while this container is open; it is cleared only when the
        // container closes and counts as the parent's value.
        _open.push_back({object, false});
    }

    void endContainer(bool object) {
        if (_failed) return;
        // The kinds must match, and a dict can't close on a key that never got its value.
        if (_open.empty() || _open.back().object != object || _open.back().haveKey) return fail();
        if (!(object ? _writer.EndObject() : _writer.EndArray())) return fail();
        // Popped first, so that valueWritten marks the parent, or the root as done, and not the
        // container just closed.
        _open.pop_back();
        valueWritten();
    }

    void key(const std::string& text) {
        if (_failed) return;
        // Two keys in a row fail here. A name repeated within one dict is not looked for, and both
        // members are written.
        if (_open.empty() || !_open.back().object || _open.back().haveKey || !fits(text)) return fail();
        const std::string name = withoutLineFeeds(text);
        if (!_writer.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()))) return fail();
        _open.back().haveKey = true;
    }

    void string(const std::string& text) {
        if (!canTakeValue() || !fits(text)) return fail();
        const std::string value = withoutLineFeeds(text);
        if (!_writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()))) return fail();
        valueWritten();
    }

    void boolean(bool value) {
        if (!canTakeValue() || !_writer.Bool(value)) return fail();
        valueWritten();
    }

    void number(const std::string& text) {
        const std::string digits = trimmed(text);
        if (!canTakeValue() || !isJsonNumber(digits) || !fits(digits)) return fail();
        // RawValue copies the text without checking it, which is why the grammar was checked
        // above. The digits stay as the document has them: 1.10 is written as 1.10.
        if (!_writer.RawValue(digits.data(), digits.size(), rapidjson::kNumberType)) return fail();
        valueWritten();
    }

    // The JSON of exactly one complete value, or "".
    std::string finish() const {
        if (_failed || !_rootDone || !_open.empty()) return std::string();
        return std::string(_buffer.GetString(), _buffer.GetSize());
    }

private:
    struct Container {
        bool object;
        bool haveKey;
    };

    // Well-formed UTF-8 the writer can take in one piece.
    static bool fits(const std::string& text) {
        // The sizes are later cast to SizeType, so a longer text would be cut short by the cast.
        return text.size() < std::numeric_limits<rapidjson::SizeType>::max() && isWellFormedUtf8(text);
    }

    // A root is taken once, a list takes values at any time, and an object takes one only after a
    // key.
    bool canTakeValue() const {
        if (_failed) return false;
        if (_open.empty()) return !_rootDone;
        return !_open.back().object || _open.back().haveKey;
    }

    void valueWritten() {
        if (_open.empty()) {
            _rootDone = true;
        } else if (_open.back().object) {
            _open.back().haveKey = false;
        }
    }

    void fail() { _failed = true; }

    // Must stay declared before _writer, whose initializer binds to it.
    rapidjson::StringBuffer _buffer;
    rapidjson::Writer<rapidjson::StringBuffer> _writer{_buffer};
    std::vector<Container> _open;
    bool _rootDone = false;
    bool _failed = false;
};

__JSPlistDelegator* __JSPlistDelegator::getInstance() {
    static __JSPlistDelegator s_instance;
    return &s_instance;
}

// Defined here, where JsonBuilder is complete: the unique_ptr member can't destroy a type that is
// only declared.
__JSPlistDelegator::__JSPlistDelegator() = default;
__JSPlistDelegator::~__JSPlistDelegator() = default;

std::string __JSPlistDelegator::parseText(const std::string& text) {
    _result.clear();
    _builder = std::make_unique<JsonBuilder>();
    lark::SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    const bool wellFormed = parser.parse(text.data(), text.size());
    // The parser's verdict counts first, since the builder may already hold a finished root when
    // the markup breaks after it.
    _result = wellFormed ? _builder->finish() : std::string();
    _builder.reset();
    return _result;
}

void __JSPlistDelegator::startElement(lark::SAXParser*, const char* name, const char**) {
    _storing = true;
    // Each start tag drops what came before, so an element without children ends with just its own
    // text and the spacing between tags is lost.
    _current.clear();
    if (_builder == nullptr) return;
    if (std::strcmp(name, "dict") == 0) {
        _builder->startContainer(true);
    } else if (std::strcmp(name, "array") == 0) {
        _builder->startContainer(false);
    }
}

// An element of another name writes nothing. Inside an array it is left out; inside a dict its key
// stays without a value, which fails the document at the next key or at the dict's end.
void __JSPlistDelegator::endElement(lark::SAXParser*, const char* name) {
    _storing = false;
    if (_builder == nullptr) return;
    if (std::strcmp(name, "dict") == 0) {
        _builder->endContainer(true);
    } else if (std::strcmp(name, "array") == 0) {
        _builder->endContainer(false);
    } else if (std::strcmp(name, "key") == 0) {
        _builder->key(_current);
    } else if (std::strcmp(name, "string") == 0) {
        _builder->string(_current);
    } else if (std::strcmp(name, "true") == 0 || std::strcmp(name, "false") == 0) {
        _builder->boolean(name[0] == 't');
    } else if (std::strcmp(name, "integer") == 0 || std::strcmp(name, "real") == 0) {
        _builder->number(_current);
    }
}

void __JSPlistDelegator::characters(lark::SAXParser*, const char* text, size_t length) {
    // A parser may deliver one text in several pieces, so they are appended until the end tag.
    if (_storing) {
        _current.append(text, length);
    }
}
