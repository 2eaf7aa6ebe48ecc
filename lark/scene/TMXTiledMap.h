// The node that shows a TMX map: one TMXLayer child per visible tile layer
// (local z order and tag = its place among the visible layers), the map's
// object groups, and its properties and per-tile properties for lookups.
//
// A document that cannot be read or is refused (see TMXMapInfo) gives no
// map: both create functions return null. A visible layer without cells,
// with only empty cells or whose tileset image cannot be loaded is left
// out with a log line but keeps its place (its z order and tag are not
// reused). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Size.h"
#include "lark/scene/Node.h"
#include "lark/scene/TMXObjectGroup.h"

namespace lark {

class TMXLayer;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

class TMXTiledMap : public Node {
public:
    // Autoreleased; null when the map cannot be made.
    static TMXTiledMap* create(const std::string& tmxFile);
    static TMXTiledMap* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXTiledMap();
    ~TMXTiledMap() override;

    std::string getDescription() const override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);

    // The first layer child of this name; null when none.
    TMXLayer* getLayer(const std::string& layerName) const;
    TMXObjectGroup* getObjectGroup(const std::string& groupName) const;
    // A copy, or a null value.
    Value getProperty(const std::string& propertyName) const;
    // A copy of the tile's property map, or a null value.
    Value getPropertiesForGID(int32_t gid) const;
    // Points `value` at the stored entry; false (and `value` untouched)
    // when the GID has none.
    bool getPropertiesForGID(int32_t gid, Value** value);

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& size) { _mapSize = size; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& size) { _tileSize = size; }
    int32_t getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int32_t orientation) { _mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getResourceFile() const { return _tmxFile; }
    int32_t getLayerNum() const { return _tmxLayerNum; }

    TMXTiledMap(const TMXTiledMap&) = delete;
    TMXTiledMap& operator=(const TMXTiledMap&) = delete;

private:
    void buildWithMapInfo(TMXMapInfo* mapInfo);
    TMXLayer* parseLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    TMXTilesetInfo* tilesetForLayer(TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) const;

    Size _mapSize;
    Size _tileSize;
    int32_t _mapOrientation;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    ValueMapIntKey _tileProperties;
    std::string _tmxFile;
    int32_t _tmxLayerNum;
};

}  // namespace lark
