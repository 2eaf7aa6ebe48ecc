// NavMesh: the navigation mesh of a scene over Recast/Detour.
//
// It owns a Detour navigation mesh with its query, optionally a crowd that
// steers the NavMeshAgent components registered with it and a tile cache
// that holds the NavMeshObstacle components' obstacles, the off-mesh
// connections of its geometry (for drawing) and a debug drawer. Building or
// loading the Detour objects is the caller's business: create() takes them
// over, together with the helpers the tile cache was initialised with.
//
// The scene calls update() once per frame after its physics worlds and
// drawDebug() in the pass of its navigation-mesh debug camera. Agents and
// obstacles are retained while listed; removing one during an update
// leaves an empty entry that the end of the update drops. Main thread only.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/base/math/Vec3.h"
#include "lark/physics/navmesh/NavMeshDebugDraw.h"

class dtCrowd;
class dtNavMesh;
class dtNavMeshQuery;
class dtTileCache;
struct dtTileCacheAlloc;
struct dtTileCacheCompressor;
struct dtTileCacheMeshProcess;

namespace lark {

class NavMeshAgent;
class NavMeshObstacle;
class Renderer;

class NavMesh : public Ref {
public:
    // Frees each Detour part the way Detour allocated it.
    struct PartDeleter {
        void operator()(dtNavMesh* navMesh) const;
        void operator()(dtNavMeshQuery* query) const;
        void operator()(dtCrowd* crowd) const;
        void operator()(dtTileCache* tileCache) const;
        void operator()(dtTileCacheAlloc* alloc) const;
        void operator()(dtTileCacheCompressor* compressor) const;
        void operator()(dtTileCacheMeshProcess* meshProcess) const;
    };
    template <typename T>
    using Owned = std::unique_ptr<T, PartDeleter>;

    // The Detour objects a mesh is made of. The query and the crowd must
    // have been initialised on navMesh, the tile cache with the three
    // helpers given beside it (they must outlive it, so the mesh keeps
    // them).
    struct Parts {
        Owned<dtNavMesh> navMesh;
        Owned<dtNavMeshQuery> query;
        Owned<dtCrowd> crowd;
        Owned<dtTileCache> tileCache;
        Owned<dtTileCacheAlloc> tileCacheAlloc;
        Owned<dtTileCacheCompressor> tileCacheCompressor;
        Owned<dtTileCacheMeshProcess> tileCacheMeshProcess;
    };

    struct OffMeshConnection {
        float start[3];
        float end[3];
        float radius;
        // Bit 0: travelled both ways.
        unsigned char direction;
    };

    static constexpr std::size_t kMaxOffMeshConnections = 256;

    // Null, with a log line, without a navigation mesh or query.
    static NavMesh* create(Parts parts);

    ~NavMesh() override;

    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Agents and obstacles before, the crowd and tile cache, then agents and
    // obstacles after.
    void update(float delta);
    // Rebuilds the debug geometry and queues it; nothing while debug drawing
    // is off.
    void drawDebug(Renderer* renderer);

    void setDebugDrawEnabled(bool enabled) { _debugDrawEnabled = enabled; }
    bool isDebugDrawEnabled() const { return _debugDrawEnabled; }

    // Creates the crowd agent at the owner's world position. False, with a
    // log line, without a crowd, without an owner node, for an agent already
    // in a mesh or when the crowd is full.
    bool addNavMeshAgent(NavMeshAgent* agent);
    // Removes the crowd agent; nothing for an agent of another mesh.
    void removeNavMeshAgent(NavMeshAgent* agent);
    // Adds the tile-cache obstacle at the owner's world position. False, with
    // a log line, without a tile cache, without an owner node, for an
    // obstacle already in a mesh or when the tile cache refuses it.
    bool addNavMeshObstacle(NavMeshObstacle* obstacle);
    // Removes the tile-cache obstacle; nothing for an obstacle of another
    // mesh.
    void removeNavMeshObstacle(NavMeshObstacle* obstacle);

    // Records a connection of the mesh's geometry for debug drawing; false
    // when kMaxOffMeshConnections are recorded.
    bool addOffMeshConnection(const Vec3& start, const Vec3& end, float radius, bool bidirectional);
    std::size_t getOffMeshConnectionCount() const { return _offMeshConnectionCount; }
    const OffMeshConnection& getOffMeshConnection(std::size_t index) const {
        return _offMeshConnections[index];
    }

    // Listed agents and obstacles; entries are null between a removal during
    // an update and the end of that update.
    const std::vector<NavMeshAgent*>& getAgents() const { return _agents; }
    const std::vector<NavMeshObstacle*>& getObstacles() const { return _obstacles; }

    dtNavMesh* getNavMesh() const { return _parts.navMesh.get(); }
    dtNavMeshQuery* getQuery() const { return _parts.query.get(); }
    dtCrowd* getCrowd() const { return _parts.crowd.get(); }
    dtTileCache* getTileCache() const { return _parts.tileCache.get(); }
    NavMeshDebugDraw& getDebugDraw() { return _debugDraw; }

private:
    NavMesh();

    void drawObstacles();
    void drawAgents();
    void drawOffMeshConnections();
    // Drops the empty entries and releases what was removed during the
    // update.
    void compactLists();

    Parts _parts;
    OffMeshConnection _offMeshConnections[kMaxOffMeshConnections];
    std::size_t _offMeshConnectionCount;
    std::vector<NavMeshAgent*> _agents;
    std::vector<NavMeshObstacle*> _obstacles;
    // Removed during an update; released when it ends.
    std::vector<Ref*> _removedDuringUpdate;
    // Nesting depth of update(); removals inside it are deferred.
    int _updateDepth;
    NavMeshDebugDraw _debugDraw;
    bool _debugDrawEnabled;
};

}  // namespace lark
