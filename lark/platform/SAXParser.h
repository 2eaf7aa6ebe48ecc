// Event-style XML reading over two libraries.
//
// A client implements SAXDelegator and receives start-element, end-element
// and text events in document order. parse() reads a constant buffer or a
// file through tinyxml2; parseInPlace() reads through RapidXml. For a
// well-formed document both entry points deliver the same events. A parse
// that meets malformed XML returns false after delivering the events of
// whatever the library accepted before the fault; the parser never throws.
//
// One parser and its delegator serve one thread for one parse.
#pragma once

#include <cstddef>
#include <string>

namespace lark {

class SAXParser;

class SAXDelegator {
public:
    virtual ~SAXDelegator() = default;

    // attributes: name, value, name, value, ... in document order, ending
    // with a null entry (only the null entry when there are none). Names
    // and values are NUL-terminated for the duration of the call.
    virtual void startElement(SAXParser* parser, const char* name, const char** attributes) = 0;
    virtual void endElement(SAXParser* parser, const char* name) = 0;
    // Text is not NUL-terminated: read exactly length bytes.
    virtual void characters(SAXParser* parser, const char* text, size_t length) = 0;
};

class SAXParser {
public:
    SAXParser() = default;

    // The encoding is whatever the document declares; kept for callers
    // that name one.
    bool init(const char* encoding);

    // Receives every event; must be set before a parse.
    void setDelegator(SAXDelegator* delegator) { _delegator = delegator; }

    // Parses a constant buffer with tinyxml2. False when no delegator is
    // set, the buffer is empty or the XML is malformed.
    bool parse(const char* xmlData, size_t dataLength);

    // Reads the whole file through the file utilities and parses it as
    // above; false when the file is missing or empty.
    bool parse(const std::string& filename);

    // Parses with RapidXml. The library terminates names and texts inside
    // the bytes it parses, so it works on a private copy: the caller's
    // buffer stays as it was. False when no delegator is set, on a syntax
    // error, or when elements nest deeper than the tinyxml2 path accepts.
    bool parseInPlace(char* xmlData, size_t dataLength);

    // Both entry points accept at most this many nested elements.
    static constexpr int kMaxElementDepth = 98;

private:
    friend class XmlSaxHander;
    friend class RapidXmlSaxHander;

    SAXDelegator* _delegator = nullptr;
};

}  // namespace lark
