// Draws the debug lines of a Physics3DWorld.
//
// Bullet hands every line of its wireframe, constraints and contact points
// to drawLine; the lines collect in one client buffer (grown by doubling,
// kept between frames) and draw() queues them as one custom render command
// that uploads the buffer when lines were added and issues one GL_LINES
// call with the "ShaderPositionColor" program. Needs a current GL context
// from construction to destruction. Main thread only.
#pragma once

#include <GLES2/gl2.h>
#include <LinearMath/btIDebugDraw.h>

#include <cstdint>

#include "lark/base/math/BlendFunc.h"
#include "lark/renderer/CustomCommand.h"

namespace lark {

class GLProgram;
class Renderer;

class Physics3DDebugDrawer : public btIDebugDraw {
public:
    // Bullet's wireframe, constraints and constraint-limits modes.
    static constexpr int kDefaultDebugMode =
        DBG_DrawWireframe | DBG_DrawConstraints | DBG_DrawConstraintLimits;
    // Vertices the buffer holds before it first grows.
    static constexpr int kInitialCapacity = 512;

    struct Vertex {
        float position[3];
        float color[4];
    };

    Physics3DDebugDrawer();
    ~Physics3DDebugDrawer() override;

    using btIDebugDraw::drawLine;
    void drawLine(const btVector3& from, const btVector3& to, const btVector3& color) override;
    void drawContactPoint(const btVector3& pointOnB, const btVector3& normalOnB, btScalar distance,
                          int lifeTime, const btVector3& color) override;
    void reportErrorWarning(const char* warningString) override;
    void draw3dText(const btVector3& location, const char* textString) override;
    void setDebugMode(int debugMode) override;
    int getDebugMode() const override;

    // Forgets the collected lines; the buffer is kept.
    void clear();
    // Queues the collected lines on the renderer.
    void draw(Renderer* renderer);

    int getVertexCount() const { return _bufferCount; }
    int getCapacity() const { return _bufferCapacity; }
    const Vertex* getVertices() const { return _buffer; }
    CustomCommand& getCommand() { return _customCommand; }

    Physics3DDebugDrawer(const Physics3DDebugDrawer&) = delete;
    Physics3DDebugDrawer& operator=(const Physics3DDebugDrawer&) = delete;

private:
    // False when the buffer could not grow; the lines are then dropped.
    bool ensureCapacity(int count);
    void setVertexAttribPointers();
    void onDraw(Renderer* renderer);

    GLuint _vao;
    GLuint _vbo;
    int _bufferCapacity;
    int _bufferCount;
    Vertex* _buffer;
    BlendFunc _blendFunc;
    CustomCommand _customCommand;
    GLProgram* _program;
    bool _dirty;
    int _debugMode;
};

}  // namespace lark
