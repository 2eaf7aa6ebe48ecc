// The process-wide chain of triangle commands skeleton nodes draw through.
// Each drawn attachment takes the next command of the chain with a copy of
// its vertices (several nodes may share one attachment's vertices in one
// frame); after every drawn frame ("director_after_draw") the chain starts
// again at its first command, so it only grows to the most attachments
// drawn in one frame, and each command's vertex copy keeps its capacity.
//
// The batch is one of the director's teardown steps: a reset destroys it
// (and its listener) together with the dispatcher's listeners, and the
// next draw makes a fresh one on the new director. Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstddef>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Mat4.h"
#include "lark/renderer/TrianglesCommand.h"

namespace lark {
class EventDispatcher;
class EventListenerCustom;
class GLProgramState;
class Renderer;
}  // namespace lark

namespace skel {

class SkeletonBatch {
public:
    static const char* const kTeardownStep;

    static SkeletonBatch* getInstance();
    // Also a teardown step of the director.
    static void destroyInstance();

    void addCommand(lark::Renderer* renderer, float globalZOrder, GLuint textureID,
                    lark::GLProgramState* programState, lark::BlendFunc blendFunc,
                    const lark::TrianglesCommand::Triangles& triangles, const lark::Mat4& transform);

    // Back to the first command (after every drawn frame).
    void rewind();
    // Commands in the chain, and how many this frame used so far.
    size_t getCommandCount() const;
    size_t getUsedCommandCount() const { return _used; }
    // The index-th command of the chain (what a frame queued), or null.
    const lark::TrianglesCommand* getCommand(size_t index) const;

    SkeletonBatch(const SkeletonBatch&) = delete;
    SkeletonBatch& operator=(const SkeletonBatch&) = delete;

    class Command {
    public:
        Command() = default;
        virtual ~Command();
        Command(const Command&) = delete;
        Command& operator=(const Command&) = delete;

        lark::TrianglesCommand _command;
        lark::TrianglesCommand::Triangles _triangles;
        int _vertexCapacity = 0;   // vertices the copy has room for
        Command* _next = nullptr;  // owned
    };

private:
    SkeletonBatch();
    ~SkeletonBatch();

    Command* _firstCommand;
    Command* _command;  // the next to use
    size_t _used = 0;
    lark::EventDispatcher* _dispatcher;             // retained
    lark::EventListenerCustom* _afterDrawListener;  // retained
};

}  // namespace skel
