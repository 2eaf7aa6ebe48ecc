// Renderer: render queues, triangle batching and flushing.
#include "lark/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/Ref.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/GLExtensions.h"
#include "lark/renderer/BatchCommand.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/renderer/GroupCommandManager.h"
#include "lark/renderer/MeshCommand.h"
#include "lark/renderer/PrimitiveCommand.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexTransform.h"

#ifndef GL_WRITE_ONLY_OES
#define GL_WRITE_ONLY_OES 0x88B9
#endif

namespace lark {

namespace {

// The three attributes are interleaved in one buffer, so they share the size of a whole vertex as
// their stride.
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// The offsets refer to whatever buffer is bound to GL_ARRAY_BUFFER at the time of the call, so
// bind the vertex buffer first. With a VAO bound the pointers are recorded in it, and initGLView
// needs to set them just once; without one, uploadVertices sets them again for each upload. Colour
// bytes are normalised, so 255 reaches the shader as 1.0.
void setVertexAttribPointers() {
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

// Leaves neither the VAO nor the buffers of a draw bound.
void unbindDrawBuffers(GLuint vao) {
    if (vao != 0) {
        GLStateCache::bindVAO(0);
    } else {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// Whether the driver rasterises only at a flush: Mesa's software drivers
// run the vertex stage and bin a whole draw on the calling thread before
// the draw returns, and start their rasteriser threads at glFlush (or at
// present).
bool rasterisesAtFlush() {
    // Needs a current GL context, so initGLView asks and keeps the answer in _flushDriven. A null
    // name counts as no.
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name != nullptr &&
           (std::strstr(name, "llvmpipe") != nullptr || std::strstr(name, "softpipe") != nullptr);
}

}  // namespace

Renderer::Renderer()
    : _clearColor(0.0f, 0.0f, 0.0f, 1.0f),
      _lastBatchedMeshCommand(nullptr),
      _quadStream(kChunkVertices),
      _indices(new unsigned short[kIndexVBOSize]()),
      _vao(0),
      _buffersVBO{0, 0},
      _batchesCapacity(kBatchesStorageSize),
      _filledVertex(0),
      _filledIndex(0),
      _glViewAssigned(false),
      _drawnBatches(0),
      _drawnVertices(0),
      _isRendering(false),
      _holdsDeletions(false),
      _isDepthTestFor2D(false),
      _groupCommandManager(nullptr),
      _hasPassView(false),
      _indexBufferHoldsQuadPattern(false),
      _flushDriven(false),
      _drawsUntintedWithoutColor(true),
      _vertexBufferBytes(0),
      _indexBufferBytes(0),
      _drawAhead(kChunkVertices),
      _drawsAhead(true),
      _textureChanges(0),
      _batchesDrawnAhead(0),
      _redrawsAfterDrawingAhead(0),
      _passBatchesAhead(0),
      _passVerticesAhead(0) {
    // Queue 0 is the root: render() draws it, and the other queues are reached from it through
    // group commands. It must be there before the first addCommand, which reads the top of the
    // stack unchecked.
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _queuedTriangleCommands.reserve(64);
    // planBatches writes entry 0 without a check, so this array must not be empty.
    _triBatchesToDraw.resize(static_cast<size_t>(_batchesCapacity));
    _groupCommandManager = new GroupCommandManager(this);
}

// The deletion hold ends first: a renderer destroyed with commands still queued would otherwise
// leave Ref holding deletions with nobody to end it. GL objects are deleted just when initGLView
// made them, since without a view there may be no context.
Renderer::~Renderer() {
    endDeletionHold();
    _renderGroups.clear();
    _groupCommandManager->release();
    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        if (_vao != 0) {
            GLExtensions::deleteVertexArraysOES(1, &_vao);
            GLStateCache::bindVAO(0);
        }
    }
}

// Makes the GL objects and needs the context current. With a VAO, the order matters: it is bound
// first so that it records the attribute pointers and the index buffer, and later draws need only
// bind it again.
void Renderer::initGLView() {
    if (_glViewAssigned) {
        // The buffers exist already; creating them again would leak them.
        return;
    }
    if (Configuration::getInstance()->supportsShareableVAO()) {
        GLExtensions::genVertexArraysOES(1, &_vao);
        GLStateCache::bindVAO(_vao);
        glGenBuffers(2, _buffersVBO);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        // Full size from the start: kVBOSize vertices is the most a batch may hold, so a
        // flush-driven driver can keep this storage.
        _vertexBufferBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * kVBOSize;
        // Storage only: every batch writes its vertices before drawing them.
        glBufferData(GL_ARRAY_BUFFER, _vertexBufferBytes, nullptr, GL_DYNAMIC_DRAW);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexAttribPointers();
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        // The index buffer starts out holding the quad pattern, which runs
        // of quad commands draw with as it is.
        QuadCommand::writeQuadIndices(_indices.get(), kIndexVBOSize / 6);
        _indexBufferBytes = static_cast<GLsizeiptr>(sizeof(unsigned short)) * kIndexVBOSize;
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, _indexBufferBytes, _indices.get(), GL_STATIC_DRAW);
        _indexBufferHoldsQuadPattern = true;
        // The VAO goes first. Unbinding the index buffer while the VAO was still bound would take
        // that buffer out of the VAO.
        GLStateCache::bindVAO(0);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        // Names only. uploadVertices gives the vertex buffer its storage at each upload, and
        // _indexBufferBytes is still 0, so the first uploadIndexData allocates the index buffer.
        glGenBuffers(2, _buffersVBO);
    }
    _flushDriven = rasterisesAtFlush();
    _glViewAssigned = true;
}

// Puts the command in the queue on top of the group stack. The push comes before the quad stream,
// which needs the command's position in its sub-queue, and the draw-ahead check comes last,
// because it may draw what was just streamed before this call returns.
void Renderer::addCommand(RenderCommand* command) {
    if (command == nullptr) {
        log("Renderer::addCommand: the command is null");
        return;
    }
    if (_isRendering) {
        log("Renderer::addCommand: commands cannot be added while rendering");
        return;
    }
    if (command->getType() == RenderCommand::Type::NONE) {
        log("Renderer::addCommand: a base command has no type");
        return;
    }
    // Taken once per pass: the flag keeps Ref::holdDeletions() and Ref::endDeletionHold() paired,
    // however many commands are queued.
    if (!_holdsDeletions) {
        // Script run before the queue is drawn (a script's draw, a listener)
        // may release the nodes whose commands are queued.
        _holdsDeletions = true;
        Ref::holdDeletions();
    }
    const int32_t queueId = _commandGroupStack.back();
    RenderQueue& queue = _renderGroups[static_cast<size_t>(queueId)];
    queue.push(command);
    int32_t streamedVertices = 0;
    // Without a view nothing is drawn, so nothing is copied.
    if (_glViewAssigned && command->getType() == RenderCommand::Type::TRIANGLES) {
        auto* triangles = static_cast<TrianglesCommand*>(command);
        if (QuadStream::accepts(*triangles)) {
            // The place of the command just pushed, 0 for the first one in the sub-queue.
            // drawZeroGroup compares Run::first with these positions to find where a run begins.
            const size_t index = queue.getSubQueue(RenderQueue::GLOBALZ_ZERO).size() - 1;
            if (_quadStream.append(queueId, index, triangles)) {
                streamedVertices = triangles->getVertexCount();
            }
        }
    }
    // Watches the root queue alone. A streamedVertices of 0 tells the watcher that this command
    // added nothing to the stream.
    if (queueId == 0 && _drawAhead.isWatching()) {
        queuedInRootQueue(*command, streamedVertices);
    }
}

void Renderer::beginDrawingAhead() {
    // Anything queued already would have to be drawn first.
    if (_glViewAssigned && mayDrawAhead() && !_isRendering && _commandGroupStack.size() == 1 &&
        _renderGroups[0].size() == 0) {
        // _textureChanges is handed over as the mark to compare with: render() passes the count of
        // that moment to stillHolds before it keeps the chunks.
        _drawAhead.begin(_textureChanges);
    }
}

// The drawing happens inside addCommand, so GL state can change while the pass is still being
// queued.
void Renderer::queuedInRootQueue(const RenderCommand& command, int32_t streamedVertices) {
    if (_drawAhead.noteQueued(RenderQueue::groupOf(command), streamedVertices)) {
        drawAhead();
    }
}

// Draws the part of queue 0's streamed runs that has not been drawn yet, while later commands are
// still to come. Each call notes the run and the vertex it stopped at. If the last run had 400
// vertices and has grown to 600 by the next call, that call queues the 200 from vertex 400 on.
void Renderer::drawAhead() {
    _drawAhead.chunkDrawn();
    const bool first = !_drawAhead.isDrawing();
    if (!_drawAhead.mayDrawChunk(_matrixStacks.projectionTop())) {
        return;
    }
    // Later chunks must not save again: they would save the state that setGroupState set for the
    // first one.
    if (first) {
        // Restored when the pass is rendered, as if saved then.
        _renderGroups[0].saveGLState();
    }
    setGroupState(RenderQueue::GLOBALZ_ZERO);
    const uint64_t batchesBefore = _drawnBatches;
    const uint64_t verticesBefore = _drawnVertices;
    const std::vector<QuadStream::Run>& runs = _quadStream.runs(0);
    size_t run = _drawAhead.nextRun();
    int32_t drawnOfRun = _drawAhead.nextRunVertices();
    for (; run < runs.size(); ++run, drawnOfRun = 0) {
        TrianglesCommand* last = runs[run].last;
        if (!DrawAhead::canDrawWith(last->getGLProgramState())) {
            // The refused run stays the next one, together with the count already drawn of it, so
            // drawZeroGroup takes it up from there. The runs queued before it in this call are
            // still drawn below.
            _drawAhead.stop();
            break;
        }
        _drawAhead.drewWith(last->getGLProgramState());
        queueRun(runs[run], drawnOfRun);
        if (run + 1 == runs.size()) {
            // The last run may still grow: it is taken up again from here.
            drawnOfRun = runs[run].vertCount;
            break;
        }
    }
    _drawAhead.setNextRun(run, drawnOfRun);
    drawQueuedTriangles();
    // Lets the driver start on this chunk while the rest of the pass is being queued.
    glFlush();
    // The two pass counts are what render() takes back if the pass must be redrawn; clearQueues
    // resets them. _batchesDrawnAhead is a running total and keeps its value even then.
    _passBatchesAhead += _drawnBatches - batchesBefore;
    _passVerticesAhead += _drawnVertices - verticesBefore;
    _batchesDrawnAhead += _drawnBatches - batchesBefore;
}

// The depth clear value may have been changed since the frame's clear, so the value recorded at
// that time is used for this clear and the current one is put back afterwards.
void Renderer::clearAgainForRedraw() {
    GLfloat depthClearValue = 1.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
    glClearDepthf(_drawAhead.depthClearValue());
    clearColorAndDepth();
    glClearDepthf(depthClearValue);
}

void Renderer::clearColorAndDepth() {
    // glClear obeys the depth mask: with writes off, the depth buffer would keep its old contents.
    // The mask is left off afterwards, which clear() also records in the default block.
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
}

// A refused id pushes nothing, so a popGroup paired with it would take off the group below.
// Callers that may hold an outdated id use pushGroupIfHeld and pop only when it returned true.
void Renderer::pushGroup(int32_t renderQueueID) {
    if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size()) {
        log("Renderer::pushGroup: render queue %d does not exist", renderQueueID);
        return;
    }
    _commandGroupStack.push_back(renderQueueID);
}

bool Renderer::pushGroupIfHeld(int32_t renderQueueID) {
    // Unlike pushGroup this refuses 0 as well, the root queue, and says nothing in the log.
    if (renderQueueID <= 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size()) {
        return false;
    }
    _commandGroupStack.push_back(renderQueueID);
    return true;
}

void Renderer::popGroup() {
    // Queue 0 stays at the bottom.
    if (_commandGroupStack.size() <= 1) {
        log("Renderer::popGroup: no group is pushed");
        return;
    }
    _commandGroupStack.pop_back();
}

// The new id is the queue's position, so the first added queue gets 1. Growing the vector may move
// the queues in memory: ids stay valid, references to queues do not.
int32_t Renderer::addRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int32_t>(_renderGroups.size() - 1);
}

// Sorts and draws the queued pass, then empties the queues. The cleanup runs without a view too,
// so commands do not pile up and the deletion hold still ends. That hold ends last, after the
// queues have dropped their pointers to commands whose owners may now be deleted.
void Renderer::render() {
    _isRendering = true;
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
        }
        const bool drewAhead = _drawAhead.drewAhead();
        // What was drawn ahead counts only if the projection and the textures are still as they
        // were then. If not, those pixels are cleared away.
        if (drewAhead && !_drawAhead.stillHolds(_matrixStacks.projectionTop(), _textureChanges)) {
            // Back to the frame's clear, and the pass drawn whole.
            clearAgainForRedraw();
            // Must come before drawQueue, because drawZeroGroup asks _drawAhead which run to start
            // from.
            _drawAhead.forgetDrawn();
            // The chunks are about to be drawn and counted a second time. The counters are
            // unsigned, and std::min keeps them from wrapping below zero should they hold less
            // than the pass count.
            _drawnBatches -= std::min(_drawnBatches, _passBatchesAhead);
            _drawnVertices -= std::min(_drawnVertices, _passVerticesAhead);
            ++_redrawsAfterDrawingAhead;
        }
        // drewAhead is passed even after a redraw: the GL state was saved before the first chunk,
        // and saving now would record the chunk's state in its place.
        drawQueue(_renderGroups[0], drewAhead);
    }
    clearQueues();
    _drawAhead.passRendered();
    _isRendering = false;
    endDeletionHold();
}

// Ends a pass without drawing it, with the same cleanup as render(). It is refused during
// rendering because drawQueue is then walking these very queues.
void Renderer::discardQueuedCommands() {
    if (_isRendering) {
        log("Renderer::discardQueuedCommands: the queue cannot be dropped while it is drawn");
        return;
    }
    clearQueues();
    _drawAhead.passRendered();
    endDeletionHold();
}

void Renderer::endDeletionHold() {
    if (_holdsDeletions) {
        // Cleared before the call, so that if the released deletions lead back to this renderer,
        // it finds the hold already over.
        _holdsDeletions = false;
        Ref::endDeletionHold();
    }
}

// Drops each place that keeps a command pointer: the queues, the batch being collected, the quad
// stream and the open mesh batch. The queues themselves stay, so ids from addRenderQueue remain
// valid for the next pass.
void Renderer::clearQueues() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _queuedTriangleCommands.clear();
    _quadStream.clear();
    _passBatchesAhead = 0;
    _passVerticesAhead = 0;
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
}

// Sets the state a queue group starts with, in GL and in the default state block alike. State
// blocks skip a GL call when the default block already holds the value, so a block out of step
// with GL would make them skip a needed change. For example, TRANSPARENT_3D tests depth without
// writing it, blends and culls, while the 2D groups with depth testing off just blend.
void Renderer::setGroupState(RenderQueue::QueueGroup group) {
    RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock();
    bool depthTest = true;
    bool depthWrite = true;
    bool blend = true;
    bool cull = false;
    if (group == RenderQueue::OPAQUE_3D) {
        blend = false;
        cull = true;
    } else if (group == RenderQueue::TRANSPARENT_3D) {
        depthWrite = false;
        cull = true;
    } else if (!_isDepthTestFor2D) {
        depthTest = false;
        depthWrite = false;
    }
    gl::setEnabled(GL_DEPTH_TEST, depthTest);
    glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    gl::setEnabled(GL_BLEND, blend);
    gl::setEnabled(GL_CULL_FACE, cull);
    if (defaults != nullptr) {
        defaults->setDepthTest(depthTest);
        defaults->setDepthWrite(depthWrite);
        defaults->setBlend(blend);
        defaults->setCullFace(cull);
    }
}

// Draws the sub-queues in the order of the QueueGroup values, saving the GL state before and
// restoring it after. Group commands call it again for nested queues, so each level puts back what
// it found. stateSaved tells it that drawAhead() has already saved the state for this queue.
void Renderer::drawQueue(RenderQueue& queue, bool stateSaved) {
    if (!stateSaved) {
        queue.saveGLState();
    }
    for (int group = RenderQueue::GLOBALZ_NEG; group < RenderQueue::QUEUE_COUNT; ++group) {
        const auto queueGroup = static_cast<RenderQueue::QueueGroup>(group);
        const std::vector<RenderCommand*>& commands = queue.getSubQueue(queueGroup);
        if (commands.empty()) {
            continue;
        }
        setGroupState(queueGroup);
        if (queueGroup == RenderQueue::GLOBALZ_ZERO) {
            // The queue's position in _renderGroups is its id, the same one addCommand gave the
            // quad stream.
            drawZeroGroup(commands, static_cast<int32_t>(&queue - _renderGroups.data()));
        } else {
            // Indexed: a group command may draw a queue that is this one.
            for (size_t i = 0; i < commands.size(); ++i) {
                processCommand(commands[i]);
            }
        }
        // What is still batched belongs to this group and must be drawn before the next
        // setGroupState or the final restore changes the state under it.
        flush();
    }
    queue.restoreGLState();
}

// Walks the commands and the stream's runs side by side, so that a streamed run is drawn at the
// place of its first command. This relies on the runs being listed in ascending order of first.
void Renderer::drawZeroGroup(const std::vector<RenderCommand*>& commands, int32_t queueId) {
    // The commands of a run were copied to world space when queued: the
    // run goes to the batch whole, its commands are not read again.
    const std::vector<QuadStream::Run>& runs = _quadStream.runs(queueId);
    // Queue 0's first runs may have been drawn ahead, the last of them in
    // part.
    const size_t firstRun = queueId == 0 ? _drawAhead.nextRun() : 0;
    // With nextRun() 2 and nextRunVertices() 400, runs 0 and 1 are passed over, run 2 is queued
    // from vertex 400 and run 3 is queued whole.
    const int32_t drawnOfFirstRun = queueId == 0 ? _drawAhead.nextRunVertices() : 0;
    size_t nextRun = 0;
    for (size_t i = 0; i < commands.size(); ++i) {
        if (nextRun < runs.size() && runs[nextRun].first == i) {
            const size_t runIndex = nextRun++;
            const QuadStream::Run& run = runs[runIndex];
            if (runIndex >= firstRun) {
                queueRun(run, runIndex == firstRun ? drawnOfFirstRun : 0);
            }
            // The loop's own increment then lands on run.end: a run with first 3 and end 8 sets i
            // to 7 and goes on at command 8.
            i = run.end - 1;
            continue;
        }
        processCommand(commands[i]);
    }
}

void Renderer::queueRun(const QuadStream::Run& run, int32_t skipVertices) {
    // Zero when the run has not grown since it was drawn ahead. A run of 600 vertices with 400
    // skipped leaves 200, which is 50 quads and 300 indices.
    const int32_t vertCount = run.vertCount - skipVertices;
    if (vertCount <= 0) {
        return;
    }
    endMeshBatch();
    // A quad-pattern piece needs no index array: its pattern is written.
    // Skipped vertices are whole quads, four vertices and six indices each.
    queueTriangles({run.last, run.verts + skipVertices, nullptr, vertCount, vertCount / 4 * 6, true, true,
                    run.untinted});
}

// Keeps the draw order while batching. Triangles are collected, meshes of one material share a
// batch, and the other kinds first flush what is pending, because they draw at once and may change
// GL state.
void Renderer::processCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::TRIANGLES:
            endMeshBatch();
            processTriangles(static_cast<TrianglesCommand*>(command));
            break;
        case RenderCommand::Type::MESH: {
            // Not flush(): that would also end the mesh batch, which this command may be able to
            // join.
            drawQueuedTriangles();
            auto* mesh = static_cast<MeshCommand*>(command);
            if (!mesh->isSkipBatching() && _lastBatchedMeshCommand != nullptr &&
                _lastBatchedMeshCommand->getMaterialID() == mesh->getMaterialID()) {
                mesh->drawInBatch();
            } else {
                endMeshBatch();
                if (mesh->isSkipBatching()) {
                    mesh->execute();
                } else {
                    // The first mesh of a material opens the batch and draws itself; the following
                    // ones with the same material ID only draw. endMeshBatch closes it as soon as
                    // something else comes.
                    mesh->beginBatch();
                    mesh->drawInBatch();
                    _lastBatchedMeshCommand = mesh;
                }
            }
            break;
        }
        case RenderCommand::Type::GROUP: {
            // The nested queue sets its own state, so pending draws must go out under the current
            // one.
            flush();
            const int32_t id = static_cast<GroupCommand*>(command)->getRenderQueueID();
            if (id > 0 && static_cast<size_t>(id) < _renderGroups.size()) {
                drawQueue(_renderGroups[static_cast<size_t>(id)]);
            } else {
                // Queue 0 inside itself would never end.
                log("Renderer: group command with render queue %d is skipped", id);
            }
            break;
        }
        case RenderCommand::Type::CUSTOM:
            flush();
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH:
            flush();
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::PRIMITIVE:
            flush();
            static_cast<PrimitiveCommand*>(command)->execute();
            break;
        default:
            break;
    }
}

void Renderer::processTriangles(TrianglesCommand* command) {
    const int32_t vertCount = command->getVertexCount();
    const int32_t indexCount = command->getIndexCount();
    if (vertCount <= 0 || indexCount <= 0 || command->getVertices() == nullptr ||
        command->getIndices() == nullptr) {
        return;
    }
    // A quad command with more quads than the shared index array covers:
    // the covered indices fit every run of that many quads, so the quads
    // are queued in runs of that size.
    if (static_cast<int64_t>(vertCount) * 6 > static_cast<int64_t>(indexCount) * 4) {
        if (auto* quads = dynamic_cast<QuadCommand*>(command)) {
            // With 100 quads (400 vertices) and 360 indices, 2400 exceeds 1440 and perPiece is 60:
            // one piece of 60 quads and one of 40. Fewer than six indices make perPiece 0, and the
            // loop condition then queues nothing instead of looping forever.
            const int64_t perPiece = indexCount / 6;
            const int64_t total = quads->getQuadCount();
            for (int64_t first = 0; perPiece > 0 && first < total; first += perPiece) {
                const int64_t count = std::min(perPiece, total - first);
                queueTriangles({command, command->getVertices() + first * 4, command->getIndices(),
                                static_cast<int32_t>(count * 4), static_cast<int32_t>(count * 6), true, false,
                                false});
            }
            return;
        }
    }
    if (vertCount > kVBOSize || indexCount > kIndexVBOSize) {
        // Larger than the staging arrays: drawn on its own, in order.
        drawQueuedTriangles();
        drawUnbatched(command);
        return;
    }
    queueTriangles({command, command->getVertices(), command->getIndices(), vertCount, indexCount,
                    command->isQuadIndexed(), false, false});
}

// Draws the collected pieces first if this one would overflow either limit; drawing resets both
// counts to 0. A piece must fit the limits by itself, since it is added without a second check.
void Renderer::queueTriangles(const QueuedTriangles& piece) {
    if (_filledVertex + piece.vertCount > kVBOSize || _filledIndex + piece.indexCount > kIndexVBOSize) {
        drawQueuedTriangles();
    }
    _queuedTriangleCommands.push_back(piece);
    _filledVertex += piece.vertCount;
    _filledIndex += piece.indexCount;
}

// The buffers were set up for a VAO or not when the view was assigned; what
// the configuration learns about the driver later must not switch the draw
// path to a VAO that was never made.
bool Renderer::drawsThroughVAO() const {
    // beginVertexWrite and endVertexWrite both ask this, and they must get the same answer within
    // one batch.
    return _vao != 0 && Configuration::getInstance()->supportsMapBuffer();
}

// Returns memory for vertexCount vertices: the mapped vertex buffer, or the staging array when
// there is no VAO path or mapping fails. The caller fills it and calls endVertexWrite with the
// same count and the mapped flag set here. Mapped memory is write-only and must not be read back.
// On the VAO path the VAO stays bound, as the index upload and the draw need it.
V3F_C4B_T2F* Renderer::beginVertexWrite(int32_t vertexCount, bool* mapped) {
    *mapped = false;
    if (drawsThroughVAO()) {
        GLStateCache::bindVAO(_vao);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        const auto bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * vertexCount;
        if (!_flushDriven) {
            // A GPU may still be reading the last batch's vertices: new
            // storage lets it, without waiting. A flush-driven driver has
            // read them before the draw returned, and giving it new storage
            // made it allocate and clear a fresh store for every batch, so
            // there the buffer keeps its storage.
            glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
            _vertexBufferBytes = bytes;
        } else if (_vertexBufferBytes < bytes) {
            // The storage is smaller than a full batch only after uploadVertices has sized it to a
            // single one. Going straight to the full size means it need not grow again for the
            // next batch.
            _vertexBufferBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * kVBOSize;
            glBufferData(GL_ARRAY_BUFFER, _vertexBufferBytes, nullptr, GL_DYNAMIC_DRAW);
        }
        void* where = GLExtensions::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (where != nullptr) {
            *mapped = true;
            return static_cast<V3F_C4B_T2F*>(where);
        }
    }
    return stagingVertices();
}

// Allocated at the first use, so a renderer that can map its buffer does without it. Later calls
// return the same array, which is how endVertexWrite finds what the caller wrote after
// beginVertexWrite.
V3F_C4B_T2F* Renderer::stagingVertices() {
    if (_verts == nullptr) {
        _verts.reset(new V3F_C4B_T2F[kVBOSize]);
    }
    return _verts.get();
}

// Makes the written vertices ready to draw; it must run before the draw call, since a mapped
// buffer cannot be drawn from.
void Renderer::endVertexWrite(int32_t vertexCount, bool mapped) {
    const auto bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * vertexCount;
    if (!drawsThroughVAO()) {
        uploadVertices(stagingVertices(), vertexCount);
        return;
    }
    if (mapped) {
        if (GLExtensions::unmapBufferOES(GL_ARRAY_BUFFER) != GL_TRUE) {
            log("Renderer: the vertex buffer was lost while mapped; this batch may draw wrongly");
        }
    } else {
        // Mapping failed: the staged vertices are copied in the plain way.
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, stagingVertices());
    }
    // The attributes in the VAO remember the buffer they were set up with, so the draw still finds
    // its vertices after this unbind.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
}

// The path without a VAO: new storage, attributes enabled and pointers set for each upload. The
// buffer must be bound before setVertexAttribPointers, whose offsets refer to it.
void Renderer::uploadVertices(const V3F_C4B_T2F* vertices, int32_t vertexCount) {
    const auto bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * vertexCount;
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW);
    _vertexBufferBytes = bytes;
    GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                      (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                      (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
    setVertexAttribPointers();
}

// Reuses the storage when the data fits and grows it otherwise. Either way the quad pattern may be
// overwritten, so the flag is dropped here, and uploadIndices sets it again after uploading the
// pattern itself.
void Renderer::uploadIndexData(const void* indices, GLsizeiptr bytes) {
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    if (bytes <= _indexBufferBytes) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, bytes, indices);
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytes, indices, GL_STATIC_DRAW);
        _indexBufferBytes = bytes;
    }
    _indexBufferHoldsQuadPattern = false;
}

// Provides the indices for the pieces from first up to end. If they are all quads, the fixed
// pattern serves unchanged and usually nothing is uploaded. Otherwise the indices are rebuilt
// piece by piece, in the same order in which drawTriangleChunk writes the vertices.
void Renderer::uploadIndices(size_t first, size_t end, int32_t indexCount) {
    bool quadPattern = true;
    for (size_t i = first; i < end && quadPattern; ++i) {
        quadPattern = _queuedTriangleCommands[i].quadPattern;
    }
    if (quadPattern) {
        // Quads staged one after the other index exactly the pattern.
        if (!_indexBufferHoldsQuadPattern) {
            // The pattern is written afresh because a mixed chunk may have used _indices for its
            // own indices.
            QuadCommand::writeQuadIndices(_indices.get(), kIndexVBOSize / 6);
            uploadIndexData(_indices.get(), static_cast<GLsizeiptr>(sizeof(unsigned short)) * kIndexVBOSize);
            _indexBufferHoldsQuadPattern = true;
        } else {
            gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        }
        return;
    }
    int32_t filledVertex = 0;
    int32_t filledIndex = 0;
    for (size_t i = first; i < end; ++i) {
        const QueuedTriangles& piece = _queuedTriangleCommands[i];
        unsigned short* dst = _indices.get() + filledIndex;
        if (piece.quadPattern) {
            // Known to be the pattern: written, not read.
            QuadCommand::writeQuadIndices(dst, piece.indexCount / 6, filledVertex);
        } else {
            // A piece's indices count from its own first vertex. After 8 vertices of earlier
            // pieces, the triangle 0, 1, 2 becomes 8, 9, 10.
            const auto base = static_cast<unsigned short>(filledVertex);
            for (int32_t k = 0; k < piece.indexCount; ++k) {
                dst[k] = static_cast<unsigned short>(base + piece.indices[k]);
            }
        }
        filledVertex += piece.vertCount;
        filledIndex += piece.indexCount;
    }
    uploadIndexData(_indices.get(), static_cast<GLsizeiptr>(sizeof(unsigned short)) * indexCount);
}

// Returns one past the last piece of the chunk that begins at first. The result is always greater
// than first when pieces remain, so drawQueuedTriangles moves on. Drivers that are not
// flush-driven get everything as one chunk.
size_t Renderer::chunkEnd(size_t first) const {
    const size_t count = _queuedTriangleCommands.size();
    if (!_flushDriven) {
        return count;
    }
    int32_t vertices = 0;
    for (size_t i = first; i + 1 < count; ++i) {
        vertices += _queuedTriangleCommands[i].vertCount;
        // Pieces of one command stay in one draw.
        if (vertices >= kChunkVertices &&
            _queuedTriangleCommands[i + 1].command != _queuedTriangleCommands[i].command) {
            return i + 1;
        }
    }
    return count;
}

// Groups neighbouring pieces with the same material ID into draw calls and recounts the chunk's
// vertices and indices. It returns the index of the last batch, not their number. Materials A, A,
// B with 6, 6 and 12 indices give batch 0 with offset 0 and 12 indices, batch 1 with offset 12 and
// 12 indices, and the result 1.
int32_t Renderer::planBatches(size_t first, size_t end) {
    _filledVertex = 0;
    _filledIndex = 0;
    int32_t batchesTotal = 0;
    // Only entry 0 needs a reset. Later entries still hold values from earlier chunks, but each
    // field is assigned when the batch is opened.
    _triBatchesToDraw[0] = {nullptr, 0, 0, true};
    int64_t prevMaterialID = -1;
    bool firstCommand = true;

    for (size_t i = first; i < end; ++i) {
        const QueuedTriangles& piece = _queuedTriangleCommands[i];
        TrianglesCommand* cmd = piece.command;
        _filledVertex += piece.vertCount;
        _filledIndex += piece.indexCount;
        TriBatchToDraw& current = _triBatchesToDraw[static_cast<size_t>(batchesTotal)];
        if (!cmd->isSkipBatching() && (firstCommand || cmd->getMaterialID() == prevMaterialID)) {
            current.indicesToDraw += piece.indexCount;
            // The commands of a batch share a material ID, so the last one can apply the material
            // for all of them.
            current.cmd = cmd;
            // One piece that is not untinted makes the whole batch draw in the ordinary way.
            current.untinted = current.untinted && piece.untinted;
        } else {
            // A skip-batching command that comes first takes batch 0 as it is; later ones open a
            // new batch where the previous one's indices end.
            if (!firstCommand) {
                const TriBatchToDraw& previous = _triBatchesToDraw[static_cast<size_t>(batchesTotal)];
                const int32_t offset = previous.offset + previous.indicesToDraw;
                ++batchesTotal;
                _triBatchesToDraw[static_cast<size_t>(batchesTotal)].offset = offset;
            }
            TriBatchToDraw& batch = _triBatchesToDraw[static_cast<size_t>(batchesTotal)];
            batch.cmd = cmd;
            batch.indicesToDraw = piece.indexCount;
            batch.untinted = piece.untinted;
        }
        // Every command, batched or not, is what the next one must match; a
        // skip-batching one matches nothing.
        prevMaterialID = cmd->isSkipBatching() ? -1 : static_cast<int64_t>(cmd->getMaterialID());
        // Keeps a free entry ready for the next piece, which may open a batch. The resize may move
        // the array, so the references taken above must not be used after it. Growth truncates, 10
        // to 14 but 2 to 2, so the capacity has to be at least 3 to grow.
        if (batchesTotal + 1 >= _batchesCapacity) {
            _batchesCapacity = static_cast<int32_t>(static_cast<double>(_batchesCapacity) * 1.4);
            _triBatchesToDraw.resize(static_cast<size_t>(_batchesCapacity));
        }
        firstCommand = false;
    }
    return batchesTotal;
}

// Draws one chunk in a fixed order: plan, vertices, indices, draw calls. The plan comes first
// because it sets _filledVertex and _filledIndex, the sizes of the two uploads. Vertices and
// indices follow the same piece order, which is what makes the batch offsets right.
void Renderer::drawTriangleChunk(size_t first, size_t end) {
    const int32_t batchesTotal = planBatches(first, end);

    // The vertices go straight into the mapped buffer, transformed on the
    // way; only without a mapping are they staged first.
    bool mapped = false;
    V3F_C4B_T2F* dst = beginVertexWrite(_filledVertex, &mapped);
    int32_t written = 0;
    for (size_t i = first; i < end; ++i) {
        const QueuedTriangles& piece = _queuedTriangleCommands[i];
        if (piece.worldSpace) {
            // Streamed runs are in world space already; transforming them again would move them
            // twice.
            std::memcpy(dst + written, piece.verts,
                        sizeof(V3F_C4B_T2F) * static_cast<size_t>(piece.vertCount));
        } else {
            transformVertices(piece.verts, dst + written, piece.vertCount, piece.command->getModelView());
        }
        written += piece.vertCount;
    }
    endVertexWrite(_filledVertex, mapped);
    uploadIndices(first, end, _filledIndex);

    // Up to and including batchesTotal, which is the index of the last batch. Batch offsets count
    // indices and GL wants bytes, so offset 12 becomes 24.
    for (int32_t i = 0; i <= batchesTotal; ++i) {
        const TriBatchToDraw& batch = _triBatchesToDraw[static_cast<size_t>(i)];
        applyBatchMaterial(batch);
        gl::calls.drawElements(GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<intptr_t>(batch.offset) *
                                                             static_cast<intptr_t>(sizeof(unsigned short))));
        _drawnBatches += 1;
        // Counts indices, so a quad adds 6, not 4.
        _drawnVertices += static_cast<uint64_t>(batch.indicesToDraw);
    }
}

void Renderer::applyBatchMaterial(const TriBatchToDraw& batch) {
    const GLProgramState* state = batch.cmd->getGLProgramState();
    // The twin takes the program's place only where the program state
    // adds nothing to it: no uniforms or attribute values of its own.
    if (batch.untinted && _drawsUntintedWithoutColor && state != nullptr && state->getUniformCount() == 0 &&
        state->getVertexAttribsFlags() == 0) {
        // A null twin falls through to the command's own material.
        if (GLProgram* twin = GLProgramCache::getInstance()->getUntintedTwin(state->getGLProgram())) {
            batch.cmd->applyMaterialWith(twin);
            return;
        }
    }
    batch.cmd->applyMaterial();
}

// Draws the collected pieces chunk by chunk and leaves the batch empty. With nothing collected it
// touches no GL state, so callers may use it freely before a change of state.
void Renderer::drawQueuedTriangles() {
    if (_queuedTriangleCommands.empty()) {
        return;
    }
    const size_t count = _queuedTriangleCommands.size();
    for (size_t first = 0; first < count;) {
        const size_t end = chunkEnd(first);
        drawTriangleChunk(first, end);
        // A run of several chunks: each is rasterised while the next one
        // is filled. A run of one chunk is left for the frame's end, so
        // small flushes cost the driver nothing extra.
        if (first > 0 || end < count) {
            glFlush();
        }
        first = end;
    }

    unbindDrawBuffers(_vao);
    _queuedTriangleCommands.clear();
    // planBatches has left the last chunk's totals here, while queueTriangles counts the next
    // batch from 0.
    _filledVertex = 0;
    _filledIndex = 0;
}

// Draws a single command that exceeds the batch limits. The caller must draw the queued triangles
// first to keep the order. Its vertices start at 0 in the buffer, so the indices go up unchanged,
// and uploadIndexData grows the index buffer if they need more room.
void Renderer::drawUnbatched(TrianglesCommand* command) {
    // 16-bit indices address at most kVBOSize vertices; the rest cannot be
    // reached, so they are not uploaded.
    const int32_t vertCount = std::min(command->getVertexCount(), kVBOSize);
    bool mapped = false;
    V3F_C4B_T2F* dst = beginVertexWrite(vertCount, &mapped);
    transformVertices(command->getVertices(), dst, vertCount, command->getModelView());
    endVertexWrite(vertCount, mapped);
    uploadIndexData(command->getIndices(),
                    static_cast<GLsizeiptr>(sizeof(unsigned short)) * command->getIndexCount());
    command->applyMaterial();
    gl::calls.drawElements(GL_TRIANGLES, command->getIndexCount(), GL_UNSIGNED_SHORT, nullptr);
    _drawnBatches += 1;
    _drawnVertices += static_cast<uint64_t>(command->getIndexCount());
    unbindDrawBuffers(_vao);
}

// At most one of the two has work: queuing triangles ends the mesh batch, and a mesh first draws
// the queued triangles. Their order here therefore does not affect what is drawn on top.
void Renderer::flush() {
    drawQueuedTriangles();
    endMeshBatch();
}

void Renderer::endMeshBatch() {
    if (_lastBatchedMeshCommand != nullptr) {
        _lastBatchedMeshCommand->endBatch();
        _lastBatchedMeshCommand = nullptr;
    }
}

void Renderer::clear() {
    // Without a view there may be no GL context to clear.
    if (!_glViewAssigned) {
        return;
    }
    clearColorAndDepth();
    if (mayDrawAhead()) {
        GLfloat depthClearValue = 1.0f;
        // Recorded so that clearAgainForRedraw can repeat this same clear, even if the value is
        // changed before the pass is rendered.
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &depthClearValue);
        _drawAhead.frameCleared(depthClearValue);
    }
    if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
        // clearColorAndDepth has left depth writes off, and the default block must say the same as
        // GL.
        defaults->setDepthWrite(false);
    }
}

// Turns depth testing on or off right away and, through _isDepthTestFor2D, for the 2D groups that
// setGroupState prepares later. GL_LEQUAL lets a later draw at the same depth cover an earlier
// one. Turning it off leaves the depth function and clear value as they are.
void Renderer::setDepthTest(bool enable) {
    RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock();
    if (enable) {
        glClearDepthf(1.0f);
        gl::calls.enable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        if (defaults != nullptr) {
            defaults->setDepthTest(true);
            defaults->setDepthFunction(GL_LEQUAL);
        }
    } else {
        gl::calls.disable(GL_DEPTH_TEST);
        if (defaults != nullptr) {
            defaults->setDepthTest(false);
        }
    }
    _isDepthTestFor2D = enable;
}

// Keeps a copy of the view for checkVisibility until endPassView. Views do not nest: a second call
// replaces the first, and one endPassView then leaves none.
void Renderer::beginPassView(const RenderPassView& view) {
    _passView = view;
    _hasPassView = true;
}

void Renderer::endPassView() {
    _hasPassView = false;
}

// Projects the centre of the transformed box to window coordinates and tests it against the
// visible rectangle, widened on each side by half the box's extent. A box 100 wide, not rotated or
// scaled, in a view from 0 to 800 passes with its centre between -50 and 850. Without a pass view,
// or with one that does not cull, the answer is true.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    if (!_hasPassView || !_passView.culls) {
        return true;
    }
    // Every moving node asks once per frame, so the centre's projection is
    // written out here rather than through the general point and vector
    // transforms (the same products, without their calls).
    const float hSizeX = size.width / 2.0f;
    const float hSizeY = size.height / 2.0f;
    const float* m = transform.m;
    const float px = m[0] * hSizeX + m[4] * hSizeY + m[12];
    const float py = m[1] * hSizeX + m[5] * hSizeY + m[13];
    const float pz = m[2] * hSizeX + m[6] * hSizeY + m[14];
    const float* p = _passView.viewProjection.m;
    float clipX = p[0] * px + p[4] * py + p[8] * pz + p[12];
    float clipY = p[1] * px + p[5] * py + p[9] * pz + p[13];
    const float clipW = p[3] * px + p[7] * py + p[11] * pz + p[15];
    // A point in the eye plane keeps its clip coordinates.
    if (clipW != 0.0f) {
        clipX /= clipW;
        clipY /= clipW;
    }
    // Maps the range -1 to 1 onto the window, so a clipX of 0 lands in the middle of its width.
    const float windowX = (clipX + 1.0f) * 0.5f * _passView.windowSize.width;
    const float windowY = (clipY + 1.0f) * 0.5f * _passView.windowSize.height;

    // Half the width of the upright box around the transformed one. Two corners are enough, as the
    // opposite two differ only in sign. A 100 x 100 box turned by 45 degrees gives about 70.7 and
    // 0, so 70.7 is taken.
    const float wshw =
        std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]), std::fabs(hSizeX * m[0] - hSizeY * m[4]));
    const float wshh =
        std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]), std::fabs(hSizeX * m[1] - hSizeY * m[5]));
    const Rect& visible = _passView.visibleRect;
    const float minX = visible.origin.x - wshw;
    const float minY = visible.origin.y - wshh;
    // The bounds are inclusive, so a box that just touches the edge counts as visible.
    return windowX >= minX && windowX <= minX + visible.size.width + wshw * 2.0f && windowY >= minY &&
           windowY <= minY + visible.size.height + wshh * 2.0f;
}

}  // namespace lark
