/*
 * Stores the corners exactly as given, so a min above its max stays inverted.
 */
#include "lark/base/math/AABB.h"

namespace lark {

AABB::AABB() : min(99999.0f, 99999.0f, 99999.0f), max(-99999.0f, -99999.0f, -99999.0f) {}

AABB::AABB(const Vec3& minCorner, const Vec3& maxCorner) : min(minCorner), max(maxCorner) {}

}  // namespace lark
