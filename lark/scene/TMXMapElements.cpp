// One handler per TMX element: the records each element creates or fills.
#include <cmath>
#include <cstdint>
#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/NormalPath.h"
#include "lark/scene/Director.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXTileData.h"

namespace lark {

namespace {

// Only a first reservation: longer point lists still grow.
constexpr std::size_t kExpectedPolygonPoints = 10;

// Returns a reference into the map, or to one shared null value when the name is missing, so it
// must not be kept longer than the map. Callers that must tell a missing attribute from a given
// one use isNull() or hasAttribute().
const Value& attribute(const ValueMap& attributes, const char* name) {
    static const Value kMissing;
    const auto found = attributes.find(name);
    return found != attributes.end() ? found->second : kMissing;
}

bool hasAttribute(const ValueMap& attributes, const char* name) {
    return attributes.find(name) != attributes.end();
}

// Truncated toward zero; not-a-number gives 0 and values beyond the
// integer range its nearest end.
int32_t truncatedInt(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    // The ends are tested before the cast, because casting a double outside the integer range is
    // undefined. So 3e9 gives 2147483647, and -2.7 gives -2.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min())) {
        return std::numeric_limits<int32_t>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max())) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(value);
}

// Two 32-bit values cannot overflow the 64-bit sum, so 2147483647 + 5 is held at 2147483647 and
// does not wrap to a negative number.
int32_t clampedSum(int64_t a, int64_t b) {
    const int64_t sum = a + b;
    return static_cast<int32_t>(std::max<int64_t>(
        std::numeric_limits<int32_t>::min(), std::min<int64_t>(std::numeric_limits<int32_t>::max(), sum)));
}

// A size of two numbers that must both be given, finite and not negative.
bool readSize(const ValueMap& attributes, const char* widthName, const char* heightName, Size* size) {
    // Zero is accepted. On failure *size keeps its old value, so callers must test the result
    // before they rely on it.
    if (!hasAttribute(attributes, widthName) || !hasAttribute(attributes, heightName)) {
        return false;
    }
    const float width = attribute(attributes, widthName).asFloat();
    const float height = attribute(attributes, heightName).asFloat();
    if (!(std::isfinite(width) && std::isfinite(height) && width >= 0.0f && height >= 0.0f)) {
        return false;
    }
    *size = Size(width, height);
    return true;
}

// startObject() divides by this, so a scale that is zero, negative or not finite is replaced by 1.
float mapContentScale() {
    const float scale = Director::getInstance()->getContentScaleFactor();
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

}  // namespace

// A map named "maps/town.tmx" turns the source "tiles.png" into "maps/tiles.png". Only a file name
// without any slash falls back to the _resources folder.
std::string TMXMapInfo::resolveBesideMap(const std::string& source, bool alwaysSlash) const {
    const std::size_t slash = _TMXFileName.find_last_of('/');
    if (slash != std::string::npos) {
        return _TMXFileName.substr(0, slash + 1) + source;
    }
    return _resources + (alwaysSlash || !_resources.empty() ? "/" : "") + source;
}

// Must run before the groups and objects of the map: startObjectGroup() and startObject()
// calculate with the _tileSize and _mapSize set here.
void TMXMapInfo::startMap(const ValueMap& attributes) {
    const std::string orientation = attribute(attributes, "orientation").asString();
    // An orientation that matches none of these names leaves the field as it was; the stagger axis
    // below is treated the same way.
    if (orientation == "orthogonal") {
        _orientation = tmx::kOrthogonal;
    } else if (orientation == "isometric") {
        _orientation = tmx::kIsometric;
    } else if (orientation == "hexagonal") {
        _orientation = tmx::kHexagonal;
    } else if (orientation == "staggered") {
        _orientation = tmx::kStaggered;
    }
    const std::string axis = attribute(attributes, "staggeraxis").asString();
    if (axis == "x") {
        _staggerAxis = tmx::kStaggerAxisX;
    } else if (axis == "y") {
        _staggerAxis = tmx::kStaggerAxisY;
    }
    const std::string index = attribute(attributes, "staggerindex").asString();
    if (index == "odd") {
        _staggerIndex = tmx::kStaggerIndexOdd;
    } else if (index == "even") {
        _staggerIndex = tmx::kStaggerIndexEven;
    } else if (_orientation == tmx::kStaggered) {
        // Staggered maps written before the stagger index existed shift
        // the odd rows, and the editor still reads a missing index so.
        _staggerIndex = tmx::kStaggerIndexOdd;
    }
    _hexSideLength = truncatedInt(attribute(attributes, "hexsidelength").asFloat());
    if (!readSize(attributes, "width", "height", &_mapSize) ||
        !readSize(attributes, "tilewidth", "tileheight", &_tileSize)) {
        refuse("<map> needs a width, height, tilewidth and tileheight that are numbers of at least 0");
        return;
    }
    _parentElement = tmx::kParentMap;
}

// Handles both forms of the element: with a source it hands over to startExternalTileset(),
// otherwise it makes the record itself. Tile offsets, images and tiles that follow go to the last
// record in _tilesets.
void TMXMapInfo::startTileset(const ValueMap& attributes) {
    const std::string source = attribute(attributes, "source").asString();
    if (!source.empty()) {
        startExternalTileset(attributes, source);
        return;
    }
    if (_tilesets.size() >= kTMXMaxTilesets) {
        refuse("it has more than %zu tilesets", kTMXMaxTilesets);
        return;
    }
    auto* tileset = new TMXTilesetInfo();
    tileset->_name = attribute(attributes, "name").asString();
    if (_recordFirstGID) {
        tileset->_firstGid = static_cast<uint32_t>(std::max(0, attribute(attributes, "firstgid").asInt()));
    } else {
        // The number comes from the map's <tileset> element, where startExternalTileset() read it
        // before opening the document. It is used once and then cleared, so that a later tileset
        // cannot take it again.
        tileset->_firstGid = static_cast<uint32_t>(std::max(0, _currentFirstGID));
        _currentFirstGID = 0;
    }
    tileset->_spacing = attribute(attributes, "spacing").asInt();
    tileset->_margin = attribute(attributes, "margin").asInt();
    if (!readSize(attributes, "tilewidth", "tileheight", &tileset->_tileSize)) {
        refuse("tileset \"%.64s\" needs a tilewidth and tileheight of at least 0", tileset->_name.c_str());
        tileset->release();
        return;
    }
    // The list keeps its own reference, so the one from new is given up right after.
    _tilesets.pushBack(tileset);
    tileset->release();
}

void TMXMapInfo::startExternalTileset(const ValueMap& attributes, const std::string& source) {
    _externalTilesetFilename = source;
    const std::string path =
        lexicallyNormalPath(FileUtils::getInstance()->fullPathForFilename(resolveBesideMap(source, true)));
    // A document that refers to itself, directly or through another, would be parsed inside itself
    // without end. Paths are compared in normal form, so a detour such as "a/../b.tsx" still
    // matches "b.tsx".
    for (const std::string& open : _openDocuments) {
        if (open == path) {
            refuse("tileset \"%.128s\" refers to a document that is being read", source.c_str());
            return;
        }
    }
    // Both fields are set before the document is parsed, because startTileset() reads them when it
    // makes the record.
    _currentFirstGID = std::max(0, attribute(attributes, "firstgid").asInt());
    _recordFirstGID = false;
    if (path.empty() || !parseTilesetDocument(path)) {
        // The map goes on without this tileset.
        log("TMX: the external tileset \"%s\" is not read", printableName(source).c_str());
    }
}

void TMXMapInfo::startTileOffset(const ValueMap& attributes) {
    TMXTilesetInfo* tileset = _tilesets.back();
    if (tileset == nullptr) {
        log("TMX: <tileoffset> before any <tileset> is ignored");
        return;
    }
    // Kept as the document gives it, with y downward; positionForHexagonal() therefore adds x but
    // subtracts y.
    tileset->_tileOffset = Vec2(static_cast<float>(attribute(attributes, "x").asDouble()),
                                static_cast<float>(attribute(attributes, "y").asDouble()));
}

void TMXMapInfo::startImage(const ValueMap& attributes) {
    TMXTilesetInfo* tileset = _tilesets.back();
    if (tileset == nullptr) {
        log("TMX: <image> before any <tileset> is ignored");
        return;
    }
    // The same element name occurs in several places, so the element directly around it decides
    // whether this is the tileset's picture.
    const std::string& holder = enclosingElement(1);
    if (holder == "tile") {
        // A tileset of one image per tile: its layers cannot be cut from
        // one picture.
        if (_tileImagesReported != tileset) {
            log("TMX: tileset \"%s\" has an image per tile, which is not drawn",
                printableName(tileset->_name).c_str());
            _tileImagesReported = tileset;
        }
        return;
    }
    if (holder != "tileset") {
        log("TMX: an <image> in <%.32s> is not a tileset's picture and is ignored", holder.c_str());
        return;
    }
    const std::string source = attribute(attributes, "source").asString();
    if (source.empty()) {
        refuse("the <image> of tileset \"%.64s\" has no source", tileset->_name.c_str());
        return;
    }
    tileset->_originSourceImage = source;
    tileset->_sourceImage = resolveBesideMap(source, false);
}

void TMXMapInfo::startImageLayer(const ValueMap& attributes) {
    log("TMX: image layer \"%.64s\" is not drawn and is passed over",
        attribute(attributes, "name").asString().c_str());
    // Without this, an <image> inside would reach startImage() and be reported a second time.
    skipSubtree();
}

void TMXMapInfo::startLayer(const ValueMap& attributes) {
    auto* layer = new TMXLayerInfo();
    layer->_name = attribute(attributes, "name").asString();
    Size size;
    const bool sized = readSize(attributes, "width", "height", &size);
    layer->_layerSize = size;
    // Whole numbers are required because the cells are counted and indexed from this size. The
    // product is taken in double, as a float would round large cell counts near the limit. A layer
    // of 3 by 2.5 is refused; one with no cells passes.
    if (!sized || std::floor(size.width) != size.width || std::floor(size.height) != size.height ||
        static_cast<double>(size.width) * static_cast<double>(size.height) >
            static_cast<double>(kTMXMaxLayerCells)) {
        refuse("layer \"%.64s\" needs a width and height of whole cells, at most %zu cells in all",
               layer->_name.c_str(), kTMXMaxLayerCells);
        layer->release();
        return;
    }
    const Value& visible = attribute(attributes, "visible");
    // A layer without the attribute is visible.
    layer->_visible = visible.isNull() || visible.asBool();
    const Value& opacity = attribute(attributes, "opacity");
    if (!opacity.isNull()) {
        // Out-of-range opacities are held to the nearest end, not wrapped.
        const double scaled = opacity.asDouble() * 255.0;
        // 0.5 scales to 127.5 and is stored as 127, 1.5 is held at 255 and -1 at 0. Not-a-number
        // counts as fully opaque, and it is tested first because a cast of it would be undefined.
        layer->_opacity =
            std::isnan(scaled) ? 255 : static_cast<unsigned char>(std::max(0.0, std::min(255.0, scaled)));
    }
    layer->_offset = Vec2(attribute(attributes, "x").asFloat(), attribute(attributes, "y").asFloat());
    _layers.pushBack(layer);
    layer->release();
    // startData(), endData() and startTile() take the last layer as theirs only while this is set.
    // A refused layer returns earlier and does not set it.
    _parentElement = tmx::kParentLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& attributes) {
    if (enclosingElement(1) == "tile") {
        // A tile's collision shapes, in the tile's own coordinates: not
        // one of the map's object groups.
        log("TMX: the shapes of tile %d are not one of the map's object groups and are passed over",
            _parentGID);
        skipSubtree();
        return;
    }
    auto* group = new TMXObjectGroup();
    // The offset is given in tiles and stored in pixels: x="2" with tiles 32 wide gives 64.
    // startObject() and startPoints() add it to what they read.
    group->setGroupName(attribute(attributes, "name").asString());
    group->setPositionOffset(Vec2(attribute(attributes, "x").asFloat() * _tileSize.width,
                                  attribute(attributes, "y").asFloat() * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _parentElement = tmx::kParentObjectGroup;
}

// Chooses how the layer's cells are read and leaves the choice in _layerAttribs for endData().
// Encoded text is gathered in _currentString first and decoded at the end; plain XML cells are
// written one by one by startTile().
void TMXMapInfo::startData(const ValueMap& attributes) {
    TMXLayerInfo* layer = _layers.back();
    if (layer == nullptr || _parentElement != tmx::kParentLayer) {
        log("TMX: <data> outside a <layer> is ignored");
        return;
    }
    const std::string encoding = attribute(attributes, "encoding").asString();
    const std::string compression = attribute(attributes, "compression").asString();
    // Every <data> is read by its own encoding: flags of an earlier layer
    // must not decide how this one decodes.
    _layerAttribs = 0;
    _xmlTileIndex = 0;
    // Text left from earlier data would otherwise be decoded as the start of this layer.
    _currentString.clear();
    if (encoding == "base64") {
        _layerAttribs = tmx::kDataBase64;
        if (compression == "gzip") {
            // Added to the Base64 bit, not put in its place: endData() tests that bit first and
            // then the compression. With neither compression bit set, it decodes uncompressed
            // data.
            _layerAttribs |= tmx::kDataGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= tmx::kDataZlib;
        } else if (!compression.empty()) {
            refuse("layer \"%.64s\": unknown compression \"%.32s\"", layer->_name.c_str(),
                   compression.c_str());
            return;
        }
        _storingCharacters = true;
        return;
    }
    if (!compression.empty()) {
        refuse("layer \"%.64s\": compression \"%.32s\" without Base64", layer->_name.c_str(),
               compression.c_str());
        return;
    }
    if (encoding.empty()) {
        // The cells are made with the first <tile>: data without any keeps
        // none.
        _layerAttribs = tmx::kDataXml;
        _readingXmlTiles = true;
        layer->adoptTiles(nullptr);
    } else if (encoding == "csv") {
        _layerAttribs = tmx::kDataCsv;
        _storingCharacters = true;
    } else {
        // No flag is set on this path, so endData() finds nothing to decode.
        refuse("layer \"%.64s\": unknown encoding \"%.32s\"", layer->_name.c_str(), encoding.c_str());
    }
}

// Finishes what startData() began. The decoders give null when the text cannot be used, and that
// refuses the map; otherwise the layer takes over the array through adoptTiles().
void TMXMapInfo::endData() {
    TMXLayerInfo* layer = _layers.back();
    if (layer == nullptr || _parentElement != tmx::kParentLayer) {
        return;
    }
    if ((_layerAttribs & tmx::kDataBase64) != 0) {
        _storingCharacters = false;
        const tmx_data::Compression compression =
            (_layerAttribs & tmx::kDataGzip) != 0   ? tmx_data::Compression::Gzip
            : (_layerAttribs & tmx::kDataZlib) != 0 ? tmx_data::Compression::Zlib
                                                    : tmx_data::Compression::None;
        uint32_t* cells =
            tmx_data::decodeBase64(_currentString, compression, layer->cellCount(), layer->_name);
        // Cleared before the result is tested, so the text is dropped on failure too.
        _currentString.clear();
        if (cells == nullptr) {
            refuse("layer \"%.64s\": its tile data is refused", layer->_name.c_str());
            return;
        }
        layer->adoptTiles(cells);
        settleLayerCells(layer);
    } else if ((_layerAttribs & tmx::kDataCsv) != 0) {
        _storingCharacters = false;
        uint32_t* cells = tmx_data::decodeCsv(_currentString, layer->cellCount(), layer->_name);
        _currentString.clear();
        if (cells == nullptr) {
            refuse("layer \"%.64s\": its tile data is refused", layer->_name.c_str());
            return;
        }
        layer->adoptTiles(cells);
        settleLayerCells(layer);
    } else if ((_layerAttribs & tmx::kDataXml) != 0) {
        _xmlTileIndex = 0;
        // From here on, a <tile> in the layer is no longer taken as a cell.
        _readingXmlTiles = false;
        settleLayerCells(layer);
    }
}

// Drops the cells of a layer without tiles and adds the others to the totals of the map. Runs once
// for each layer's data, after its last cell is in place, since a second run would count the same
// cells again.
void TMXMapInfo::settleLayerCells(TMXLayerInfo* layer) {
    if (layer->_tiles == nullptr) {
        return;
    }
    const std::size_t cells = layer->cellCount();
    std::size_t tiles = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        // Only the bits of the mask make a tile: a cell with other bits set but an id of 0 counts
        // as empty.
        tiles += (layer->_tiles[i] & kTMXTileIdMask) != 0 ? 1 : 0;
    }
    if (tiles == 0) {
        // From then on the layer has null tiles, and it adds nothing to the totals below.
        layer->adoptTiles(nullptr);
        return;
    }
    // These totals run over the layers read so far, so layers that each keep within
    // kTMXMaxLayerCells can still be refused together.
    _keptCells += cells;
    _keptTiles += tiles;
    if (_keptCells > kTMXMaxMapCells) {
        refuse("layer \"%.64s\": the layers keep more than %zu cells in all", layer->_name.c_str(),
               kTMXMaxMapCells);
    } else if (_keptTiles > kTMXMaxMapTiles) {
        refuse("layer \"%.64s\": the layers hold more than %zu tiles in all", layer->_name.c_str(),
               kTMXMaxMapTiles);
    }
}

// Serves two elements of the same name: in a layer's data a <tile> is the next cell, in a tileset
// it describes one tile. _parentElement tells them apart.
void TMXMapInfo::startTile(const ValueMap& attributes) {
    if (_parentElement == tmx::kParentLayer) {
        TMXLayerInfo* layer = _layers.back();
        if (layer == nullptr || !_readingXmlTiles) {
            log("TMX: a layer <tile> outside plain XML <data> is ignored");
            return;
        }
        // Tiles beyond the layer's cells are ignored.
        if (_xmlTileIndex < layer->cellCount()) {
            if (layer->_tiles == nullptr) {
                uint32_t* cells = tmx_data::emptyCells(layer->cellCount());
                if (cells == nullptr) {
                    refuse("layer \"%.64s\": no memory for its cells", layer->_name.c_str());
                    return;
                }
                layer->adoptTiles(cells);
            }
            // Cells are filled in document order, so the third <tile> goes to index 2. If there
            // are fewer tiles than cells, the rest stay as emptyCells() made them.
            layer->_tiles[_xmlTileIndex++] = attribute(attributes, "gid").asUnsignedInt();
        }
        return;
    }
    TMXTilesetInfo* tileset = _tilesets.back();
    if (tileset == nullptr) {
        log("TMX: <tile> before any <tileset> is ignored");
        return;
    }
    // Added in 64 bits, so that a large id cannot wrap round to the GID of another tile before the
    // range is checked. A first GID of 1 and id 5 give 6.
    const int64_t gid = static_cast<int64_t>(tileset->_firstGid) + attribute(attributes, "id").asInt();
    if (gid < std::numeric_limits<int32_t>::min() || gid > std::numeric_limits<int32_t>::max()) {
        log("TMX: <tile> id %lld is outside the GIDs and is ignored", static_cast<long long>(gid));
        // Its properties must not reach the tile before it.
        _parentElement = tmx::kParentNone;
        return;
    }
    _parentGID = static_cast<int32_t>(gid);
    // Starts with an empty map even if the GID was seen before, so a repeated <tile> drops the
    // properties of the earlier one. storeProperty() finds the entry again through _parentGID.
    _tileProperties[_parentGID] = Value(ValueMap());
    _parentElement = tmx::kParentTile;
}

// Adds one object to the last group, in the coordinates of the map's nodes. The properties and
// points that follow find it through lastObject().
void TMXMapInfo::startObject(const ValueMap& attributes) {
    TMXObjectGroup* group = _objectGroups.back();
    if (group == nullptr) {
        log("TMX: <object> before any <objectgroup> is ignored");
        return;
    }
    ValueMap object;
    // Attributes that are missing still get a key, with a null value. The width and height copied
    // here are replaced below by scaled numbers.
    for (const char* key : {"name", "type", "width", "height", "gid", "id"}) {
        object[key] = attribute(attributes, key);
    }
    const float scale = mapContentScale();
    const Vec2& offset = group->getPositionOffset();
    const auto x = static_cast<float>(attribute(attributes, "x").asInt());
    const auto y = static_cast<float>(attribute(attributes, "y").asInt());
    const auto width = static_cast<float>(attribute(attributes, "width").asInt());
    const auto height = static_cast<float>(attribute(attributes, "height").asInt());
    // The document measures y downward from the top; the map's nodes
    // measure it upward from the bottom edge. A tile object's y is
    // already its bottom edge, other objects' their top edge.
    const bool bottomEdge = !attribute(attributes, "gid").asString().empty();
    object["x"] = Value((x + offset.x) / scale);
    // On a map 10 tiles high with tiles of 32, an object at y 64 with height 32 ends at 320 - 64 -
    // 32 = 224, without offset and at scale 1. A tile object at the same y gives 256.
    object["y"] =
        Value((_mapSize.height * _tileSize.height - y - offset.y - (bottomEdge ? 0.0f : height)) / scale);
    object["width"] = Value(width / scale);
    object["height"] = Value(height / scale);
    group->getObjects().emplace_back(std::move(object));
    _parentElement = tmx::kParentObject;
}

// The pointer leads into the group's list, and adding another object may move the entries, so it
// is for immediate use only. The element name serves the message alone.
ValueMap* TMXMapInfo::lastObject(const char* element) {
    TMXObjectGroup* group = _objectGroups.back();
    if (group == nullptr || group->getObjects().empty() ||
        group->getObjects().back().getType() != Value::Type::MAP) {
        log("TMX: <%s> before any <object> is ignored", element);
        return nullptr;
    }
    return &group->getObjects().back().asValueMap();
}

void TMXMapInfo::startProperty(const ValueMap& attributes) {
    if (!hasAttribute(attributes, "name")) {
        log("TMX: a <property> without a name is ignored");
        return;
    }
    const std::string name = attribute(attributes, "name").asString();
    // A depth other than 0 means that a property without a value attribute is still open.
    if (_textPropertyDepth != 0) {
        // A member of a property whose value is made of properties.
        log("TMX: property \"%.64s\" inside property \"%.64s\" is not kept", name.c_str(),
            _textPropertyName.c_str());
        return;
    }
    if (!hasAttribute(attributes, "value")) {
        // Text of several lines is written as the element's text.
        _textPropertyDepth = _openElements.size();
        _textPropertyName = name;
        _propertyText.clear();
        return;
    }
    storeProperty(name, attribute(attributes, "value"));
}

void TMXMapInfo::endProperty() {
    if (_textPropertyDepth == 0 || _textPropertyDepth != _openElements.size()) {
        return;
    }
    _textPropertyDepth = 0;
    // No text at all reads as no value, as a missing attribute does.
    storeProperty(_textPropertyName, _propertyText.empty() ? Value() : Value(_propertyText));
    _propertyText.clear();
}

void TMXMapInfo::storeProperty(const std::string& name, const Value& value) {
    // The element that holds the <properties> (or the <property> itself).
    const std::string& holder = enclosingElement(enclosingElement(1) == "properties" ? 2 : 1);
    // The owner is chosen by the element that holds the property, not by _parentElement alone, so
    // properties of elements without a record reach the message at the end and not the last layer
    // or object.
    if (holder == "map") {
        // The first of two equal names stays.
        _properties.emplace(name, value);
    } else if (holder == "layer") {
        if (TMXLayerInfo* layer = _layers.back()) {
            layer->getProperties().emplace(name, value);
        }
    } else if (holder == "objectgroup") {
        if (TMXObjectGroup* group = _objectGroups.back()) {
            group->getProperties().emplace(name, value);
        }
    } else if (holder == "object") {
        // The last of two equal names stays.
        if (ValueMap* object = lastObject("property")) {
            (*object)[name] = value;
        }
    } else if (holder == "tile" && _parentElement == tmx::kParentTile) {
        Value& tile = _tileProperties[_parentGID];
        if (tile.getType() != Value::Type::MAP) {
            tile = Value(ValueMap());
        }
        tile.asValueMap()[name] = value;
    } else {
        // A tileset's, a group layer's or a class member's: the records
        // have no place for it, and it is no property of the map.
        log("TMX: property \"%.64s\" of <%.32s> is not kept", name.c_str(), holder.c_str());
    }
}

// Turns text such as "0,0 32,0 32,16" into a list of points stored in the last object under the
// given key. With a group offset of 10,5 the points are 10,5 then 42,5 then 42,21. Unlike the
// object's own position, they keep y downward and are not divided by the content scale.
void TMXMapInfo::startPoints(const ValueMap& attributes, const char* key) {
    ValueMap* object = lastObject(key);
    if (object == nullptr) {
        return;
    }
    const std::string text = attribute(attributes, "points").asString();
    // Without any points the object does not get the key at all.
    if (text.empty()) {
        return;
    }
    const Vec2& offset = _objectGroups.back()->getPositionOffset();
    // The offset loses its fraction before it is added, so 10.9 counts as 10.
    const int32_t offsetX = truncatedInt(offset.x);
    const int32_t offsetY = truncatedInt(offset.y);
    ValueVector points;
    points.reserve(kExpectedPolygonPoints);
    std::size_t start = 0;
    // After the last pair, start is one past the size and the loop ends. Equality is let through,
    // so text that ends in a space yields one more point, with neither x nor y.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string pair = text.substr(start, end - start);
        ValueMap point;
        const std::size_t comma = pair.find(',');
        const std::string xText = pair.substr(0, comma);
        // A missing half leaves out its key: "5" gives a point with x only, and ",7" one with y
        // only.
        if (!xText.empty()) {
            point["x"] = Value(clampedSum(Value(xText).asInt(), offsetX));
        }
        if (comma != std::string::npos && comma + 1 < pair.size()) {
            // Stops at a second comma, so "1,2,3" gives y = 2. Without one, find() returns npos
            // and the huge length simply runs to the end of the pair.
            const std::string yText = pair.substr(comma + 1, pair.find(',', comma + 1) - comma - 1);
            point["y"] = Value(clampedSum(Value(yText).asInt(), offsetY));
        }
        points.emplace_back(std::move(point));
        start = end + 1;
    }
    (*object)[key] = Value(std::move(points));
}

}  // namespace lark
