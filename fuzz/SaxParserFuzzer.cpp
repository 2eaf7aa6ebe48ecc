// SAXParser: both front ends (tinyxml2 through parse, RapidXml through
// parseInPlace) over the same bytes. Every event's texts are read whole;
// the attribute list must end with its null entry; parseInPlace must leave
// the caller's buffer as it was; and when both accept a document they must
// deliver the same events. Three kinds of document are outside that
// comparison: one with a document type declaration holding an internal
// subset, which tinyxml2 does not read (it ends the declaration at the
// subset's first '>' and delivers the rest as text); one holding a control
// character XML forbids, which neither refuses but each classes differently
// (tinyxml2 counts a vertical tab or a form feed as white space, RapidXml as
// text); and one with an ampersand that starts no entity XML defines or
// refers to a character it forbids, which tinyxml2 copies wrongly after an
// earlier entity ("&lt;a&gx;" reads "<atgx;"). Also left out: a line feed
// followed by a carriage return, two line ends for XML but one for tinyxml2.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/SAXParser.h"

namespace lark {
namespace fuzz {
namespace {

// True for a code point XML lets a document hold.
bool isXmlCharacter(uint32_t code) {
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// True when every '&' starts one of XML's five entities or a reference to a
// character XML allows.
bool entitiesWellFormed(const std::string& text) {
    static const char* const kNamed[] = {"lt;", "gt;", "amp;", "quot;", "apos;"};
    for (size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
        const char* rest = text.c_str() + at + 1;
        bool known = std::any_of(std::begin(kNamed), std::end(kNamed), [rest](const char* name) {
            return std::strncmp(rest, name, std::strlen(name)) == 0;
        });
        if (!known && rest[0] == '#') {
            const bool hex = rest[1] == 'x';
            const size_t first = hex ? 2 : 1;
            size_t end = first;
            uint64_t code = 0;
            while (hex ? std::isxdigit(static_cast<unsigned char>(rest[end]))
                       : std::isdigit(static_cast<unsigned char>(rest[end]))) {
                const uint64_t digit =
                    std::isdigit(static_cast<unsigned char>(rest[end]))
                        ? uint64_t(rest[end] - '0')
                        : uint64_t(std::tolower(static_cast<unsigned char>(rest[end])) - 'a' + 10);
                code = std::min<uint64_t>(code * (hex ? 16 : 10) + digit, 0x110000);
                ++end;
            }
            known = end > first && rest[end] == ';' && isXmlCharacter(static_cast<uint32_t>(code));
        }
        if (!known) return false;
    }
    return true;
}

// Names and texts are bounded by what a document of the input's size can
// hold, so the attribute walk has a limit to check against.
class EventRecorder : public SAXDelegator {
public:
    explicit EventRecorder(size_t documentSize) : _documentSize(documentSize) {}

    void startElement(SAXParser*, const char* name, const char** attributes) override {
        fuzzCheck(name != nullptr && attributes != nullptr, "SaxParser", "an element has a name and a list");
        std::string event = "<" + std::string(name);
        size_t count = 0;
        while (attributes[count] != nullptr) {
            fuzzCheck(count <= _documentSize, "SaxParser", "the attribute list ends with a null entry");
            ++count;
        }
        fuzzCheck(count % 2 == 0, "SaxParser", "attributes come as name, value pairs");
        for (size_t i = 0; i < count; i += 2) {
            event += " " + std::string(attributes[i]) + "=" + std::string(attributes[i + 1]);
        }
        events.push_back(event);
    }
    void endElement(SAXParser*, const char* name) override {
        fuzzCheck(name != nullptr, "SaxParser", "an element end has a name");
        events.push_back("</" + std::string(name));
    }
    void characters(SAXParser*, const char* text, size_t length) override {
        fuzzCheck(length <= _documentSize * 4 + 16, "SaxParser",
                  "text is no longer than the document allows");
        touch(text, length);
        events.push_back("#" + std::string(text, length));
    }

    std::vector<std::string> events;

private:
    size_t _documentSize;
};

}  // namespace

void fuzzSaxParser(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    Bytes document = input.rest();
    const char* bytes = reinterpret_cast<const char*>(document.data());

    EventRecorder viaTinyXml(document.size());
    SAXParser tinyXml;
    tinyXml.setDelegator(&viaTinyXml);
    const bool tinyXmlAccepted = tinyXml.parse(bytes, document.size());

    const Bytes original = document;
    EventRecorder viaRapidXml(document.size());
    SAXParser rapidXml;
    rapidXml.setDelegator(&viaRapidXml);
    const bool rapidXmlAccepted =
        rapidXml.parseInPlace(reinterpret_cast<char*>(document.data()), document.size());
    fuzzCheck(document == original, "SaxParser", "parseInPlace leaves the caller's buffer as it was");

    const std::string text(original.begin(), original.end());
    const size_t doctype = text.find("<!DOCTYPE");
    const bool internalSubset = doctype != std::string::npos && text.find('[', doctype) != std::string::npos;
    const bool illegalCharacter = std::any_of(original.begin(), original.end(), [](uint8_t c) {
        return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
    if (tinyXmlAccepted && rapidXmlAccepted && !internalSubset && !illegalCharacter &&
        entitiesWellFormed(text) && text.find("\n\r") == std::string::npos) {
        fuzzCheck(viaTinyXml.events == viaRapidXml.events, "SaxParser",
                  "both front ends deliver the same events for a document both accept");
    }
}

}  // namespace fuzz
}  // namespace lark
