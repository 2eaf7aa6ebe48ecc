// Builds the navigation mesh the navmesh tests walk on: a 20 x 20 floor at
// y = 0 centred on the origin with a 4 x 2 x 4 box standing in its middle,
// rasterised with Recast into 3 x 3 tiles of a Detour tile cache (stored
// uncompressed), with a query and a crowd for 16 agents.
#pragma once

#include "lark/physics/navmesh/NavMesh.h"

namespace lark {
namespace test {

struct FloorNavMeshOptions {
    bool withCrowd = true;
    bool withTileCache = true;
};

// Empty parts (no navMesh) when Recast or Detour fail.
NavMesh::Parts buildFloorWithBoxParts(const FloorNavMeshOptions& options = FloorNavMeshOptions());

// Autoreleased; null when the build fails.
NavMesh* createFloorWithBoxNavMesh(const FloorNavMeshOptions& options = FloorNavMeshOptions());

}  // namespace test
}  // namespace lark
