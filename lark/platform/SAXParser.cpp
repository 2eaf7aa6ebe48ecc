/*
 * Runs an XML document through one of two libraries and reports it as events to the delegator. The
 * parse overloads build a tinyxml2 document and walk it with XmlSaxHander, while parseInPlace
 * leaves copying, parsing and walking to walkRapidXml. Events are delivered before the result is
 * known, so a delegator may have received some when false comes back.
 */
#include "lark/platform/SAXParser.h"

#include <tinyxml2.h>

#include "lark/base/Data.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/RapidXmlSaxHander.h"
#include "lark/platform/SAXRapidXmlWalker.h"
#include "lark/platform/XmlSaxHander.h"

namespace lark {

// Stops the build if tinyxml2 is configured with another depth limit; kMaxElementDepth must then
// change with it.
static_assert(SAXParser::kMaxElementDepth == TINYXML2_MAX_ELEMENT_DEPTH - 2,
              "both parsing paths must accept the same nesting");

bool SAXParser::init(const char* /*encoding*/) {
    return true;
}

bool SAXParser::parse(const char* xmlData, size_t dataLength) {
    if (_delegator == nullptr) {
        log("SAXParser::parse: no delegator is set");
        return false;
    }
    if (xmlData == nullptr || dataLength == 0) {
        log("SAXParser::parse: the document is empty");
        return false;
    }

    // The first argument turns on entity translation; whitespace is preserved so that text reaches
    // the delegator unchanged by collapsing.
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(xmlData, dataLength);
    // The walk delivers whatever the library kept; a malformed document
    // must still read as a failure to the caller.
    XmlSaxHander handler(this);
    document.Accept(&handler);
    if (document.Error()) {
        log("SAXParser::parse: XML error: %s", document.ErrorStr());
        return false;
    }
    return true;
}

bool SAXParser::parse(const std::string& filename) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils == nullptr) {
        log("SAXParser::parse: no file utilities to read '%s'", printableName(filename).c_str());
        return false;
    }
    Data data = fileUtils->getDataFromFile(filename);
    if (data.isNull()) {
        log("SAXParser::parse: '%s' is missing or empty", printableName(filename).c_str());
        return false;
    }
    // The bytes belong to data, which outlives this call. A missing delegator is noticed only
    // here, after the file has been read.
    return parse(reinterpret_cast<const char*>(data.getBytes()), static_cast<size_t>(data.getSize()));
}

bool SAXParser::parseInPlace(char* xmlData, size_t dataLength) {
    if (_delegator == nullptr) {
        log("SAXParser::parseInPlace: no delegator is set");
        return false;
    }
    if (xmlData == nullptr || dataLength == 0) {
        log("SAXParser::parseInPlace: the document is empty");
        return false;
    }
    RapidXmlSaxHander handler(this);
    return walkRapidXml(xmlData, dataLength, kMaxElementDepth, &handler);
}

}  // namespace lark
