/*
 * Hands skeleton triangles to the renderer as commands that are reused from frame to frame. One
 * lazily created instance keeps the commands in a linked list; each addCommand fills the current
 * one with its own copy of the vertices, queues it and steps on, adding a node at the end when
 * needed. A listener for the after-draw event rewinds to the start of the list. The instance is
 * destroyed as a step of the Director's cache teardown, and a later getInstance makes a new one.
 */
#include "lark/skeleton/SkeletonBatch.h"

#include <cstring>

#include "lark/base/EventListenerCustom.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace skel {

namespace {

SkeletonBatch* s_skeletonBatch = nullptr;

}  // namespace

const char* const SkeletonBatch::kTeardownStep = "skeleton batch";

SkeletonBatch* SkeletonBatch::getInstance() {
    if (s_skeletonBatch == nullptr) {
        s_skeletonBatch = new SkeletonBatch();
        lark::TeardownSteps& teardown = lark::Director::getInstance()->getCacheTeardownSteps();
        // A batch made after an earlier teardown registers again, so the old step is removed first
        // to keep a single one under this name.
        teardown.remove(kTeardownStep);
        // Before the programs go: its commands point at program states.
        teardown.addBefore(lark::Director::kProgramCacheStep, kTeardownStep, &SkeletonBatch::destroyInstance);
    }
    return s_skeletonBatch;
}

void SkeletonBatch::destroyInstance() {
    SkeletonBatch* batch = s_skeletonBatch;
    s_skeletonBatch = nullptr;
    delete batch;
}

SkeletonBatch::SkeletonBatch()
    : _firstCommand(new Command()),
      _command(_firstCommand),
      _dispatcher(nullptr),
      _afterDrawListener(nullptr) {
    lark::EventDispatcher* dispatcher = lark::Director::getInstance()->getEventDispatcher();
    if (dispatcher != nullptr) {
        // Held, so that the batch never reaches a dispatcher that is gone.
        _dispatcher = dispatcher;
        _dispatcher->retain();
        _afterDrawListener = dispatcher->addCustomEventListener(lark::Director::EVENT_AFTER_DRAW,
                                                                [this](lark::EventCustom*) { rewind(); });
        _afterDrawListener->retain();
    }
}

SkeletonBatch::~SkeletonBatch() {
    if (_dispatcher != nullptr) {
        // Only our own listener (a reset has removed it already; removing
        // it again is harmless).
        _dispatcher->removeEventListener(_afterDrawListener);
        _afterDrawListener->release();
        _dispatcher->release();
    }
    Command* command = _firstCommand;
    while (command != nullptr) {
        Command* next = command->_next;
        delete command;
        command = next;
    }
}

SkeletonBatch::Command::~Command() {
    // Only the vertices are owned; the index array is borrowed from the caller of addCommand.
    delete[] _triangles.verts;
}

void SkeletonBatch::rewind() {
    _command = _firstCommand;
    _used = 0;
}

// Counts spare commands as well as used ones: three draws on a new batch give four, since
// addCommand keeps one ready ahead.
size_t SkeletonBatch::getCommandCount() const {
    size_t count = 0;
    for (const Command* command = _firstCommand; command != nullptr; command = command->_next) {
        ++count;
    }
    return count;
}

const lark::TrianglesCommand* SkeletonBatch::getCommand(size_t index) const {
    const Command* command = _firstCommand;
    for (; command != nullptr && index > 0; --index) {
        command = command->_next;
    }
    return command != nullptr ? &command->_command : nullptr;
}

void SkeletonBatch::addCommand(lark::Renderer* renderer, float globalZOrder, GLuint textureID,
                               lark::GLProgramState* programState, lark::BlendFunc blendFunc,
                               const lark::TrianglesCommand::Triangles& triangles,
                               const lark::Mat4& transform) {
    Command* command = _command;
    const int vertexCount = triangles.vertCount > 0 ? triangles.vertCount : 0;
    // The buffer only grows, and its old contents can be dropped because they are overwritten
    // below. Draws of 40, 100 and 60 vertices through one command allocate 40, then 100, then
    // reuse the 100.
    if (vertexCount > command->_vertexCapacity) {
        delete[] command->_triangles.verts;
        command->_triangles.verts = new lark::V3F_C4B_T2F[static_cast<size_t>(vertexCount)];
        command->_vertexCapacity = vertexCount;
    }
    if (vertexCount > 0) {
        std::memcpy(command->_triangles.verts, triangles.verts,
                    sizeof(lark::V3F_C4B_T2F) * static_cast<size_t>(vertexCount));
    }
    command->_triangles.vertCount = vertexCount;
    command->_triangles.indexCount = triangles.indexCount;
    // Indices are not copied: the caller's array must stay valid until the renderer has drawn the
    // command.
    command->_triangles.indices = triangles.indices;
    command->_command.init(globalZOrder, textureID, programState, blendFunc, command->_triangles, transform);
    renderer->addCommand(&command->_command);
    // Makes the next node now, so that _command is not null when the next call starts.
    if (command->_next == nullptr) {
        command->_next = new Command();
    }
    _command = command->_next;
    ++_used;
}

}  // namespace skel
