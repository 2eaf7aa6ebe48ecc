// Reads a TMX document (XML from a map editor) into plain records: the map
// itself, its tilesets, tile layers and object groups, and free-form
// properties. Nothing is drawn here; TMXTiledMap builds its layers from
// these records.
//
// The document is untrusted. Whatever would leave a record unusable makes
// the whole read fail with a log line, so create() returns null: a map,
// layer or tileset without its size, a layer of more than kTMXMaxLayerCells
// cells or of a size that is not a whole number of cells, an unknown data
// encoding or compression, tile data that does not hold exactly the layer's
// cells (bad Base64, a lying compressed stream, short CSV), a tileset that
// refers to itself, layers that together keep more than kTMXMaxMapCells
// cells or hold more than kTMXMaxMapTiles tiles (empty layers count
// nothing), more than kTMXMaxTilesets tilesets or more than
// kTMXMaxTilesetDocumentBytes of external tileset documents parsed (each
// reference counts again; each document file is read once per map read),
// and malformed or too deeply nested XML. Elements that
// come before the record they belong to (a <data> outside a layer, an
// <object> before any object group, ...) are ignored with a log line. Each
// <data> element is decoded by its own encoding and compression only.
//
// An <image> or a <property> belongs to the element that holds it: only a
// tileset's own <image> gives it its picture, and a property lands in the
// map, layer, object group, object or tile that holds it; properties of
// anything else (a tileset, a group layer) are left out with a log line.
// A property without a value attribute takes its text (how the editor
// writes text of several lines). Image layers and the collision shapes of
// tiles are no part of the records: they are passed over whole.
//
// Elements handled: TMXMapElements.cpp. Main thread only (the content
// scale factor is read from the director).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Size.h"
#include "lark/platform/SAXParser.h"
#include "lark/scene/TMXObjectGroup.h"
#include "lark/scene/TMXRecords.h"

namespace lark {

// The numbers the map record and scripts use.
namespace tmx {
// Orientation.
constexpr int32_t kOrthogonal = 0;
constexpr int32_t kHexagonal = 1;
constexpr int32_t kIsometric = 2;
constexpr int32_t kStaggered = 3;
// Stagger axis and index.
constexpr int32_t kStaggerAxisX = 0;
constexpr int32_t kStaggerAxisY = 1;
constexpr int32_t kStaggerIndexOdd = 0;
constexpr int32_t kStaggerIndexEven = 1;
// Which record a following <property> belongs to.
constexpr int32_t kParentNone = 0;
constexpr int32_t kParentMap = 1;
constexpr int32_t kParentLayer = 2;
constexpr int32_t kParentObjectGroup = 3;
constexpr int32_t kParentObject = 4;
constexpr int32_t kParentTile = 5;
// How the current <data> element is written (bits).
constexpr int32_t kDataXml = 1 << 0;
constexpr int32_t kDataBase64 = 1 << 1;
constexpr int32_t kDataGzip = 1 << 2;
constexpr int32_t kDataZlib = 1 << 3;
constexpr int32_t kDataCsv = 1 << 4;
}  // namespace tmx

class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Autoreleased; null when the document cannot be read or is refused.
    static TMXMapInfo* create(const std::string& tmxFile);
    // The document in memory; external tilesets and images are looked up
    // in `resourcePath`.
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    // --- SAX delegate
    void startElement(SAXParser* parser, const char* name, const char** attributes) override;
    void endElement(SAXParser* parser, const char* name) override;
    void characters(SAXParser* parser, const char* text, size_t length) override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    // False for a missing, empty, malformed or refused document.
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    int32_t getOrientation() const { return _orientation; }
    void setOrientation(int32_t orientation) { _orientation = orientation; }
    int32_t getStaggerAxis() const { return _staggerAxis; }
    void setStaggerAxis(int32_t axis) { _staggerAxis = axis; }
    int32_t getStaggerIndex() const { return _staggerIndex; }
    void setStaggerIndex(int32_t index) { _staggerIndex = index; }
    int32_t getHexSideLength() const { return _hexSideLength; }
    void setHexSideLength(int32_t length) { _hexSideLength = length; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int32_t getParentElement() const { return _parentElement; }
    void setParentElement(int32_t element) { _parentElement = element; }
    int32_t getParentGID() const { return _parentGID; }
    void setParentGID(int32_t gid) { _parentGID = gid; }
    int32_t getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int32_t attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getExternalTilesetFileName() const { return _externalTilesetFilename; }

    TMXMapInfo(const TMXMapInfo&) = delete;
    TMXMapInfo& operator=(const TMXMapInfo&) = delete;

private:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // Parses one file with this object as the delegate; the path is open
    // (for the self-reference check) while it is read.
    bool parseDocumentFile(const std::string& fullPath);
    // The same over the document's bytes (read once by the caller).
    bool parseDocumentBytes(const std::string& fullPath, const std::string& bytes);
    // An external tileset document, read from its file at its first
    // reference in this read and counted at every one.
    bool parseTilesetDocument(const std::string& fullPath);
    // Makes the read fail; the reason is logged.
    void refuse(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- one handler per element (TMXMapElements.cpp)
    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startExternalTileset(const ValueMap& attributes, const std::string& source);
    void startTileOffset(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startImageLayer(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    // A layer whose data was read: an empty one lets its cells go, the
    // others count against the map's bounds on cells and tiles.
    void settleLayerCells(TMXLayerInfo* layer);
    void endProperty();
    // Stores one property in the record that holds it.
    void storeProperty(const std::string& name, const Value& value);
    // The element `levels` above the one being handled (0: that one);
    // empty above the outermost.
    const std::string& enclosingElement(std::size_t levels) const;
    // Passes over the element being handled and everything inside it.
    void skipSubtree();
    // The directory part of the TMX file name, or the resources directory
    // (with a "/" when `alwaysSlash` or the directory is not empty).
    std::string resolveBesideMap(const std::string& source, bool alwaysSlash) const;
    // The last object of the last object group, or null (logged).
    ValueMap* lastObject(const char* element);

    int32_t _orientation;
    int32_t _staggerAxis;
    int32_t _staggerIndex;
    int32_t _hexSideLength;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int32_t _parentElement;
    int32_t _parentGID;
    int32_t _layerAttribs;
    bool _storingCharacters;
    ValueMap _properties;
    std::size_t _xmlTileIndex;
    // The cells the layers read so far keep, and their tiles.
    std::size_t _keptCells = 0;
    std::size_t _keptTiles = 0;
    // Inside the <data> of a layer in plain XML, whose <tile>s are its cells.
    bool _readingXmlTiles = false;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int32_t _currentFirstGID;
    bool _recordFirstGID;
    std::string _externalTilesetFilename;

    // Documents being read, outermost first (in their normal form): a
    // tileset naming one of them would never end.
    std::vector<std::string> _openDocuments;
    // External tileset documents read so far, by normal path (empty: no
    // bytes), and the bytes of them parsed, every reference counted.
    std::map<std::string, std::string> _tilesetDocuments;
    std::size_t _tilesetDocumentBytes = 0;
    // Set by refuse(): the read fails whatever the XML parser says.
    bool _refused;
    // Names of the open elements, outermost first. An external tileset's
    // document goes on from the element that names it.
    std::vector<std::string> _openElements;
    // Non-zero while passing over a subtree: the depth of its root.
    std::size_t _skippedDepth;
    // The depth of a <property> whose text is its value, 0 when none; the
    // text collected so far and the property's name.
    std::size_t _textPropertyDepth;
    std::string _propertyText;
    std::string _textPropertyName;
    // The tileset whose tile images were last reported (once per tileset).
    const TMXTilesetInfo* _tileImagesReported;
};

}  // namespace lark
