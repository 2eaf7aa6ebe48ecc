// A command that runs a function object when the renderer reaches it.
//
// The renderer flushes its batched triangles first, so the callback may
// issue its own GL calls (and should add them to the renderer's counters).
#pragma once

#include <functional>

#include "lark/renderer/RenderCommand.h"

namespace lark {

class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalOrder, const Mat4& modelView, uint32_t flags);
    // Sets only the global order; the 3D flag and depth stay.
    void init(float globalOrder);

    // Calls the callback when it is set.
    void execute();

    std::function<void()> func;
};

}  // namespace lark
