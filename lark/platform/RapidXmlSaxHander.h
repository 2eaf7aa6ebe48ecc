// Receives the element and text events of the RapidXml path and forwards
// them to the parser's SAXDelegator.
#pragma once

#include <cstddef>

namespace lark {

class SAXParser;

class RapidXmlSaxHander {
public:
    explicit RapidXmlSaxHander(SAXParser* parser) : _parser(parser) {}

    // name is NUL-terminated; attributes hold name, value pairs and end with
    // a null entry (attributeCount counts the pairs).
    void startElement(const char* name, size_t nameLength, const char** attributes, size_t attributeCount);
    void endElement(const char* name, size_t nameLength);
    // text is not NUL-terminated.
    void text(const char* text, size_t length);

private:
    SAXParser* _parser;
};

}  // namespace lark
