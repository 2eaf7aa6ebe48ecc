#include "lark/platform/PlistWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <utility>
#include <vector>

#include "lark/base/Log.h"
#include "lark/platform/BinaryPlistWriter.h"
#include "lark/platform/PlistReader.h"

namespace lark {

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr char kFooter[] = "</plist>\n";

// XML 1.0 has no form at all, not even a character reference, for the
// control characters below space other than tab, line feed and carriage
// return. A file holding one is no property list: our parser stops at a NUL
// and loses the whole document, other readers refuse any of them. A tree
// holding one is written in the binary form instead, which holds any text
// and which every property-list reader reads.
bool isForbiddenInXml(unsigned char c) {
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// False (nothing logged: the binary form takes the tree) at a character XML
// cannot hold.
bool appendEscaped(const std::string& text, std::string& out) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\r':
                // A raw CR would come back as a line feed.
                out += "&#13;";
                break;
            default:
                if (isForbiddenInXml(static_cast<unsigned char>(c))) return false;
                out += c;
                break;
        }
    }
    return true;
}

template <typename Number>
void appendNumber(Number number, std::string& out) {
    char text[64];
    auto result = std::to_chars(text, text + sizeof(text), number);
    out.append(text, result.ptr);
}

class Writer {
public:
    explicit Writer(std::string& out) : _out(out) {}

    bool value(const Value& value, int indent);
    bool dict(const ValueMap& map, int indent);
    bool array(const ValueVector& vector, int indent);
    // Whether the write stopped at a text XML cannot hold.
    bool needsBinary() const { return _needsBinary; }

private:
    void line(int indent) { _out.append(static_cast<size_t>(indent), '\t'); }
    bool enter(int indent) {
        if (indent < PlistReader::kMaxNestingDepth) return true;
        log("PlistWriter: containers nested deeper than %d", PlistReader::kMaxNestingDepth);
        return false;
    }

    bool textXmlCannotHold() {
        _needsBinary = true;
        return false;
    }

    std::string& _out;
    bool _needsBinary = false;
};

bool Writer::dict(const ValueMap& map, int indent) {
    if (!enter(indent)) return false;
    if (map.empty()) {
        line(indent);
        _out += "<dict/>\n";
        return true;
    }
    // Sorted keys make the same dictionary always give the same file.
    std::vector<const ValueMap::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });

    line(indent);
    _out += "<dict>\n";
    for (const auto* entry : entries) {
        line(indent + 1);
        _out += "<key>";
        if (!appendEscaped(entry->first, _out)) return textXmlCannotHold();
        _out += "</key>\n";
        if (!value(entry->second, indent + 1)) return false;
    }
    line(indent);
    _out += "</dict>\n";
    return true;
}

bool Writer::array(const ValueVector& vector, int indent) {
    if (!enter(indent)) return false;
    if (vector.empty()) {
        line(indent);
        _out += "<array/>\n";
        return true;
    }
    line(indent);
    _out += "<array>\n";
    for (const auto& item : vector) {
        if (!value(item, indent + 1)) return false;
    }
    line(indent);
    _out += "</array>\n";
    return true;
}

bool Writer::value(const Value& value, int indent) {
    switch (value.getType()) {
        case Value::Type::MAP:
            return dict(value.asValueMap(), indent);
        case Value::Type::VECTOR:
            return array(value.asValueVector(), indent);
        default:
            if (PlistWriter::hasNoForm(value)) return false;
            break;
    }
    line(indent);
    switch (value.getType()) {
        case Value::Type::BYTE:
            _out += "<integer>";
            appendNumber(static_cast<unsigned>(value.asByte()), _out);
            _out += "</integer>\n";
            break;
        case Value::Type::INTEGER:
            _out += "<integer>";
            appendNumber(value.asInt(), _out);
            _out += "</integer>\n";
            break;
        case Value::Type::UNSIGNED:
            _out += "<integer>";
            appendNumber(value.asUnsignedInt(), _out);
            _out += "</integer>\n";
            break;
        case Value::Type::FLOAT:
            _out += "<real>";
            appendNumber(value.asFloat(), _out);
            _out += "</real>\n";
            break;
        case Value::Type::DOUBLE:
            _out += "<real>";
            appendNumber(value.asDouble(), _out);
            _out += "</real>\n";
            break;
        case Value::Type::BOOLEAN:
            _out += value.asBool() ? "<true/>\n" : "<false/>\n";
            break;
        default:  // STRING
            _out += "<string>";
            if (!appendEscaped(value.asString(), _out)) return textXmlCannotHold();
            _out += "</string>\n";
            break;
    }
    return true;
}

}  // namespace

bool PlistWriter::hasNoForm(const Value& value) {
    if (value.getType() == Value::Type::NONE) {
        log("PlistWriter: a NONE value has no property-list form");
        return true;
    }
    if (value.getType() == Value::Type::INT_KEY_MAP) {
        log("PlistWriter: a map with integer keys has no property-list form");
        return true;
    }
    return false;
}

bool PlistWriter::write(const ValueMap& dict, std::string& out) {
    out.assign(kHeader);
    Writer writer(out);
    if (!writer.dict(dict, 0)) return writer.needsBinary() && BinaryPlistWriter::write(Value(dict), out);
    out += kFooter;
    return true;
}

bool PlistWriter::write(const ValueVector& array, std::string& out) {
    out.assign(kHeader);
    Writer writer(out);
    if (!writer.array(array, 0)) return writer.needsBinary() && BinaryPlistWriter::write(Value(array), out);
    out += kFooter;
    return true;
}

}  // namespace lark
