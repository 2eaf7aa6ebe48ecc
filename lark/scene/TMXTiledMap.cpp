/*
 * Builds a map node from a parsed TMX document, read from a file or from text. Both init paths get
 * a TMXMapInfo and hand it to buildWithMapInfo, which copies the map's values and turns the
 * visible layer records into TMXLayer children. For each of those, parseLayer rejects a layer
 * without cells, picks a single tileset by the layer's largest GID and has the layer set up its
 * tiles. A layer that fails is logged and skipped while the rest of the map is still built. The
 * lookups afterwards read the children and the copied values, not the document.
 */
#include "lark/scene/TMXTiledMap.h"

#include <algorithm>
#include <cstdio>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXRecords.h"

namespace lark {

TMXTiledMap* TMXTiledMap::create(const std::string& tmxFile) {
    return createAutoreleased<TMXTiledMap>(&TMXTiledMap::initWithTMXFile, tmxFile);
}

TMXTiledMap* TMXTiledMap::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createAutoreleased<TMXTiledMap>(&TMXTiledMap::initWithXML, tmxString, resourcePath);
}

TMXTiledMap::TMXTiledMap() : _mapOrientation(tmx::kOrthogonal), _tmxLayerNum(0) {}

TMXTiledMap::~TMXTiledMap() = default;

bool TMXTiledMap::initWithTMXFile(const std::string& tmxFile) {
    if (tmxFile.empty()) {
        log("TMXTiledMap: the file name is empty");
        return false;
    }
    _tmxFile = tmxFile;
    // buildWithMapInfo only ever enlarges the content size, so it has to start from zero.
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
    if (mapInfo == nullptr) {
        // A missing file has been told of once by its name, as every loader
        // does; a map asked for every frame adds nothing to that.
        if (!FileUtils::getInstance()->fullPathForFilename(tmxFile).empty()) {
            log("TMXTiledMap: \"%s\" gives no map", printableName(tmxFile).c_str());
        }
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

bool TMXTiledMap::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    // The document text itself is kept here, so getResourceFile() returns the XML and not a path
    // for a map made this way.
    _tmxFile = tmxString;
    setContentSize(Size::ZERO);
    TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
    if (mapInfo == nullptr) {
        // An empty map would read as a success to the caller.
        log("TMXTiledMap: the document text gives no map");
        return false;
    }
    buildWithMapInfo(mapInfo);
    return true;
}

void TMXTiledMap::buildWithMapInfo(TMXMapInfo* mapInfo) {
    _mapSize = mapInfo->getMapSize();
    _tileSize = mapInfo->getTileSize();
    _mapOrientation = mapInfo->getOrientation();
    _objectGroups = mapInfo->getObjectGroups();
    _properties = mapInfo->getProperties();
    _tileProperties = mapInfo->getTileProperties();

    int32_t index = 0;
    // A hidden layer takes no index, but a visible one that fails does. With four layers of which
    // the second is hidden and the third fails, the children get 0 and 2, and the layer number
    // becomes 3.
    for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
        if (!layerInfo->_visible) {
            continue;
        }
        if (TMXLayer* layer = parseLayer(layerInfo, mapInfo)) {
            addChild(layer, index, index);
            const Size& mine = getContentSize();
            const Size& theirs = layer->getContentSize();
            // Width and height grow separately, so the map covers its largest layer in each
            // direction even when no single layer has both extremes.
            setContentSize(Size(std::max(mine.width, theirs.width), std::max(mine.height, theirs.height)));
        }
        ++index;
    }
    _tmxLayerNum = index;
}

TMXLayer* TMXTiledMap::parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    // This test has to come before tilesetForLayer, which reads the cells without checking the
    // pointer.
    if (layerInfo->_tiles == nullptr) {
        log("TMXTiledMap: layer \"%s\" has no tiles and is left out",
            printableName(layerInfo->_name).c_str());
        return nullptr;
    }
    TMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    if (tileset == nullptr) {
        log("TMXTiledMap: layer \"%s\" has no tile of any tileset and is left out",
            printableName(layerInfo->_name).c_str());
        return nullptr;
    }
    TMXLayer* layer = TMXLayer::create(tileset, layerInfo, mapInfo);
    if (layer == nullptr) {
        log("TMXTiledMap: layer \"%s\" cannot be made and is left out",
            printableName(layerInfo->_name).c_str());
        return nullptr;
    }
    layer->setupTiles();
    return layer;
}

TMXTilesetInfo* TMXTiledMap::tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) const {
    const std::size_t cells = layerInfo->cellCount();
    const Vector<TMXTilesetInfo*>& tilesets = mapInfo->getTilesets();
    // The last tileset, in document order, that some cell reaches: the last
    // whose first GID is at most the largest GID of the layer. One pass over
    // the cells, whatever the number of tilesets.
    uint32_t largest = 0;
    for (std::size_t i = 0; i < cells; ++i) {
        // The flip flags are masked off first; otherwise a flipped tile 5, stored as 0x80000005,
        // would count as larger than any plain GID.
        largest = std::max(largest, layerInfo->_tiles[i] & kTMXTileIdMask);
    }
    // Zero means that all the cells are empty or that cellCount() gave 0, so there is nothing to
    // draw.
    if (largest == 0) {
        return nullptr;
    }
    // With first GIDs 1, 101 and 201 and a largest GID of 150, the third tileset is passed over
    // and the second is returned. The search relies on first GIDs rising in document order. The
    // decrement inside the test lets the unsigned index stop after 0.
    for (std::size_t k = tilesets.size(); k-- > 0;) {
        TMXTilesetInfo* tileset = tilesets.at(k);
        if (largest >= tileset->_firstGid) {
            return tileset;
        }
    }
    return nullptr;
}

std::string TMXTiledMap::getDescription() const {
    char text[80];
    std::snprintf(text, sizeof(text), "<TMXTiledMap | Tag = %d, Layers = %d", _tag,
                  static_cast<int>(_children.size()));
    return text;
}

TMXLayer* TMXTiledMap::getLayer(const std::string& layerName) const {
    for (Node* child : _children) {
        // Children that are not TMX layers can be added to the map too, so the type is checked
        // before the name.
        auto* layer = dynamic_cast<TMXLayer*>(child);
        if (layer != nullptr && layer->getLayerName() == layerName) {
            return layer;
        }
    }
    return nullptr;
}

TMXObjectGroup* TMXTiledMap::getObjectGroup(const std::string& groupName) const {
    for (TMXObjectGroup* group : _objectGroups) {
        if (group->getGroupName() == groupName) {
            return group;
        }
    }
    return nullptr;
}

Value TMXTiledMap::getProperty(const std::string& propertyName) const {
    const auto found = _properties.find(propertyName);
    return found != _properties.end() ? found->second : Value();
}

Value TMXTiledMap::getPropertiesForGID(int32_t gid) const {
    // The GID is looked up as given; flip flags are not masked off here.
    const auto found = _tileProperties.find(gid);
    return found != _tileProperties.end() ? found->second : Value();
}

// The pointer handed out refers to the map's own entry, so writing through it changes what later
// lookups return. A null `value` merely asks whether the entry exists.
bool TMXTiledMap::getPropertiesForGID(int32_t gid, Value** value) {
    const auto found = _tileProperties.find(gid);
    if (found == _tileProperties.end()) {
        return false;
    }
    if (value != nullptr) {
        *value = &found->second;
    }
    return true;
}

}  // namespace lark
