// NavMeshDebugDraw: Detour's debug-draw interface turned into one custom
// render command.
//
// Detour's drawing routines (duDebugDrawNavMesh, duDebugDrawCylinder, ...)
// call begin / vertex / end; the drawer collects the vertices (position and
// float colour, 28 bytes each) and the primitives between two clears, and
// draw() queues one 3D custom command that uploads them and issues one draw
// call per line or triangle primitive. Detour points and quads are recorded
// but never drawn. Indices are 16-bit, so at most kMaxVertices vertices are
// kept between two clears; further ones are dropped with a log line.
// Owned by its NavMesh. Main thread only; GL objects are made on the first
// draw, with the GL context current.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <vector>

#include "DebugDraw.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec3.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/RenderState.h"

namespace lark {

class GLProgram;
class Renderer;

class NavMeshDebugDraw : public duDebugDraw {
public:
    struct Vertex {
        Vec3 position;
        Color4F color;
    };

    struct Primitive {
        // GL_LINES or GL_TRIANGLES; 0 for Detour points and quads.
        GLenum type = 0;
        bool depthMask = true;
        uint16_t start = 0;
        uint16_t end = 0;
        float size = 1.0f;
    };

    static constexpr std::size_t kMaxVertices = 65535;

    NavMeshDebugDraw();
    ~NavMeshDebugDraw() override;

    NavMeshDebugDraw(const NavMeshDebugDraw&) = delete;
    NavMeshDebugDraw& operator=(const NavMeshDebugDraw&) = delete;

    // duDebugDraw
    void depthMask(bool state) override;
    void texture(bool state) override;
    void begin(duDebugDrawPrimitives primitive, float size = 1.0f) override;
    void vertex(const float* pos, unsigned int color) override;
    void vertex(const float x, const float y, const float z, unsigned int color) override;
    void vertex(const float* pos, unsigned int color, const float* uv) override;
    void vertex(const float x, const float y, const float z, unsigned int color, const float u,
                const float v) override;
    void end() override;

    // Drops the collected vertices and primitives.
    void clear();
    // Queues the command that draws what was collected, as a 3D command
    // taking its depth from the visiting camera.
    void draw(Renderer* renderer);

    const std::vector<Vertex>& getVertices() const { return _vertices; }
    const std::vector<Primitive>& getPrimitives() const { return _primitives; }
    bool isPrimitiveOpen() const { return _primitiveOpen; }
    const CustomCommand& getCommand() const { return _command; }

private:
    void drawCollected(Renderer* renderer);
    bool prepareGL();

    std::vector<Vertex> _vertices;
    std::vector<Primitive> _primitives;
    Primitive _openPrimitive;
    bool _primitiveOpen;
    // Retained once found in the program cache.
    GLProgram* _program;
    CustomCommand _command;
    RenderState::StateBlock* _stateBlock;
    bool _currentDepthMask;
    GLuint _vertexBuffer;
    bool _dirty;
    // One log line per clear when the vertex limit is hit.
    bool _overflowLogged;
};

}  // namespace lark
