/*
 * Finds a TMX document, runs a SAX parser over it with the map object as delegate, and hands each
 * element to its handler. An external tileset goes through a second parser with the same delegate,
 * so both documents share one stack of open element names, one skip depth and one refusal flag. A
 * name is pushed before its start handler runs and popped after its end handler, which lets
 * handlers tell their place by depth. A refusal does not stop the parser: it silences the element
 * handlers and turns the result of the public parse methods to false.
 */
#include "lark/scene/TMXMapInfo.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/NormalPath.h"
#include "lark/platform/UnloadableFiles.h"

namespace lark {

namespace {

constexpr std::size_t kExpectedObjectGroups = 4;

}  // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    return createAutoreleased<TMXMapInfo>(&TMXMapInfo::initWithTMXFile, tmxFile);
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createAutoreleased<TMXMapInfo>(&TMXMapInfo::initWithXML, tmxString, resourcePath);
}

TMXMapInfo::TMXMapInfo()
    : _orientation(tmx::kOrthogonal),
      _staggerAxis(tmx::kStaggerAxisY),
      _staggerIndex(tmx::kStaggerIndexEven),
      _hexSideLength(0),
      _parentElement(tmx::kParentNone),
      _parentGID(0),
      _layerAttribs(tmx::kDataXml),
      _storingCharacters(false),
      _xmlTileIndex(0),
      _currentFirstGID(-1),
      _recordFirstGID(true),
      _refused(false),
      _skippedDepth(0),
      _textPropertyDepth(0),
      _tileImagesReported(nullptr) {}

TMXMapInfo::~TMXMapInfo() = default;

// Resets the parsing state but not the records, the refusal flag or the tileset document cache, so
// it expects an object that has not read a document yet. An empty argument leaves the matching
// path member as it was.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) {
        _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    }
    if (!resourcePath.empty()) {
        _resources = resourcePath;
    }
    _objectGroups.reserve(kExpectedObjectGroups);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = tmx::kDataXml;
    _readingXmlTiles = false;
    _keptCells = 0;
    _keptTiles = 0;
    _parentElement = tmx::kParentNone;
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    // Told of by the name the game asked for: the resolved path of a
    // missing file is empty.
    if (_TMXFileName.empty()) {
        UnloadableFiles::notFound("TMX", tmxFile);
        return false;
    }
    return parseXMLFile(_TMXFileName);
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return parseXMLString(tmxString);
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    if (fullPath.empty()) {
        UnloadableFiles::notFound("TMX", xmlFilename);
        return false;
    }
    // The normal form gives one file one spelling, so "a/../b.tmx" and "b.tmx" compare equal among
    // the open documents. The flag is tested as well because a refused map can still be
    // well-formed XML.
    return parseDocumentFile(lexicallyNormalPath(fullPath)) && !_refused;
}

bool TMXMapInfo::parseDocumentFile(const std::string& fullPath) {
    return parseDocumentBytes(fullPath, FileUtils::getInstance()->getStringFromFile(fullPath));
}

bool TMXMapInfo::parseTilesetDocument(const std::string& fullPath) {
    auto found = _tilesetDocuments.find(fullPath);
    if (found == _tilesetDocuments.end()) {
        // A file that yields no bytes is kept as an empty entry, so later references fail in
        // parseDocumentBytes without reading it again.
        found =
            _tilesetDocuments.emplace(fullPath, FileUtils::getInstance()->getStringFromFile(fullPath)).first;
    }
    // The reference stays good while the document is parsed, even if more entries are added
    // meanwhile: std::map does not move its elements on insertion.
    const std::string& bytes = found->second;
    // Compares with what is left of the allowance instead of adding, so the sum cannot overflow,
    // and std::min keeps the unsigned subtraction from wrapping. With a limit of 100 and 70
    // counted, 30 bytes pass and 31 are refused.
    if (bytes.size() >
        kTMXMaxTilesetDocumentBytes - std::min(_tilesetDocumentBytes, kTMXMaxTilesetDocumentBytes)) {
        refuse("its tilesets name more than %zu bytes of tileset documents (each reference counts)",
               kTMXMaxTilesetDocumentBytes);
        return false;
    }
    _tilesetDocumentBytes += bytes.size();
    return parseDocumentBytes(fullPath, bytes);
}

bool TMXMapInfo::parseDocumentBytes(const std::string& fullPath, const std::string& bytes) {
    if (bytes.empty()) {
        log("TMX: \"%s\" cannot be read as XML", printableName(fullPath).c_str());
        return false;
    }
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    _openDocuments.push_back(fullPath);
    // A document that breaks off mid-way leaves its elements open: the
    // outer document goes on from where it was.
    const std::size_t openElements = _openElements.size();
    const std::size_t skippedDepth = _skippedDepth;
    const std::size_t textPropertyDepth = _textPropertyDepth;
    const bool parsed = parser.parse(bytes.data(), bytes.size());
    // For example, a tileset document breaking off inside its image leaves map, tileset, tileset,
    // image; cutting back to 2 names makes the outer tileset the innermost again. A stale skip
    // depth would likewise silence the outer document's elements.
    _openElements.resize(openElements);
    _skippedDepth = skippedDepth;
    _textPropertyDepth = textPropertyDepth;
    _openDocuments.pop_back();
    if (!parsed) {
        log("TMX: \"%s\" cannot be read as XML", printableName(fullPath).c_str());
    }
    return parsed;
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) {
        log("TMX: the document text is empty");
        return false;
    }
    SAXParser parser;
    parser.init("UTF-8");
    parser.setDelegator(this);
    if (!parser.parse(xmlString.data(), xmlString.size())) {
        log("TMX: the document text cannot be read as XML");
        return false;
    }
    return !_refused;
}

// Returns normally, so the calling handler has to leave by itself. A reason longer than 255
// characters is cut off.
void TMXMapInfo::refuse(const char* format, ...) {
    char reason[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(reason, sizeof(reason), format, arguments);
    va_end(arguments);
    // One line per read: later faults follow from the first.
    if (!_refused) {
        log("TMX: the map is refused: %s", reason);
    }
    _refused = true;
}

// To be called from a start handler, when the element is already on the stack. For an imagelayer
// directly in the map the depth is 2; an image inside opens and closes at 3, and only the end tag
// at 2 lifts the skip.
void TMXMapInfo::skipSubtree() {
    _skippedDepth = _openElements.size();
}

// With map, tileset, image open, level 0 is image, 2 is map and 3 gives the empty string, which is
// static because a reference is returned.
const std::string& TMXMapInfo::enclosingElement(std::size_t levels) const {
    static const std::string kNone;
    return levels < _openElements.size() ? _openElements[_openElements.size() - 1 - levels] : kNone;
}

// --- SAX delegate

void TMXMapInfo::startElement(SAXParser* /*parser*/, const char* name, const char** attributes) {
    if (name == nullptr) {
        return;
    }
    // Pushed even when the element is then ignored, since endElement pops for every end tag and
    // the skip depth relies on the count.
    _openElements.emplace_back(name);
    if (_refused || _skippedDepth != 0) {
        return;
    }
    ValueMap attributeMap;
    // The parser passes names and values alternately, ended by a null pointer.
    for (const char** pair = attributes; pair != nullptr && pair[0] != nullptr && pair[1] != nullptr;
         pair += 2) {
        attributeMap.emplace(pair[0], Value(pair[1]));
    }
    const std::string element = name;
    if (element == "map") {
        startMap(attributeMap);
    } else if (element == "tileset") {
        startTileset(attributeMap);
    } else if (element == "tileoffset") {
        startTileOffset(attributeMap);
    } else if (element == "image") {
        startImage(attributeMap);
    } else if (element == "layer") {
        startLayer(attributeMap);
    } else if (element == "objectgroup") {
        startObjectGroup(attributeMap);
    } else if (element == "data") {
        startData(attributeMap);
    } else if (element == "tile") {
        startTile(attributeMap);
    } else if (element == "imagelayer") {
        startImageLayer(attributeMap);
    } else if (element == "object") {
        startObject(attributeMap);
    } else if (element == "property") {
        startProperty(attributeMap);
    } else if (element == "polygon") {
        startPoints(attributeMap, "points");
    } else if (element == "polyline") {
        startPoints(attributeMap, "polylinePoints");
    }
}

void TMXMapInfo::endElement(SAXParser* /*parser*/, const char* name) {
    if (name == nullptr) {
        return;
    }
    if (_skippedDepth != 0) {
        // Compared before the pop below, while the closing element still counts towards the depth.
        if (_openElements.size() == _skippedDepth) {
            _skippedDepth = 0;
        }
    } else if (!_refused) {
        const std::string element = name;
        if (element == "data") {
            endData();
        } else if (element == "property") {
            endProperty();
        } else if (element == "map" || element == "layer" || element == "objectgroup" ||
                   element == "object") {
            _parentElement = tmx::kParentNone;
        } else if (element == "tileset") {
            _recordFirstGID = true;
        }
    }
    if (!_openElements.empty()) {
        _openElements.pop_back();
    }
}

void TMXMapInfo::characters(SAXParser* /*parser*/, const char* text, size_t length) {
    if (text == nullptr || _skippedDepth != 0) {
        return;
    }
    // A SAX parser may deliver one run of text in several pieces, so each is appended.
    if (_storingCharacters) {
        _currentString.append(text, length);
    }
    // Only the property's own text, not that of elements inside it.
    if (_textPropertyDepth != 0 && _textPropertyDepth == _openElements.size()) {
        _propertyText.append(text, length);
    }
}

}  // namespace lark
