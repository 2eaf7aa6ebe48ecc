// The RapidXml path of SAXParser::parseInPlace.
//
// The packaged RapidXml builds a document tree and has no event interface,
// so the document is parsed into a tree over a private copy of the bytes
// and the tree is then walked to produce the same start, end and text
// events in document order. RapidXml recurses once per nested element, so
// the nesting is measured by a scan that follows RapidXml's own tokenising
// before parsing, and documents nested deeper than the limit are refused.
#pragma once

#include <cstddef>

namespace lark {

class RapidXmlSaxHander;

// Parses length bytes (which need no terminator) and delivers the events
// to the handler. On a syntax error the events of the top-level nodes that
// were complete before it are still delivered, then false is returned.
// A document nested deeper than maxDepth open elements is refused before
// any event. Never throws.
bool walkRapidXml(const char* bytes, size_t length, int maxDepth, RapidXmlSaxHander* handler);

}  // namespace lark
