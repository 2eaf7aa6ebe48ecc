// Renderer: render queues, triangle batching and flushing.
#include "lark/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "lark/core/Configuration.h"
#include "lark/core/Log.h"
#include "lark/core/math/Mat4.h"
#include "lark/core/math/Rect.h"
#include "lark/core/math/Size.h"
#include "lark/renderer/BatchCommand.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/renderer/GroupCommandManager.h"
#include "lark/renderer/MeshCommand.h"
#include "lark/renderer/PrimitiveCommand.h"
#include "lark/renderer/QuadCommand.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/gl/GLCalls.h"
#include "lark/renderer/gl/GLExtensions.h"

#ifndef GL_WRITE_ONLY_OES
#define GL_WRITE_ONLY_OES 0x88B9
#endif

namespace lark {

namespace {

constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

void setVertexAttribPointers() {
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, vertices)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, colors)));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                                  reinterpret_cast<const void*>(offsetof(V3F_C4B_T2F, texCoords)));
}

bool useVAOAndMapBuffer() {
    const Configuration* conf = Configuration::getInstance();
    return conf->supportsShareableVAO() && conf->supportsMapBuffer();
}

// Leaves neither the VAO nor the buffers of a draw bound.
void unbindDrawBuffers() {
    if (Configuration::getInstance()->supportsShareableVAO()) {
        GLStateCache::bindVAO(0);
    } else {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// Copies vertices, each position transformed by the model-view as a point.
void transformVertices(const V3F_C4B_T2F* src, V3F_C4B_T2F* dst, int32_t count, const Mat4& mv) {
    const float* m = mv.m;
    for (int32_t i = 0; i < count; ++i) {
        const V3F_C4B_T2F& in = src[i];
        V3F_C4B_T2F& out = dst[i];
        const float x = in.vertices.x;
        const float y = in.vertices.y;
        const float z = in.vertices.z;
        out.vertices.x = x * m[0] + y * m[4] + z * m[8] + m[12];
        out.vertices.y = x * m[1] + y * m[5] + z * m[9] + m[13];
        out.vertices.z = x * m[2] + y * m[6] + z * m[10] + m[14];
        out.colors = in.colors;
        out.texCoords = in.texCoords;
    }
}

}  // namespace

Renderer::Renderer()
    : _clearColor(0.0f, 0.0f, 0.0f, 1.0f),
      _lastBatchedMeshCommand(nullptr),
      _verts(new V3F_C4B_T2F[kVBOSize]),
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
      _isDepthTestFor2D(false),
      _groupCommandManager(nullptr),
      _hasPassView(false) {
    _commandGroupStack.push_back(0);
    _renderGroups.emplace_back();
    _queuedTriangleCommands.reserve(64);
    _triBatchesToDraw.resize(static_cast<size_t>(_batchesCapacity));
    _groupCommandManager = new GroupCommandManager(this);
}

Renderer::~Renderer() {
    _renderGroups.clear();
    _groupCommandManager->release();
    if (_glViewAssigned) {
        glDeleteBuffers(2, _buffersVBO);
        if (Configuration::getInstance()->supportsShareableVAO() && _vao != 0) {
            GLExtensions::deleteVertexArraysOES(1, &_vao);
            GLStateCache::bindVAO(0);
        }
    }
}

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
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * kVBOSize, _verts.get(),
                     GL_DYNAMIC_DRAW);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
        gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
        setVertexAttribPointers();
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short)) * kIndexVBOSize,
                     _indices.get(), GL_STATIC_DRAW);
        GLStateCache::bindVAO(0);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glGenBuffers(2, _buffersVBO);
    }
    _glViewAssigned = true;
}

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
    _renderGroups[static_cast<size_t>(_commandGroupStack.back())].push(command);
}

void Renderer::pushGroup(int32_t renderQueueID) {
    if (renderQueueID < 0 || static_cast<size_t>(renderQueueID) >= _renderGroups.size()) {
        log("Renderer::pushGroup: render queue %d does not exist", renderQueueID);
        return;
    }
    _commandGroupStack.push_back(renderQueueID);
}

void Renderer::popGroup() {
    // Queue 0 stays at the bottom.
    if (_commandGroupStack.size() <= 1) {
        log("Renderer::popGroup: no group is pushed");
        return;
    }
    _commandGroupStack.pop_back();
}

int32_t Renderer::addRenderQueue() {
    _renderGroups.emplace_back();
    return static_cast<int32_t>(_renderGroups.size() - 1);
}

void Renderer::render() {
    _isRendering = true;
    if (_glViewAssigned) {
        for (RenderQueue& queue : _renderGroups) {
            queue.sort();
        }
        drawQueue(_renderGroups[0]);
    }
    clearQueues();
    _isRendering = false;
}

void Renderer::clearQueues() {
    for (RenderQueue& queue : _renderGroups) {
        queue.clear();
    }
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _lastBatchedMeshCommand = nullptr;
}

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

void Renderer::drawQueue(RenderQueue& queue) {
    queue.saveGLState();
    for (int group = RenderQueue::GLOBALZ_NEG; group < RenderQueue::QUEUE_COUNT; ++group) {
        const auto queueGroup = static_cast<RenderQueue::QueueGroup>(group);
        const std::vector<RenderCommand*>& commands = queue.getSubQueue(queueGroup);
        if (commands.empty()) {
            continue;
        }
        setGroupState(queueGroup);
        // Indexed: a group command may draw a queue that is this one.
        for (size_t i = 0; i < commands.size(); ++i) {
            processCommand(commands[i]);
        }
        flush();
    }
    queue.restoreGLState();
}

void Renderer::processCommand(RenderCommand* command) {
    switch (command->getType()) {
        case RenderCommand::Type::TRIANGLES:
            endMeshBatch();
            processTriangles(static_cast<TrianglesCommand*>(command));
            break;
        case RenderCommand::Type::MESH: {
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
                    mesh->beginBatch();
                    mesh->drawInBatch();
                    _lastBatchedMeshCommand = mesh;
                }
            }
            break;
        }
        case RenderCommand::Type::GROUP: {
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
            const int64_t perPiece = indexCount / 6;
            const int64_t total = quads->getQuadCount();
            for (int64_t first = 0; perPiece > 0 && first < total; first += perPiece) {
                const int64_t count = std::min(perPiece, total - first);
                queueTriangles({command, command->getVertices() + first * 4, command->getIndices(),
                                static_cast<int32_t>(count * 4), static_cast<int32_t>(count * 6)});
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
    queueTriangles({command, command->getVertices(), command->getIndices(), vertCount, indexCount});
}

void Renderer::queueTriangles(const QueuedTriangles& piece) {
    if (_filledVertex + piece.vertCount > kVBOSize || _filledIndex + piece.indexCount > kIndexVBOSize) {
        drawQueuedTriangles();
    }
    _queuedTriangleCommands.push_back(piece);
    _filledVertex += piece.vertCount;
    _filledIndex += piece.indexCount;
}

void Renderer::appendTriangles(const QueuedTriangles& piece) {
    transformVertices(piece.verts, _verts.get() + _filledVertex, piece.vertCount,
                      piece.command->getModelView());
    unsigned short* dst = _indices.get() + _filledIndex;
    const auto base = static_cast<unsigned short>(_filledVertex);
    for (int32_t i = 0; i < piece.indexCount; ++i) {
        dst[i] = static_cast<unsigned short>(base + piece.indices[i]);
    }
    _filledVertex += piece.vertCount;
    _filledIndex += piece.indexCount;
}

void Renderer::uploadVertices(const V3F_C4B_T2F* vertices, int32_t vertexCount, bool orphanAndMap) {
    const auto bytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * vertexCount;
    if (orphanAndMap) {
        GLStateCache::bindVAO(_vao);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STATIC_DRAW);
        void* mapped = GLExtensions::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        if (mapped != nullptr) {
            std::memcpy(mapped, vertices, static_cast<size_t>(bytes));
            GLExtensions::unmapBufferOES(GL_ARRAY_BUFFER);
        } else {
            // Mapping failed: the orphaned storage is filled the plain way.
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
        }
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        glBufferData(GL_ARRAY_BUFFER, bytes, vertices, GL_DYNAMIC_DRAW);
        GLStateCache::enableVertexAttribs((1u << GLProgram::VERTEX_ATTRIB_POSITION) |
                                          (1u << GLProgram::VERTEX_ATTRIB_COLOR) |
                                          (1u << GLProgram::VERTEX_ATTRIB_TEX_COORD));
        setVertexAttribPointers();
    }
}

void Renderer::drawQueuedTriangles() {
    if (_queuedTriangleCommands.empty()) {
        return;
    }
    _filledVertex = 0;
    _filledIndex = 0;
    int32_t batchesTotal = 0;
    _triBatchesToDraw[0] = {nullptr, 0, 0};
    int64_t prevMaterialID = -1;
    bool firstCommand = true;

    for (const QueuedTriangles& piece : _queuedTriangleCommands) {
        TrianglesCommand* cmd = piece.command;
        appendTriangles(piece);
        TriBatchToDraw& current = _triBatchesToDraw[static_cast<size_t>(batchesTotal)];
        if (!cmd->isSkipBatching() && (firstCommand || cmd->getMaterialID() == prevMaterialID)) {
            current.indicesToDraw += piece.indexCount;
            current.cmd = cmd;
        } else {
            if (!firstCommand) {
                const TriBatchToDraw& previous = _triBatchesToDraw[static_cast<size_t>(batchesTotal)];
                const int32_t offset = previous.offset + previous.indicesToDraw;
                ++batchesTotal;
                _triBatchesToDraw[static_cast<size_t>(batchesTotal)].offset = offset;
            }
            TriBatchToDraw& batch = _triBatchesToDraw[static_cast<size_t>(batchesTotal)];
            batch.cmd = cmd;
            batch.indicesToDraw = piece.indexCount;
        }
        // Every command, batched or not, is what the next one must match; a
        // skip-batching one matches nothing.
        prevMaterialID = cmd->isSkipBatching() ? -1 : static_cast<int64_t>(cmd->getMaterialID());
        if (batchesTotal + 1 >= _batchesCapacity) {
            _batchesCapacity = static_cast<int32_t>(static_cast<double>(_batchesCapacity) * 1.4);
            _triBatchesToDraw.resize(static_cast<size_t>(_batchesCapacity));
        }
        firstCommand = false;
    }

    const bool mapped = useVAOAndMapBuffer();
    uploadVertices(_verts.get(), _filledVertex, mapped);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(unsigned short)) * _filledIndex,
                 _indices.get(), GL_STATIC_DRAW);

    for (int32_t i = 0; i <= batchesTotal; ++i) {
        const TriBatchToDraw& batch = _triBatchesToDraw[static_cast<size_t>(i)];
        batch.cmd->applyMaterial();
        gl::calls.drawElements(GL_TRIANGLES, batch.indicesToDraw, GL_UNSIGNED_SHORT,
                               reinterpret_cast<const void*>(static_cast<intptr_t>(batch.offset) *
                                                             static_cast<intptr_t>(sizeof(unsigned short))));
        _drawnBatches += 1;
        _drawnVertices += static_cast<uint64_t>(batch.indicesToDraw);
    }

    unbindDrawBuffers();
    _queuedTriangleCommands.clear();
    _filledVertex = 0;
    _filledIndex = 0;
}

void Renderer::drawUnbatched(TrianglesCommand* command) {
    // 16-bit indices address at most kVBOSize vertices; the rest cannot be
    // reached, so they are not uploaded.
    const int32_t vertCount = std::min(command->getVertexCount(), kVBOSize);
    _oversizedVerts.resize(static_cast<size_t>(vertCount));
    transformVertices(command->getVertices(), _oversizedVerts.data(), vertCount, command->getModelView());
    const bool mapped = useVAOAndMapBuffer();
    uploadVertices(_oversizedVerts.data(), vertCount, mapped);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(sizeof(unsigned short)) * command->getIndexCount(),
                 command->getIndices(), GL_STATIC_DRAW);
    command->applyMaterial();
    gl::calls.drawElements(GL_TRIANGLES, command->getIndexCount(), GL_UNSIGNED_SHORT, nullptr);
    _drawnBatches += 1;
    _drawnVertices += static_cast<uint64_t>(command->getIndexCount());
    unbindDrawBuffers();
}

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
    glDepthMask(GL_TRUE);
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDepthMask(GL_FALSE);
    if (RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock()) {
        defaults->setDepthWrite(false);
    }
}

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

void Renderer::beginPassView(const RenderPassView& view) {
    _passView = view;
    _hasPassView = true;
}

void Renderer::endPassView() {
    _hasPassView = false;
}

bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    if (!_hasPassView || !_passView.culls) {
        return true;
    }
    Rect visibleRect = _passView.visibleRect;

    const float hSizeX = size.width / 2.0f;
    const float hSizeY = size.height / 2.0f;
    Vec3 v3p(hSizeX, hSizeY, 0.0f);
    transform.transformPoint(&v3p);
    const Vec2 v2p = _passView.projectToWindow(v3p);

    const float* m = transform.m;
    const float wshw =
        std::max(std::fabs(hSizeX * m[0] + hSizeY * m[4]), std::fabs(hSizeX * m[0] - hSizeY * m[4]));
    const float wshh =
        std::max(std::fabs(hSizeX * m[1] + hSizeY * m[5]), std::fabs(hSizeX * m[1] - hSizeY * m[5]));

    visibleRect.origin.x -= wshw;
    visibleRect.origin.y -= wshh;
    visibleRect.size.width += wshw * 2.0f;
    visibleRect.size.height += wshh * 2.0f;
    return visibleRect.containsPoint(v2p);
}

}  // namespace lark
