// NavMeshObstacle: a component that keeps a cylinder obstacle of the
// navigation mesh's tile cache at its node.
//
// NavMesh::addNavMeshObstacle adds the obstacle at the node's world
// position; the mesh's update then calls preUpdate before and postUpdate
// after the tile cache rebuilds. With sync bit 0 a moved node (or a new
// radius or height) replaces the obstacle; with sync bit 1 the node follows
// the obstacle. The obstacle leaves the tile cache when the component is
// removed from its node or taken out of the mesh. Main thread only.
#pragma once

#include <cstdint>

#include "lark/scene/Component.h"

class dtTileCache;
struct dtTileCacheObstacle;

namespace lark {

class NavMesh;

class NavMeshObstacle : public Component {
public:
    enum SyncFlag : uint8_t {
        NODE_TO_OBSTACLE = 1,
        OBSTACLE_TO_NODE = 2,
        NODE_AND_OBSTACLE = NODE_TO_OBSTACLE | OBSTACLE_TO_NODE,
    };

    // The component name every obstacle is added under.
    static const char* const kComponentName;

    static NavMeshObstacle* create(float radius, float height);

    NavMeshObstacle();
    ~NavMeshObstacle() override;

    bool initWith(float radius, float height);

    void onRemove() override;

    // Steps of NavMesh::update.
    void preUpdate(float delta);
    void postUpdate(float delta);
    // Replaces the tile-cache obstacle when the node moved or the cylinder
    // changed.
    void syncToObstacle();
    // The obstacle's position and size into the node and the component.
    void syncToNode();

    float getRadius() const { return _radius; }
    void setRadius(float radius) { _radius = radius; }
    float getHeight() const { return _height; }
    void setHeight(float height) { _height = height; }

    uint8_t getSyncFlag() const { return _syncFlag; }
    void setSyncFlag(uint8_t flag) { _syncFlag = flag; }

    // Detour's obstacle reference; 0 while the obstacle is in no tile cache.
    unsigned int getObstacleReference() const { return _obstacleReference; }
    NavMesh* getNavMesh() const { return _navMesh; }

private:
    friend class NavMesh;

    void attach(NavMesh* navMesh, dtTileCache* tileCache, unsigned int reference);
    void detach();
    // Null while the tile cache does not know the reference.
    const dtTileCacheObstacle* obstacle() const;

    float _radius;
    float _height;
    uint8_t _syncFlag;
    unsigned int _obstacleReference;
    dtTileCache* _tileCache;
    // The mesh that lists this obstacle (not retained: the mesh retains it).
    NavMesh* _navMesh;
};

}  // namespace lark
