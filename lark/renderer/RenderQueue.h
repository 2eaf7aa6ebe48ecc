// One render queue: commands split into five ordered groups.
//
// Group 0 holds global orders below 0, group 4 above 0 (both sorted
// ascending); order 0 (and NaN) goes to group 1 (opaque 3D), 2
// (transparent 3D, farthest first) or 3 (2D), kept in queueing order. The
// queue also saves and restores the cull, depth-test and depth-write state
// around its drawing.
#pragma once

#include <cstddef>
#include <vector>

namespace lark {

class RenderCommand;

class RenderQueue {
public:
    enum QueueGroup {
        GLOBALZ_NEG = 0,
        OPAQUE_3D = 1,
        TRANSPARENT_3D = 2,
        GLOBALZ_ZERO = 3,
        GLOBALZ_POS = 4,
        QUEUE_COUNT = 5,
    };

    // The group a command goes to.
    static QueueGroup groupOf(const RenderCommand& command);

    void push(RenderCommand* command);
    void sort();
    void clear();
    // Commands over all groups.
    size_t size() const;

    const std::vector<RenderCommand*>& getSubQueue(QueueGroup group) const { return _commands[group]; }

    void saveGLState();
    // Puts the saved state back in GL and in the default state block.
    void restoreGLState();

private:
    std::vector<RenderCommand*> _commands[QUEUE_COUNT];
    bool _isCullEnabled = false;
    bool _isDepthEnabled = false;
    bool _isDepthWrite = false;
};

}  // namespace lark
