// Turns the render commands queued during a frame into GL draw calls.
//
// Commands go into render queues (queue 0 is the frame's root; each group
// command owns another). Each queue is drawn group by group with its own
// depth, blend and cull state. Consecutive triangles commands are copied,
// transformed to world space, into one staging vertex/index array and drawn
// with one call per run of equal material ids. Sprites' quads are copied to
// world space as they are queued (QuadStream) and reach the batch in runs.
// The vertices are written straight into the mapped vertex buffer where the
// driver can map it, and the index buffer holds the quad index pattern, so
// runs of quad commands upload no indices. On a driver that rasterises only
// at a flush (Mesa's software drivers) the vertex buffer keeps its storage
// and is filled in place, and a long run of commands is drawn in chunks of
// about kChunkVertices vertices with a glFlush after each, so rasterising
// overlaps the filling of the next chunk. There, in the first camera pass
// after the frame's clear, the quad stream is also drawn while the scene is
// still being visited (DrawAhead). Runs of sprites whose vertices are all
// opaque white, as most are, draw without the vertex colour (the sprite
// program's untinted twin). The director owns the one
// renderer; it touches GL only after initGLView() (so a renderer without a
// view just forgets its queues). The renderer also keeps the matrix stacks
// that programs draw with, and, while a scene renders through a camera,
// that pass's view (for culling and for the depth of 3D commands).
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "lark/base/math/Color.h"
#include "lark/renderer/DrawAhead.h"
#include "lark/renderer/MatrixStacks.h"
#include "lark/renderer/QuadStream.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/RenderQueue.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {

class GroupCommandManager;
class MeshCommand;
class RenderCommand;
class TrianglesCommand;

class Renderer {
public:
    // Staging sizes: 65536 vertices, 98304 indices.
    static constexpr int32_t kVBOSize = 65536;
    static constexpr int32_t kIndexVBOSize = kVBOSize * 6 / 4;
    static constexpr int32_t kBatchesStorageSize = 500;
    // Vertices per chunk on a flush-driven rasteriser: 4096 quads.
    static constexpr int32_t kChunkVertices = 16384;

    Renderer();
    ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Creates the GL buffers; from then on render() draws.
    void initGLView();
    bool isGLViewAssigned() const { return _glViewAssigned; }

    void addCommand(RenderCommand* command);
    void pushGroup(int32_t renderQueueID);
    // Pushes a group's own queue (not the root one) when this renderer holds
    // it and says whether it did. A group command made while another
    // renderer gave out the queues is skipped by this one: the commands
    // that follow then go straight into the current queue, still in order.
    bool pushGroupIfHeld(int32_t renderQueueID);
    void popGroup();
    int32_t addRenderQueue();
    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }

    void render();
    void clear();
    // The camera pass about to be visited starts from the frame's clear
    // (nothing drawn since, a background that clears nothing more): its
    // sprites may be drawn while it is visited (see DrawAhead). Only on a
    // flush-driven driver, and only from an empty queue 0.
    void beginDrawingAhead();
    void setDrawsAhead(bool drawsAhead) { _drawsAhead = drawsAhead; }
    bool drawsAhead() const { return _drawsAhead; }
    // Batches drawn ahead in total, and passes that had to be drawn again
    // because what was drawn ahead no longer held.
    uint64_t getBatchesDrawnAhead() const { return _batchesDrawnAhead; }
    uint64_t getRedrawsAfterDrawingAhead() const { return _redrawsAfterDrawingAhead; }
    // A texture's texels or sampling changed (Texture2D tells).
    void noteTextureChanged() { ++_textureChanges; }
    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setDepthTest(bool enable);
    bool getDepthTest() const { return _isDepthTestFor2D; }
    // Whether a node of this size under this transform may show. Always
    // true outside a culling pass.
    bool checkVisibility(const Mat4& transform, const Size& size);

    MatrixStacks& getMatrixStacks() { return _matrixStacks; }
    const MatrixStacks& getMatrixStacks() const { return _matrixStacks; }

    // The view of the camera pass in progress; null outside a pass.
    void beginPassView(const RenderPassView& view);
    void endPassView();
    const RenderPassView* getPassView() const { return _hasPassView ? &_passView : nullptr; }

    uint64_t getDrawnBatches() const { return _drawnBatches; }
    uint64_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnBatches(uint64_t number) { _drawnBatches += number; }
    void addDrawnVertices(uint64_t number) { _drawnVertices += number; }
    void resetDrawCounters() {
        _drawnBatches = 0;
        _drawnVertices = 0;
    }

    bool isRendering() const { return _isRendering; }
    // Drops the queued commands without drawing them (the director's reset:
    // the nodes that queued them are going), ending the hold they kept on
    // deletions.
    void discardQueuedCommands();
    size_t getRenderQueueCount() const { return _renderGroups.size(); }
    const RenderQueue& getRenderQueue(int32_t id) const { return _renderGroups[static_cast<size_t>(id)]; }
    int32_t getBatchTableCapacity() const { return _batchesCapacity; }
    int32_t getFilledVertexCount() const { return _filledVertex; }
    int32_t getFilledIndexCount() const { return _filledIndex; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }
    GLuint getIndexBuffer() const { return _buffersVBO[1]; }
    // Whether the driver rasterises only at a flush (decided by initGLView
    // from the driver; tests may set it): then long runs are drawn in
    // flushed chunks and the vertex buffer is filled in place; otherwise
    // every batch gives the vertex buffer new storage before mapping it.
    bool isFlushDriven() const { return _flushDriven; }
    void setFlushDriven(bool flushDriven) { _flushDriven = flushDriven; }
    // Whether batches of sprites whose vertices are all opaque white draw
    // with the sprite program's untinted twin (see GLProgramCache): the
    // same pixels for less work. On by default.
    void setDrawsUntintedWithoutColor(bool enabled) { _drawsUntintedWithoutColor = enabled; }

    // Draws the queued triangles, then closes any open mesh batch.
    void flush();

private:
    // A run of one triangles command's vertices and indices; a quad command
    // with more quads than the shared index array covers is queued as
    // several pieces.
    struct QueuedTriangles {
        TrianglesCommand* command;
        const V3F_C4B_T2F* verts;
        const unsigned short* indices;
        int32_t vertCount;
        int32_t indexCount;
        // Indexed by the quad pattern (0, 1, 2, 3, 2, 1 per quad), which is
        // written where needed: indices may then be null.
        bool quadPattern;
        // Already in world space (a run of the quad stream).
        bool worldSpace;
        // Every vertex is opaque white (known for runs of the quad stream).
        bool untinted;
    };

    struct TriBatchToDraw {
        TrianglesCommand* cmd;
        int32_t indicesToDraw;
        int32_t offset;
        bool untinted;
    };

    void clearQueues();
    // Closes the deletion hold the first queued command opened.
    void endDeletionHold();
    // `stateSaved`: the queue's GL state was saved when drawing ahead.
    void drawQueue(RenderQueue& queue, bool stateSaved = false);
    void queuedInRootQueue(const RenderCommand& command, int32_t streamedVertices);
    // Drawing ahead is wanted and worth it: the driver rasterises at a flush.
    bool mayDrawAhead() const { return _drawsAhead && _flushDriven; }
    void drawAhead();
    void clearAgainForRedraw();
    // The frame's clear: colour and depth, depth writes left off.
    void clearColorAndDepth();
    void setGroupState(RenderQueue::QueueGroup group);
    void processCommand(RenderCommand* command);
    void drawZeroGroup(const std::vector<RenderCommand*>& commands, int32_t queueId);
    void queueRun(const QuadStream::Run& run, int32_t skipVertices = 0);
    void processTriangles(TrianglesCommand* command);
    void queueTriangles(const QueuedTriangles& piece);
    void drawQueuedTriangles();
    size_t chunkEnd(size_t first) const;
    void drawTriangleChunk(size_t first, size_t end);
    int32_t planBatches(size_t first, size_t end);
    // Where a batch's vertices are written: the mapped vertex buffer, or
    // the staging array when the buffer cannot be mapped. endVertexWrite
    // hands them to GL.
    bool drawsThroughVAO() const;
    V3F_C4B_T2F* beginVertexWrite(int32_t vertexCount, bool* mapped);
    void endVertexWrite(int32_t vertexCount, bool mapped);
    void uploadVertices(const V3F_C4B_T2F* vertices, int32_t vertexCount);
    V3F_C4B_T2F* stagingVertices();
    void uploadIndices(size_t first, size_t end, int32_t indexCount);
    void uploadIndexData(const void* indices, GLsizeiptr bytes);
    void applyBatchMaterial(const TriBatchToDraw& batch);
    void drawUnbatched(TrianglesCommand* command);
    void endMeshBatch();

    Color4F _clearColor;
    std::vector<int32_t> _commandGroupStack;
    std::vector<RenderQueue> _renderGroups;
    MeshCommand* _lastBatchedMeshCommand;
    std::vector<QueuedTriangles> _queuedTriangleCommands;
    QuadStream _quadStream;
    // The vertices staged for a batch when the GL buffer cannot be mapped:
    // 1.5 MB made on first use (stagingVertices), since the buffer is mapped
    // on most drivers and a renderer that never draws a batch needs none.
    std::unique_ptr<V3F_C4B_T2F[]> _verts;
    std::unique_ptr<unsigned short[]> _indices;
    GLuint _vao;
    GLuint _buffersVBO[2];
    int32_t _batchesCapacity;
    std::vector<TriBatchToDraw> _triBatchesToDraw;
    int32_t _filledVertex;
    int32_t _filledIndex;
    bool _glViewAssigned;
    uint64_t _drawnBatches;
    uint64_t _drawnVertices;
    bool _isRendering;
    // Set while commands are queued: each points into the node that queued
    // it, so no object is deleted until they are drawn (Ref::holdDeletions).
    bool _holdsDeletions;
    bool _isDepthTestFor2D;
    GroupCommandManager* _groupCommandManager;
    MatrixStacks _matrixStacks;
    RenderPassView _passView;
    bool _hasPassView;
    // The index buffer holds the quad pattern for all kVBOSize vertices.
    bool _indexBufferHoldsQuadPattern;
    bool _flushDriven;
    bool _drawsUntintedWithoutColor;
    // Storage of the vertex and index buffers; smaller uploads go into
    // them in place.
    GLsizeiptr _vertexBufferBytes;
    GLsizeiptr _indexBufferBytes;
    DrawAhead _drawAhead;
    bool _drawsAhead;
    uint64_t _textureChanges;
    uint64_t _batchesDrawnAhead;
    uint64_t _redrawsAfterDrawingAhead;
    // Drawn ahead in this pass (reset with the queues), taken back from the
    // counters when the pass is drawn again.
    uint64_t _passBatchesAhead;
    uint64_t _passVerticesAhead;
};

}  // namespace lark
