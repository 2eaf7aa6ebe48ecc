/*
 * Hands each event on to the delegator with the parser itself as first argument; _delegator is not
 * tested here, because SAXParser::parseInPlace refuses to start without one.
 */
#include "lark/platform/RapidXmlSaxHander.h"

#include "lark/platform/SAXParser.h"

namespace lark {

void RapidXmlSaxHander::startElement(const char* name, size_t /*nameLength*/, const char** attributes,
                                     size_t /*attributeCount*/) {
    _parser->_delegator->startElement(_parser, name, attributes);
}

void RapidXmlSaxHander::endElement(const char* name, size_t /*nameLength*/) {
    _parser->_delegator->endElement(_parser, name);
}

void RapidXmlSaxHander::text(const char* text, size_t length) {
    _parser->_delegator->characters(_parser, text, length);
}

}  // namespace lark
