#include "lark/physics/navmesh/NavMeshObstacle.h"

#include <cmath>

#include "DetourTileCache.h"
#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec3.h"
#include "lark/physics/navmesh/NavMesh.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

// A node position that only went through its parent's transform and back
// differs from the obstacle's by rounding; that is no move.
constexpr float kMoveTolerance = 1e-4f;

bool differs(float a, float b) {
    return std::fabs(a - b) > kMoveTolerance;
}

}  // namespace

const char* const NavMeshObstacle::kComponentName = "NavMeshObstacle";

NavMeshObstacle* NavMeshObstacle::create(float radius, float height) {
    return createAutoreleased<NavMeshObstacle>(&NavMeshObstacle::initWith, radius, height);
}

NavMeshObstacle::NavMeshObstacle()
    : _radius(0.0f),
      _height(0.0f),
      _syncFlag(NODE_AND_OBSTACLE),
      _obstacleReference(0),
      _tileCache(nullptr),
      _navMesh(nullptr) {}

NavMeshObstacle::~NavMeshObstacle() = default;

bool NavMeshObstacle::initWith(float radius, float height) {
    _radius = radius;
    _height = height;
    setName(kComponentName);
    return true;
}

void NavMeshObstacle::onRemove() {
    // A component that leaves its node takes its obstacle out of the mesh.
    if (_navMesh != nullptr) {
        _navMesh->removeNavMeshObstacle(this);
    }
    Component::onRemove();
}

void NavMeshObstacle::attach(NavMesh* navMesh, dtTileCache* tileCache, unsigned int reference) {
    _navMesh = navMesh;
    _tileCache = tileCache;
    _obstacleReference = reference;
}

void NavMeshObstacle::detach() {
    _navMesh = nullptr;
    _tileCache = nullptr;
    _obstacleReference = 0;
}

const dtTileCacheObstacle* NavMeshObstacle::obstacle() const {
    if (_tileCache == nullptr || _obstacleReference == 0) {
        return nullptr;
    }
    return _tileCache->getObstacleByRef(_obstacleReference);
}

void NavMeshObstacle::preUpdate(float /*delta*/) {
    if ((_syncFlag & NODE_TO_OBSTACLE) != 0) {
        syncToObstacle();
    }
}

void NavMeshObstacle::postUpdate(float /*delta*/) {
    if ((_syncFlag & OBSTACLE_TO_NODE) != 0) {
        syncToNode();
    }
}

void NavMeshObstacle::syncToObstacle() {
    const dtTileCacheObstacle* current = obstacle();
    if (current == nullptr || _owner == nullptr) {
        return;
    }
    const Mat4 world = _owner->getNodeToWorldTransform();
    const float position[3] = {world.m[12], world.m[13], world.m[14]};
    const dtObstacleCylinder& cylinder = current->cylinder;
    // A move along any axis counts: obstacles mostly slide over a floor at
    // one height.
    const bool moved = differs(position[0], cylinder.pos[0]) || differs(position[1], cylinder.pos[1]) ||
                       differs(position[2], cylinder.pos[2]);
    if (!moved && cylinder.radius == _radius && cylinder.height == _height) {
        return;
    }
    // The new obstacle first: when the tile cache cannot take it the old
    // one stays instead of the obstacle vanishing.
    dtObstacleRef replacement = 0;
    const dtStatus status = _tileCache->addObstacle(position, _radius, _height, &replacement);
    if (dtStatusFailed(status) || replacement == 0) {
        log("NavMeshObstacle: the tile cache cannot take the moved obstacle (status 0x%x); it stays where it "
            "was",
            status);
        return;
    }
    _tileCache->removeObstacle(_obstacleReference);
    _obstacleReference = replacement;
}

void NavMeshObstacle::syncToNode() {
    const dtTileCacheObstacle* current = obstacle();
    if (current == nullptr || _owner == nullptr) {
        return;
    }
    const dtObstacleCylinder& cylinder = current->cylinder;
    Vec3 position(cylinder.pos[0], cylinder.pos[1], cylinder.pos[2]);
    if (Node* parent = _owner->getParent()) {
        parent->getWorldToNodeTransform().transformVector(cylinder.pos[0], cylinder.pos[1], cylinder.pos[2],
                                                          1.0f, &position);
    }
    _owner->setPosition3D(position);
    _radius = cylinder.radius;
    _height = cylinder.height;
}

}  // namespace lark
