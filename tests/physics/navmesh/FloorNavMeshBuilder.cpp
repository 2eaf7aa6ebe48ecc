/*
 * Builds a small Detour navigation mesh in memory: a 20 x 20 floor with a box, 4 x 4 and 2 high,
 * in the middle. The triangles are made once; then each tile goes through the Recast steps and its
 * layers are stored in the tile cache, and a second pass turns the cached layers into mesh tiles.
 * NavMesh::Parts owns everything that is built, including the allocator, compressor and mesh
 * process that the cache uses through plain pointers. An ok flag carries a failure past the
 * remaining steps, and the caller then gets empty parts or a null mesh.
 */
#include "tests/physics/navmesh/FloorNavMeshBuilder.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "DetourCommon.h"
#include "DetourCrowd.h"
#include "DetourNavMesh.h"
#include "DetourNavMeshBuilder.h"
#include "DetourNavMeshQuery.h"
#include "DetourTileCache.h"
#include "DetourTileCacheBuilder.h"
#include "Recast.h"

namespace lark {
namespace test {

namespace {

constexpr float kCellSize = 0.3f;
constexpr float kCellHeight = 0.2f;
// In cells: one tile covers 32 x 0.3 = 9.6 world units a side.
constexpr int kTileSize = 32;
// The agent's sizes are in world units. The tile cache takes them as they are, while Recast needs
// them in cells, see RecastConfig.
constexpr float kAgentHeight = 2.0f;
constexpr float kAgentRadius = 0.6f;
constexpr float kAgentClimb = 0.9f;
// Limits the layers stored per tile and also enters maxTiles of the cache, so the cache has room
// for all that is added.
constexpr int kMaxLayersPerTile = 4;

// Layers are small; storing them as they are keeps the test independent of
// a compression library.
struct CopyCompressor : dtTileCacheCompressor {
    // Must be no less than what compress() can write; a plain copy needs exactly the input size.
    int maxCompressedSize(const int bufferSize) override { return bufferSize; }

    dtStatus compress(const unsigned char* buffer, const int bufferSize, unsigned char* compressed,
                      const int maxSize, int* compressedSize) override {
        // Checked before copying, so an output buffer that is too small is reported and left
        // untouched.
        if (bufferSize > maxSize) {
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        }
        std::memcpy(compressed, buffer, static_cast<size_t>(bufferSize));
        *compressedSize = bufferSize;
        return DT_SUCCESS;
    }

    dtStatus decompress(const unsigned char* compressed, const int compressedSize, unsigned char* buffer,
                        const int maxBufferSize, int* bufferSize) override {
        if (compressedSize > maxBufferSize) {
            return DT_FAILURE | DT_BUFFER_TOO_SMALL;
        }
        std::memcpy(buffer, compressed, static_cast<size_t>(compressedSize));
        *bufferSize = compressedSize;
        return DT_SUCCESS;
    }
};

// Every walkable polygon may be walked by the default query filter.
struct WalkableFlags : dtTileCacheMeshProcess {
    // Called by the tile cache for each mesh tile it builds, before the tile's data is created.
    void process(dtNavMeshCreateParams* params, unsigned char* polyAreas,
                 unsigned short* polyFlags) override {
        for (int i = 0; i < params->polyCount; ++i) {
            // The default filter wants at least one flag bit in common with its include mask, so a
            // polygon with flag 0 is not walked.
            polyFlags[i] = polyAreas[i] == DT_TILECACHE_WALKABLE_AREA ? 1 : 0;
        }
    }
};

// Flat arrays in the layout Recast takes: three floats per vertex and three indices per triangle.
struct TriangleSoup {
    std::vector<float> vertices;
    std::vector<int> triangles;

    int addVertex(float x, float y, float z) {
        vertices.insert(vertices.end(), {x, y, z});
        // The index of the vertex just added: the first one leaves 3 floats, and 3 / 3 - 1 = 0.
        return static_cast<int>(vertices.size() / 3 - 1);
    }
    // Counter-clockwise seen from above for upward faces.
    void addQuad(int a, int b, int c, int d) { triangles.insert(triangles.end(), {a, b, c, a, c, d}); }
};

TriangleSoup floorWithBox() {
    TriangleSoup soup;
    // The addVertex calls may be evaluated in any order, but each returns the index of its own
    // vertex, so the winding of the quad is right either way.
    soup.addQuad(soup.addVertex(-10, 0, -10), soup.addVertex(-10, 0, 10), soup.addVertex(10, 0, 10),
                 soup.addVertex(10, 0, -10));
    // More than twice the agent's climb of 0.9, so the box cannot be stepped onto from the floor.
    const float h = 2.0f;
    const int b0 = soup.addVertex(-2, 0, -2);
    const int b1 = soup.addVertex(-2, 0, 2);
    const int b2 = soup.addVertex(2, 0, 2);
    const int b3 = soup.addVertex(2, 0, -2);
    const int t0 = soup.addVertex(-2, h, -2);
    const int t1 = soup.addVertex(-2, h, 2);
    const int t2 = soup.addVertex(2, h, 2);
    const int t3 = soup.addVertex(2, h, -2);
    soup.addQuad(t0, t1, t2, t3);
    // The four sides are vertical, so the 45 degree slope limit leaves them unwalkable.
    soup.addQuad(b0, b1, t1, t0);
    soup.addQuad(b1, b2, t2, t1);
    soup.addQuad(b2, b3, t3, t2);
    soup.addQuad(b3, b0, t0, t3);
    return soup;
}

// Sizes in cells, rounded against the agent: height ceil(2.0 / 0.2) = 10, climb floor(0.9 / 0.2) =
// 4, radius ceil(0.6 / 0.3) = 2. The border is then 5 and the width 32 + 2 x 5 = 42. Members are
// initialised in the order of declaration, so borderSize must stay after walkableRadius and width
// after borderSize.
struct RecastConfig {
    int walkableHeight = static_cast<int>(std::ceil(kAgentHeight / kCellHeight));
    int walkableClimb = static_cast<int>(std::floor(kAgentClimb / kCellHeight));
    int walkableRadius = static_cast<int>(std::ceil(kAgentRadius / kCellSize));
    int borderSize = walkableRadius + 3;
    int width = kTileSize + borderSize * 2;
};

// Rasterises the soup over one tile and adds its layers to the tile cache.
bool addTileLayers(const TriangleSoup& soup, const float* worldMin, const float* worldMax, int tx, int ty,
                   dtTileCache* tileCache, dtTileCacheCompressor* compressor) {
    const RecastConfig config;
    const float tileWorldSize = kTileSize * kCellSize;
    // The bounds are widened by the border, so that erosion at the tile's edge sees the geometry
    // beyond it. For tile 0 in x they run from -10 - 1.5 = -11.5 to -0.4 + 1.5 = 1.1, which is
    // 12.6 units or 42 cells.
    float tileMin[3] = {worldMin[0] + tx * tileWorldSize - config.borderSize * kCellSize, worldMin[1],
                        worldMin[2] + ty * tileWorldSize - config.borderSize * kCellSize};
    float tileMax[3] = {worldMin[0] + (tx + 1) * tileWorldSize + config.borderSize * kCellSize, worldMax[1],
                        worldMin[2] + (ty + 1) * tileWorldSize + config.borderSize * kCellSize};

    // False turns off Recast's logging and timers.
    rcContext context(false);
    rcHeightfield* solid = rcAllocHeightfield();
    rcCompactHeightfield* compact = rcAllocCompactHeightfield();
    rcHeightfieldLayerSet* layers = rcAllocHeightfieldLayerSet();
    const int triangleCount = static_cast<int>(soup.triangles.size() / 3);
    // Starts as all unwalkable; the marking step below sets the triangles that are flat enough.
    std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), 0);
    // The null checks come first, so nothing is dereferenced if an allocation failed.
    bool ok = solid != nullptr && compact != nullptr && layers != nullptr &&
              rcCreateHeightfield(&context, *solid, config.width, config.width, tileMin, tileMax, kCellSize,
                                  kCellHeight);
    if (ok) {
        rcMarkWalkableTriangles(&context, 45.0f, soup.vertices.data(),
                                static_cast<int>(soup.vertices.size() / 3), soup.triangles.data(),
                                triangleCount, areas.data());
        ok = rcRasterizeTriangles(&context, soup.vertices.data(), static_cast<int>(soup.vertices.size() / 3),
                                  soup.triangles.data(), areas.data(), triangleCount, *solid,
                                  config.walkableClimb);
    }
    if (ok) {
        // The filters change the walkable marks of the spans in place, so they must run before the
        // compact heightfield is built from them.
        rcFilterLowHangingWalkableObstacles(&context, config.walkableClimb, *solid);
        rcFilterLedgeSpans(&context, config.walkableHeight, config.walkableClimb, *solid);
        rcFilterWalkableLowHeightSpans(&context, config.walkableHeight, *solid);
        // Each call works on the result of the one before. Eroding by the agent's radius before
        // the layers are cut keeps its centre away from walls and edges.
        ok = rcBuildCompactHeightfield(&context, config.walkableHeight, config.walkableClimb, *solid,
                                       *compact) &&
             rcErodeWalkableArea(&context, config.walkableRadius, *compact) &&
             rcBuildHeightfieldLayers(&context, *compact, config.borderSize, config.walkableHeight, *layers);
    }
    // Stops at the first layer that fails. A tile without any layers skips the loop and still
    // counts as a success.
    for (int i = 0; ok && i < layers->nlayers && i < kMaxLayersPerTile; ++i) {
        const rcHeightfieldLayer& layer = layers->layers[i];
        dtTileCacheLayerHeader header{};
        header.magic = DT_TILECACHE_MAGIC;
        header.version = DT_TILECACHE_VERSION;
        header.tx = tx;
        header.ty = ty;
        // Tells apart the layers that share the same tile coordinates.
        header.tlayer = i;
        dtVcopy(header.bmin, layer.bmin);
        dtVcopy(header.bmax, layer.bmax);
        // Fits in a byte: without its border a layer is 32 cells wide.
        header.width = static_cast<unsigned char>(layer.width);
        header.height = static_cast<unsigned char>(layer.height);
        header.minx = static_cast<unsigned char>(layer.minx);
        header.maxx = static_cast<unsigned char>(layer.maxx);
        header.miny = static_cast<unsigned char>(layer.miny);
        header.maxy = static_cast<unsigned char>(layer.maxy);
        header.hmin = static_cast<unsigned short>(layer.hmin);
        header.hmax = static_cast<unsigned short>(layer.hmax);
        unsigned char* data = nullptr;
        int dataSize = 0;
        // With DT_COMPRESSEDTILE_FREE_DATA the cache takes ownership of the data once addTile
        // succeeds, and frees it later.
        ok = dtStatusSucceed(dtBuildTileCacheLayer(compressor, &header, layer.heights, layer.areas,
                                                   layer.cons, &data, &dataSize)) &&
             dtStatusSucceed(tileCache->addTile(data, dataSize, DT_COMPRESSEDTILE_FREE_DATA, nullptr));
        // After a failure the cache has not taken the data, so it is still ours to free.
        if (!ok && data != nullptr) {
            dtFree(data);
        }
    }
    // Reached on success and failure alike, since there is no early return above.
    rcFreeHeightfieldLayerSet(layers);
    rcFreeCompactHeightfield(compact);
    rcFreeHeightField(solid);
    return ok;
}

}  // namespace

NavMesh::Parts buildFloorWithBoxParts(const FloorNavMeshOptions& options) {
    const TriangleSoup soup = floorWithBox();
    // The height range leaves room below the floor at 0 and above the box's top at 2.
    const float worldMin[3] = {-10.0f, -1.0f, -10.0f};
    const float worldMax[3] = {10.0f, 3.0f, 10.0f};
    // Rounded to the nearest cell: 20 / 0.3 = 66.7 gives 67.
    const int cells = static_cast<int>((worldMax[0] - worldMin[0]) / kCellSize + 0.5f);
    // Rounded up, so a partly covered tile counts: (67 + 31) / 32 = 3 tiles a side.
    const int tiles = (cells + kTileSize - 1) / kTileSize;

    NavMesh::Parts parts;
    parts.tileCacheAlloc.reset(new dtTileCacheAlloc());
    parts.tileCacheCompressor.reset(new CopyCompressor());
    parts.tileCacheMeshProcess.reset(new WalkableFlags());
    parts.tileCache.reset(dtAllocTileCache());
    parts.navMesh.reset(dtAllocNavMesh());
    parts.query.reset(dtAllocNavMeshQuery());

    dtTileCacheParams cacheParams{};
    dtVcopy(cacheParams.orig, worldMin);
    cacheParams.cs = kCellSize;
    cacheParams.ch = kCellHeight;
    cacheParams.width = kTileSize;
    cacheParams.height = kTileSize;
    cacheParams.walkableHeight = kAgentHeight;
    cacheParams.walkableRadius = kAgentRadius;
    cacheParams.walkableClimb = kAgentClimb;
    cacheParams.maxSimplificationError = 1.3f;
    // 3 x 3 tiles x 4 layers = 36.
    cacheParams.maxTiles = tiles * tiles * kMaxLayersPerTile;
    cacheParams.maxObstacles = 64;

    dtNavMeshParams meshParams{};
    dtVcopy(meshParams.orig, worldMin);
    // Must equal the tile size used in addTileLayers, or the cached layers would not line up with
    // the mesh's grid.
    meshParams.tileWidth = kTileSize * kCellSize;
    meshParams.tileHeight = kTileSize * kCellSize;
    meshParams.maxTiles = cacheParams.maxTiles;
    // In 32-bit polygon references 36 tiles take 6 bits and 1024 polygons take 10, which leaves 16
    // for the salt; Detour refuses fewer than 10.
    meshParams.maxPolys = 1 << 10;

    // The order matters: the allocations are checked before use, and the query is initialised on a
    // mesh that is itself initialised.
    bool ok = parts.tileCache && parts.navMesh && parts.query &&
              dtStatusSucceed(parts.tileCache->init(&cacheParams, parts.tileCacheAlloc.get(),
                                                    parts.tileCacheCompressor.get(),
                                                    parts.tileCacheMeshProcess.get())) &&
              dtStatusSucceed(parts.navMesh->init(&meshParams)) &&
              dtStatusSucceed(parts.query->init(parts.navMesh.get(), 2048));
    for (int ty = 0; ok && ty < tiles; ++ty) {
        for (int tx = 0; ok && tx < tiles; ++tx) {
            ok = addTileLayers(soup, worldMin, worldMax, tx, ty, parts.tileCache.get(),
                               parts.tileCacheCompressor.get());
        }
    }
    // A second pass, because buildNavMeshTilesAt reads the layers that the first one put into the
    // cache.
    for (int ty = 0; ok && ty < tiles; ++ty) {
        for (int tx = 0; ok && tx < tiles; ++tx) {
            ok = dtStatusSucceed(parts.tileCache->buildNavMeshTilesAt(tx, ty, parts.navMesh.get()));
        }
    }
    if (ok && options.withCrowd) {
        parts.crowd.reset(dtAllocCrowd());
        // Room for 16 agents with a radius of at most 2. The crowd points to the mesh, so the two
        // stay together in the parts.
        ok = parts.crowd && parts.crowd->init(16, 2.0f, parts.navMesh.get());
    }
    if (!ok) {
        // Everything built so far is freed with the local parts. The null navMesh of the empty
        // result is what createFloorWithBoxNavMesh checks.
        return NavMesh::Parts();
    }
    // Comes last because building the tiles needs the cache. The query and the crowd refer to the
    // mesh and keep working without it.
    if (!options.withTileCache) {
        // The tiles stay in the navigation mesh; only the cache goes.
        parts.tileCache.reset();
    }
    return parts;
}

NavMesh* createFloorWithBoxNavMesh(const FloorNavMeshOptions& options) {
    NavMesh::Parts parts = buildFloorWithBoxParts(options);
    if (!parts.navMesh) {
        return nullptr;
    }
    // Ownership of all the parts moves into the call, so nothing is left here to free.
    return NavMesh::create(std::move(parts));
}

}  // namespace test
}  // namespace lark
