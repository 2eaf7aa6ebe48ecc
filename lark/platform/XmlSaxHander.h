// Turns a tinyxml2 document walk into SAXDelegator calls.
//
// Element entry and exit and text nodes become events; declarations,
// comments and unknown nodes are passed over and the walk goes on.
#pragma once

#include <tinyxml2.h>

#include <vector>

namespace lark {

class SAXParser;

class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(SAXParser* parser) : _parser(parser) {}

    bool VisitEnter(const tinyxml2::XMLElement& element,
                    const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool Visit(const tinyxml2::XMLText& text) override;

private:
    SAXParser* _parser;
    // Reused across elements so a large document does not allocate per
    // element.
    std::vector<const char*> _attributes;
};

}  // namespace lark
