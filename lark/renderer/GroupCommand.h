// A command that draws a whole nested render queue at its place.
//
// It holds one render-queue id from construction to destruction, taken
// from the installed renderer (see FrameDriver; without one it holds none
// and draws nothing). The owner pushes getRenderQueueID() with
// Renderer::pushGroup before queueing the group's children and pops it
// afterwards.
#pragma once

#include <cstdint>

#include "lark/renderer/RenderCommand.h"

namespace lark {

class GroupCommand : public RenderCommand {
public:
    GroupCommand();
    ~GroupCommand() override;

    GroupCommand(const GroupCommand&) = delete;
    GroupCommand& operator=(const GroupCommand&) = delete;

    // Sets the global order and takes its queue id again (the same one).
    void init(float globalOrder);

    // -1 when there was no renderer to take an id from.
    int32_t getRenderQueueID() const { return _renderQueueID; }

private:
    int32_t _renderQueueID;
};

}  // namespace lark
