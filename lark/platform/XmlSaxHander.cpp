/*
 * Passes the elements and texts of a tinyxml2 walk to the parser's delegator, which must be set
 * before the walk begins.
 */
#include "lark/platform/XmlSaxHander.h"

#include <cstring>

#include "lark/platform/SAXParser.h"

namespace lark {

bool XmlSaxHander::VisitEnter(const tinyxml2::XMLElement& element,
                              const tinyxml2::XMLAttribute* firstAttribute) {
    // Names and values alternate up to a closing null: a="1" gives "a", "1", nullptr, and no
    // attributes give nullptr alone. The strings stay tinyxml2's, so the pointers hold no longer
    // than the document.
    _attributes.clear();
    for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute != nullptr;
         attribute = attribute->Next()) {
        _attributes.push_back(attribute->Name());
        _attributes.push_back(attribute->Value());
    }
    _attributes.push_back(nullptr);
    _parser->_delegator->startElement(_parser, element.Value(), _attributes.data());
    return true;
}

bool XmlSaxHander::VisitExit(const tinyxml2::XMLElement& element) {
    _parser->_delegator->endElement(_parser, element.Value());
    return true;
}

bool XmlSaxHander::Visit(const tinyxml2::XMLText& text) {
    const char* value = text.Value();
    _parser->_delegator->characters(_parser, value, std::strlen(value));
    return true;
}

}  // namespace lark
