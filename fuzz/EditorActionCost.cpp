/*
 * Walks actions, their nodes and each node's frame lists, adding fixed sizes and element counts
 * into one byte total; an empty list gives 0.
 */
#include "fuzz/EditorActionCost.h"

namespace lark {
namespace fuzz {

int64_t keptActionBytes(const Vector<larkstudio::ActionObject*>& actions) {
    int64_t bytes = 0;
    for (const larkstudio::ActionObject* action : actions) {
        bytes += sizeof(larkstudio::ActionObject);
        for (const larkstudio::ActionNode* node : action->getActionNodes()) {
            bytes += sizeof(larkstudio::ActionNode);
            for (int list = 0; list < larkstudio::ActionNode::kFrameListCount; ++list) {
                for (const larkstudio::ActionFrame* frame : node->getFrames(list)) {
                    // sizeof goes by the static type, so a frame of a derived class still counts
                    // as a plain ActionFrame; with 4-byte floats, three tween parameters add 12
                    // bytes.
                    bytes += static_cast<int64_t>(sizeof(larkstudio::ActionFrame) +
                                                  frame->getTweenParameters().size() * sizeof(float));
                }
            }
        }
    }
    return bytes;
}

}  // namespace fuzz
}  // namespace lark
