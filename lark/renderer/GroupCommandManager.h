// Hands out render-queue ids to group commands.
//
// Released ids are reused last-released first; with none free the renderer
// appends a new queue. Queues are never removed, so an id stays valid for
// the renderer's life. Owned by the renderer; main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"

namespace lark {

class Renderer;

class GroupCommandManager : public Ref {
public:
    explicit GroupCommandManager(Renderer* renderer);
    ~GroupCommandManager() override;

    int32_t acquireQueueId();
    void releaseQueueId(int32_t queueId);

private:
    Renderer* _renderer;
    std::unordered_map<int32_t, bool> _groupMapping;
    std::vector<int32_t> _unusedIDs;
};

}  // namespace lark
