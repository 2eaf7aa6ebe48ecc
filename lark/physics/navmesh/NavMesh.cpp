/*
 * Wraps a set of Detour objects, handed over ready-made, as one reference-counted mesh that runs
 * crowd agents and tile cache obstacles and draws them for debugging. A joining agent or obstacle
 * takes its start position from its owner node, is registered with the crowd or tile cache, and is
 * then retained and attached; removal undoes this. An update calls the components, steps the crowd
 * and the tile cache, and calls the components again. Those calls may change the lists, so a
 * removal meanwhile leaves a null slot, swept when the outermost update ends.
 */
#include "lark/physics/navmesh/NavMesh.h"

#include <algorithm>

#include "DebugDraw.h"
#include "DetourCrowd.h"
#include "DetourDebugDraw.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshQuery.h"
#include "DetourTileCache.h"
#include "DetourTileCacheBuilder.h"
#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/physics/PhysicsSceneProvider.h"
#include "lark/physics/navmesh/NavMeshAgent.h"
#include "lark/physics/navmesh/NavMeshObstacle.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

// The default covers DT_OBSTACLE_EMPTY and gives 0, which is fully transparent; drawObstacles
// skips empty slots before it asks for a colour.
unsigned int obstacleStateColor(unsigned char state) {
    switch (state) {
        case DT_OBSTACLE_PROCESSING:
            return duRGBA(255, 255, 0, 128);
        case DT_OBSTACLE_PROCESSED:
            return duRGBA(255, 192, 0, 192);
        case DT_OBSTACLE_REMOVING:
            return duRGBA(220, 0, 0, 128);
        default:
            return 0;
    }
}

// One hue at two opacities: alpha 128 for the body, 192 for the ring on top, so the ring stands
// out. A valid target gives (220, 220, 220) with each alpha, as does an agent without a target.
struct TargetStateColors {
    unsigned int cylinder;
    unsigned int top;
};

TargetStateColors targetStateColors(unsigned char targetState) {
    auto pair = [](int r, int g, int b) {
        return TargetStateColors{duRGBA(r, g, b, 128), duRGBA(r, g, b, 192)};
    };
    switch (targetState) {
        case DT_CROWDAGENT_TARGET_FAILED:
            return pair(255, 32, 16);
        case DT_CROWDAGENT_TARGET_VALID:
            return pair(220, 220, 220);
        case DT_CROWDAGENT_TARGET_REQUESTING:
        case DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE:
            return pair(208, 192, 224);
        case DT_CROWDAGENT_TARGET_WAITING_FOR_PATH:
            return pair(173, 109, 237);
        case DT_CROWDAGENT_TARGET_VELOCITY:
            return pair(141, 237, 109);
        default:
            return pair(220, 220, 220);
    }
}

template <typename T>
bool listed(const std::vector<T*>& list, const T* item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

}  // namespace

// Detour makes this object, and the three below, with its own allocator, so they must go back
// through the matching dtFree function; a plain delete would not match.
void NavMesh::PartDeleter::operator()(dtNavMesh* navMesh) const {
    dtFreeNavMesh(navMesh);
}

void NavMesh::PartDeleter::operator()(dtNavMeshQuery* query) const {
    dtFreeNavMeshQuery(query);
}

void NavMesh::PartDeleter::operator()(dtCrowd* crowd) const {
    dtFreeCrowd(crowd);
}

void NavMesh::PartDeleter::operator()(dtTileCache* tileCache) const {
    dtFreeTileCache(tileCache);
}

// The allocator, the compressor and the mesh process are implementations of Detour interfaces
// supplied by the caller. Plain delete is used, so they must have come from new.
void NavMesh::PartDeleter::operator()(dtTileCacheAlloc* alloc) const {
    delete alloc;
}

void NavMesh::PartDeleter::operator()(dtTileCacheCompressor* compressor) const {
    delete compressor;
}

void NavMesh::PartDeleter::operator()(dtTileCacheMeshProcess* meshProcess) const {
    delete meshProcess;
}

// Takes the parts by value and moves them into the mesh only after the checks. The crowd, the tile
// cache and the mesh process are optional; without a crowd no agent can join, and without a tile
// cache no obstacle can.
NavMesh* NavMesh::create(Parts parts) {
    if (!parts.navMesh || !parts.query) {
        log("NavMesh: a Detour navigation mesh and its query are needed");
        return nullptr;
    }
    if (parts.tileCache && (!parts.tileCacheAlloc || !parts.tileCacheCompressor)) {
        log("NavMesh: a tile cache needs the allocator and compressor it was initialised with");
        return nullptr;
    }
    auto* mesh = new (std::nothrow) NavMesh();
    if (mesh == nullptr) {
        return nullptr;
    }
    mesh->_parts = std::move(parts);
    mesh->autorelease();
    return mesh;
}

NavMesh::NavMesh()
    : _offMeshConnections{}, _offMeshConnectionCount(0), _updateDepth(0), _debugDrawEnabled(false) {
    // Scene::setNavMesh keeps meshes through the installed provider.
    PhysicsSceneProvider::install();
}

// Components can outlive the mesh through references held elsewhere, so each is detached before
// its release and before the crowd and tile cache it was attached to are freed.
NavMesh::~NavMesh() {
    for (NavMeshAgent* agent : _agents) {
        if (agent != nullptr) {
            agent->detach();
            agent->release();
        }
    }
    for (NavMeshObstacle* obstacle : _obstacles) {
        if (obstacle != nullptr) {
            obstacle->detach();
            obstacle->release();
        }
    }
    for (Ref* removed : _removedDuringUpdate) {
        removed->release();
    }
    // Users first, then what they point into.
    _parts.crowd.reset();
    _parts.tileCache.reset();
    _parts.tileCacheMeshProcess.reset();
    _parts.tileCacheCompressor.reset();
    _parts.tileCacheAlloc.reset();
    _parts.query.reset();
    _parts.navMesh.reset();
}

void NavMesh::update(float delta) {
    // A move callback may drop the scene's reference to this mesh.
    retain();
    ++_updateDepth;
    // By index: a callback may add agents or obstacles, which then take part
    // in the rest of this update.
    for (std::size_t i = 0; i < _agents.size(); ++i) {
        if (NavMeshAgent* agent = _agents[i]) {
            agent->preUpdate(delta);
        }
    }
    for (std::size_t i = 0; i < _obstacles.size(); ++i) {
        if (NavMeshObstacle* obstacle = _obstacles[i]) {
            obstacle->preUpdate(delta);
        }
    }
    // Runs before the tile cache, so agents move over the mesh as the previous update left it;
    // tiles rebuilt below count for them from the next update.
    if (dtCrowd* crowd = _parts.crowd.get()) {
        crowd->update(delta, nullptr);
    }
    // Obstacle requests are worked off here, with at most one tile rebuilt per call. An obstacle
    // touching four tiles therefore needs at least four updates before it is fully cut into the
    // mesh.
    if (dtTileCache* tileCache = _parts.tileCache.get()) {
        tileCache->update(delta, _parts.navMesh.get());
    }
    for (std::size_t i = 0; i < _agents.size(); ++i) {
        if (NavMeshAgent* agent = _agents[i]) {
            agent->postUpdate(delta);
        }
    }
    for (std::size_t i = 0; i < _obstacles.size(); ++i) {
        if (NavMeshObstacle* obstacle = _obstacles[i]) {
            obstacle->postUpdate(delta);
        }
    }
    // A callback may call update again. The inner call then brings the depth from 2 to 1 and
    // leaves the lists alone, because the outer loops still index them; only the return to 0
    // compacts.
    if (--_updateDepth == 0) {
        compactLists();
    }
    release();
}

void NavMesh::compactLists() {
    _agents.erase(std::remove(_agents.begin(), _agents.end(), nullptr), _agents.end());
    _obstacles.erase(std::remove(_obstacles.begin(), _obstacles.end(), nullptr), _obstacles.end());
    std::vector<Ref*> removed;
    // The releases run over a local list, so whatever a destructor sets off cannot change the
    // vector being walked.
    removed.swap(_removedDuringUpdate);
    for (Ref* object : removed) {
        object->release();
    }
}

bool NavMesh::addNavMeshAgent(NavMeshAgent* agent) {
    if (agent == nullptr) {
        log("NavMesh: cannot add a null agent");
        return false;
    }
    if (agent->getNavMesh() != nullptr) {
        log("NavMesh: the agent is already in a navigation mesh");
        return false;
    }
    dtCrowd* crowd = _parts.crowd.get();
    if (crowd == nullptr) {
        log("NavMesh: no crowd to add the agent to");
        return false;
    }
    Node* owner = agent->getOwner();
    if (owner == nullptr) {
        log("NavMesh: an agent must be added to a node before it joins the mesh");
        return false;
    }
    const Mat4 world = owner->getNodeToWorldTransform();
    // Elements 12 to 14 of the matrix are its translation, so the crowd gets the node's world
    // position without rotation or scale.
    const float position[3] = {world.m[12], world.m[13], world.m[14]};
    dtCrowdAgentParams params;
    agent->getCrowdParams(&params);
    // Every check that can refuse the agent comes before the retain, so a failed add leaves the
    // agent and the list unchanged. The crowd returns -1 when no slot is free.
    const int agentId = crowd->addAgent(position, &params);
    if (agentId < 0) {
        log("NavMesh: the crowd is full, the agent is not added");
        return false;
    }
    agent->retain();
    _agents.push_back(agent);
    agent->attach(this, crowd, _parts.query.get(), agentId, crowd->getAgent(agentId)->state);
    return true;
}

void NavMesh::removeNavMeshAgent(NavMeshAgent* agent) {
    if (agent == nullptr || agent->getNavMesh() != this) {
        return;
    }
    auto entry = std::find(_agents.begin(), _agents.end(), agent);
    if (_parts.crowd && agent->getAgentId() >= 0) {
        _parts.crowd->removeAgent(agent->getAgentId());
    }
    agent->detach();
    if (entry == _agents.end()) {
        return;
    }
    // Erasing during an update would shift the entries under its index loops. With agents A, B, C
    // and B's callback removing A, C would move to index 1 and be skipped; a null in slot 0 keeps
    // C at index 2. The list's reference passes to _removedDuringUpdate, so an agent removed from
    // its own callback stays alive until the sweep.
    if (_updateDepth > 0) {
        *entry = nullptr;
        _removedDuringUpdate.push_back(agent);
    } else {
        _agents.erase(entry);
        agent->release();
    }
}

bool NavMesh::addNavMeshObstacle(NavMeshObstacle* obstacle) {
    if (obstacle == nullptr) {
        log("NavMesh: cannot add a null obstacle");
        return false;
    }
    if (obstacle->getNavMesh() != nullptr) {
        log("NavMesh: the obstacle is already in a navigation mesh");
        return false;
    }
    dtTileCache* tileCache = _parts.tileCache.get();
    if (tileCache == nullptr) {
        log("NavMesh: no tile cache to add the obstacle to");
        return false;
    }
    Node* owner = obstacle->getOwner();
    if (owner == nullptr) {
        log("NavMesh: an obstacle must be added to a node before it joins the mesh");
        return false;
    }
    const Mat4 world = owner->getNodeToWorldTransform();
    const float position[3] = {world.m[12], world.m[13], world.m[14]};
    dtObstacleRef reference = 0;
    // This only queues a request, which later tile cache updates carry out. It fails when the
    // request queue or the obstacle pool is full. The position is the centre of the cylinder's
    // base.
    const dtStatus status =
        tileCache->addObstacle(position, obstacle->getRadius(), obstacle->getHeight(), &reference);
    if (dtStatusFailed(status) || reference == 0) {
        log("NavMesh: the tile cache refused the obstacle (status 0x%x)", status);
        return false;
    }
    obstacle->retain();
    _obstacles.push_back(obstacle);
    obstacle->attach(this, tileCache, reference);
    return true;
}

void NavMesh::removeNavMeshObstacle(NavMeshObstacle* obstacle) {
    if (obstacle == nullptr || obstacle->getNavMesh() != this) {
        return;
    }
    auto entry = std::find(_obstacles.begin(), _obstacles.end(), obstacle);
    // The removal is queued in the tile cache by reference, so it has to be asked for before
    // detach.
    if (_parts.tileCache && obstacle->obstacle() != nullptr) {
        _parts.tileCache->removeObstacle(obstacle->getObstacleReference());
    }
    obstacle->detach();
    if (entry == _obstacles.end()) {
        return;
    }
    // Same scheme as for agents: a null slot now, the release after the outermost update.
    if (_updateDepth > 0) {
        *entry = nullptr;
        _removedDuringUpdate.push_back(obstacle);
    } else {
        _obstacles.erase(entry);
        obstacle->release();
    }
}

bool NavMesh::addOffMeshConnection(const Vec3& start, const Vec3& end, float radius, bool bidirectional) {
    if (_offMeshConnectionCount >= kMaxOffMeshConnections) {
        log("NavMesh: no room for more than %zu off-mesh connections", kMaxOffMeshConnections);
        return false;
    }
    // The count is both the next free slot and the number in use, so the check above must come
    // first: at kMaxOffMeshConnections the index would be one past the array.
    OffMeshConnection& connection = _offMeshConnections[_offMeshConnectionCount++];
    connection.start[0] = start.x;
    connection.start[1] = start.y;
    connection.start[2] = start.z;
    connection.end[0] = end.x;
    connection.end[1] = end.y;
    connection.end[2] = end.z;
    connection.radius = radius;
    connection.direction = bidirectional ? 1 : 0;
    return true;
}

void NavMesh::drawDebug(Renderer* renderer) {
    if (!_debugDrawEnabled) {
        return;
    }
    _debugDraw.clear();
    drawObstacles();
    // Depth writes are off for the translucent shapes that follow, so that one does not hide
    // another behind it. They are turned on again before the batch is handed to the renderer.
    _debugDraw.depthMask(false);
    // The closed list flag tints the polygons visited by the query's latest search, which is why
    // the query is passed along with the mesh.
    duDebugDrawNavMeshWithClosedList(&_debugDraw, *_parts.navMesh, *_parts.query,
                                     DU_DRAWNAVMESH_OFFMESHCONS | DU_DRAWNAVMESH_CLOSEDLIST);
    drawAgents();
    drawOffMeshConnections();
    _debugDraw.depthMask(true);
    _debugDraw.draw(renderer);
}

void NavMesh::drawObstacles() {
    dtTileCache* tileCache = _parts.tileCache.get();
    if (tileCache == nullptr) {
        return;
    }
    for (NavMeshObstacle* component : _obstacles) {
        const dtTileCacheObstacle* obstacle = component != nullptr ? component->obstacle() : nullptr;
        if (obstacle == nullptr || obstacle->state == DT_OBSTACLE_EMPTY) {
            continue;
        }
        float boundsMin[3];
        float boundsMax[3];
        tileCache->getObstacleBounds(obstacle, boundsMin, boundsMax);
        const unsigned int color = obstacleStateColor(obstacle->state);
        duDebugDrawCylinder(&_debugDraw, boundsMin[0], boundsMin[1], boundsMin[2], boundsMax[0], boundsMax[1],
                            boundsMax[2], color);
        duDebugDrawCylinderWire(&_debugDraw, boundsMin[0], boundsMin[1], boundsMin[2], boundsMax[0],
                                boundsMax[1], boundsMax[2], duDarkenCol(color), 2.0f);
    }
}

// Works in two passes, so the rings and velocity arrows of all agents come after every translucent
// body. Slots nulled during an update and agents without a crowd agent are skipped in both.
void NavMesh::drawAgents() {
    for (NavMeshAgent* agent : _agents) {
        const dtCrowdAgent* crowdAgent = agent != nullptr ? agent->crowdAgent() : nullptr;
        if (crowdAgent == nullptr) {
            continue;
        }
        const float r = agent->getRadius();
        const float h = agent->getHeight();
        const float* p = crowdAgent->npos;
        duDebugDrawCircle(&_debugDraw, p[0], p[1], p[2], r, duRGBA(0, 0, 0, 32), 2.0f);
        // npos is the point at the agent's feet, and the bottom is lifted by a tenth of the radius
        // to clear the ground circle. With radius 0.5 and height 2 at the origin, the box runs
        // from (-0.5, 0.05, -0.5) to (0.5, 2, 0.5).
        duDebugDrawCylinder(&_debugDraw, p[0] - r, p[1] + r * 0.1f, p[2] - r, p[0] + r, p[1] + h, p[2] + r,
                            targetStateColors(crowdAgent->targetState).cylinder);
    }
    for (NavMeshAgent* agent : _agents) {
        const dtCrowdAgent* crowdAgent = agent != nullptr ? agent->crowdAgent() : nullptr;
        if (crowdAgent == nullptr) {
            continue;
        }
        const float r = crowdAgent->params.radius;
        const float h = crowdAgent->params.height;
        const float* p = crowdAgent->npos;
        const float* v = crowdAgent->vel;
        duDebugDrawCircle(&_debugDraw, p[0], p[1] + h, p[2], r,
                          targetStateColors(crowdAgent->targetState).top, 2.0f);
        // The arrow starts at head height and is as long as the way covered in one second at the
        // current velocity; 0 and 0.4 put a head on its far end only.
        duDebugDrawArrow(&_debugDraw, p[0], p[1] + h, p[2], p[0] + v[0], p[1] + h + v[1], p[2] + v[2], 0.0f,
                         0.4f, duRGBA(0, 0, 0, 160), 2.0f);
    }
}

void NavMesh::drawOffMeshConnections() {
    const unsigned int baseColor = duRGBA(0, 0, 0, 64);
    _debugDraw.begin(DU_DRAW_LINES, 2.0f);
    for (std::size_t i = 0; i < _offMeshConnectionCount; ++i) {
        const OffMeshConnection& c = _offMeshConnections[i];
        _debugDraw.vertex(c.start[0], c.start[1], c.start[2], baseColor);
        _debugDraw.vertex(c.start[0], c.start[1] + 0.2f, c.start[2], baseColor);
        _debugDraw.vertex(c.end[0], c.end[1], c.end[2], baseColor);
        _debugDraw.vertex(c.end[0], c.end[1] + 0.2f, c.end[2], baseColor);
        duAppendCircle(&_debugDraw, c.start[0], c.start[1] + 0.1f, c.start[2], c.radius, baseColor);
        duAppendCircle(&_debugDraw, c.end[0], c.end[1] + 0.1f, c.end[2], c.radius, baseColor);
        // The two sizes before the colour are the arrow heads at start and end. A bidirectional
        // connection has direction 1 and gets 0.6 at both; a one-way connection gets 0 at the
        // start, so its only head points to the end.
        duAppendArc(&_debugDraw, c.start[0], c.start[1], c.start[2], c.end[0], c.end[1], c.end[2], 0.25f,
                    (c.direction & 1) != 0 ? 0.6f : 0.0f, 0.6f, duRGBA(192, 0, 128, 192));
    }
    _debugDraw.end();
}

}  // namespace lark
