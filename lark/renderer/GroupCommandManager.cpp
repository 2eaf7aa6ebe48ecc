// Render-queue ids for group commands, reused as a stack.
#include "lark/renderer/GroupCommandManager.h"

#include "lark/renderer/Renderer.h"

namespace lark {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

GroupCommandManager::~GroupCommandManager() = default;

// Takes from the end of _unusedIDs: after releasing 2 and then 5, the next call returns 5.
int32_t GroupCommandManager::acquireQueueId() {
    int32_t id;
    if (!_unusedIDs.empty()) {
        id = _unusedIDs.back();
        _unusedIDs.pop_back();
    } else {
        id = _renderer->addRenderQueue();
    }
    _groupMapping[id] = true;
    return id;
}

// Each acquired id must be released once only; a second release would stack it twice and give two
// groups the same queue.
void GroupCommandManager::releaseQueueId(int32_t queueId) {
    _groupMapping[queueId] = false;
    _unusedIDs.push_back(queueId);
}

}  // namespace lark
