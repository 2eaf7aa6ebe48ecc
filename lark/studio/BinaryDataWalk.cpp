/*
 * Holds the log calls of walkBinaryData outside its template, so including the walk does not pull
 * in the log header.
 */
#include "lark/studio/BinaryDataWalk.h"

#include "lark/base/Log.h"

namespace larkstudio {
namespace binary_data_walk {

void reportOverBudget(size_t budget) {
    lark::log("walkBinaryData: more than the %zu nodes of the node table: children are shared or loop",
              budget);
}

void reportTooDeep() {
    lark::log("walkBinaryData: nodes nest deeper than %d levels", kMaxBinaryDataDepth);
}

}  // namespace binary_data_walk
}  // namespace larkstudio
