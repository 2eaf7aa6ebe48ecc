// Turns a property-list document (dict, array, key, string, integer, real,
// true, false) into JSON text for the script engine's JSON parser.
//
// Texts reach the JSON through a JSON writer, which escapes quotes,
// backslashes and control characters, so a value can never end its string
// early or inject members. Numbers are written only when their text is a
// JSON number. A document that does not make exactly one well-formed value
// (malformed XML, a key without a value, a second root, a number that is not
// one, ill-formed UTF-8) gives the empty text, which no JSON parser accepts.
// Line feeds inside texts become spaces, as scripts have always read them.
//
// One instance for the process; main thread only, not reentrant.
#pragma once

#include <memory>
#include <string>

#include "lark/platform/SAXParser.h"

class __JSPlistDelegator : public lark::SAXDelegator {
public:
    static __JSPlistDelegator* getInstance();

    __JSPlistDelegator();
    ~__JSPlistDelegator() override;

    // The JSON text of the document, or "" when it gives no single value.
    std::string parseText(const std::string& text);

    // The parser the script-side PlistParser object stands for.
    lark::SAXParser* getParser() { return &_parser; }

    void startElement(lark::SAXParser* parser, const char* name, const char** attributes) override;
    void endElement(lark::SAXParser* parser, const char* name) override;
    void characters(lark::SAXParser* parser, const char* text, size_t length) override;

private:
    class JsonBuilder;

    lark::SAXParser _parser;
    std::string _result;
    bool _storing = false;
    std::string _current;
    // Present only during a parse.
    std::unique_ptr<JsonBuilder> _builder;
};
