// DrawNode: a node that keeps vector primitives (points, lines, filled
// triangles) and draws them every frame until they are cleared.
//
// Every drawing call appends coloured vertices (V2F_C4B_T2F, node space) to
// one of three persistent buffers. Visiting the node queues one custom
// command per non-empty buffer; the command uploads its buffer when it
// changed (the whole capacity) and issues one GL draw. The texture
// coordinate carries per-buffer data: the extrusion vector of dots,
// segments and outlines in the triangle buffer (the triangle program cuts
// the dot's circle from it), the point size in pixels in the point buffer.
//
// Creating a node creates GL objects, so a GL context must be current. What
// a node keeps is charged to the thread's allocation allowance before it is
// made (AllocationAllowance.h): init fails, and a primitive is dropped, when
// the allowance refuses.
// Implementation: DrawNode.cpp (buffers and drawing), DrawNodeShapes.cpp
// (the geometry of each primitive). Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Node.h"

namespace lark {

class GLProgram;
class PointArray;
class Renderer;

class DrawNode : public Node {
public:
    // Initial buffer capacities, in vertices.
    static constexpr int32_t kInitialTriangleCapacity = 512;
    static constexpr int32_t kInitialPointCapacity = 64;
    static constexpr int32_t kInitialLineCapacity = 256;
    // What a node keeps besides its vertices: itself and the vertex array
    // and GL buffer of each of its three buffers, as a driver keeps them
    // (about 10 KiB with Mesa). Charged at init to the thread's allocation
    // allowance, as each vertex is with its GL copy when a buffer grows.
    static constexpr int64_t kObjectBytes = 16 * 1024;

    // Autoreleased; null when init fails. Scripts that pass nothing get 2.
    static DrawNode* create(float defaultLineWidth = 2.0f);

    explicit DrawNode(float defaultLineWidth = 2.0f);
    ~DrawNode() override;

    bool init() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // The operations added to Node's, in this order.
    virtual void onDraw(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLLine(const Mat4& transform, uint32_t flags);
    virtual void onDrawGLPoint(const Mat4& transform, uint32_t flags);

    // Points.
    void drawPoint(const Vec2& position, float pointSize, const Color4F& color);
    void drawPoints(const Vec2* positions, int32_t numberOfPoints, const Color4F& color);
    void drawPoints(const Vec2* positions, int32_t numberOfPoints, float pointSize, const Color4F& color);

    // Lines.
    void drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawPoly(const Vec2* points, int32_t numberOfPoints, bool closePolygon, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, int32_t segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawCircle(const Vec2& center, float radius, float angle, int32_t segments, bool drawLineToCenter,
                    const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, int32_t segments,
                        const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                         const Vec2& destination, int32_t segments, const Color4F& color);
    void drawCardinalSpline(const PointArray* config, float tension, int32_t segments, const Color4F& color);
    void drawCatmullRom(const PointArray* points, int32_t segments, const Color4F& color);

    // Filled triangles.
    void drawDot(const Vec2& pos, float radius, const Color4F& color);
    void drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color);
    // A fan from verts[0]; the outline (mitred, borderWidth on each side of
    // the edges) only when borderWidth > 0 and borderColor.a > 0.
    void drawPolygon(const Vec2* verts, int32_t count, const Color4F& fillColor, float borderWidth,
                     const Color4F& borderColor);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawSolidPoly(const Vec2* poli, int32_t numberOfPoints, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, int32_t segments, float scaleX,
                         float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, float angle, int32_t segments,
                         const Color4F& color);
    void drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color);

    // Empties the three buffers (keeping their storage) and restores the
    // default line width.
    void clear();

    const BlendFunc& getBlendFunc() const { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    float getLineWidth() const { return _lineWidth; }
    void setLineWidth(float width) { _lineWidth = width; }

    // Buffer sizes in vertices, for inspection.
    int32_t getTriangleVertexCount() const { return _triangles.count; }
    int32_t getLineVertexCount() const { return _lines.count; }
    int32_t getPointVertexCount() const { return _points.count; }
    int32_t getTriangleCapacity() const { return _triangles.capacity; }
    int32_t getLineCapacity() const { return _lines.capacity; }
    int32_t getPointCapacity() const { return _points.capacity; }
    const V2F_C4B_T2F* getTriangleVertices() const { return _triangles.vertices; }
    const V2F_C4B_T2F* getLineVertices() const { return _lines.vertices; }
    const V2F_C4B_T2F* getPointVertices() const { return _points.vertices; }

    DrawNode(const DrawNode&) = delete;
    DrawNode& operator=(const DrawNode&) = delete;

private:
    // One vertex buffer: the CPU copy, its GL objects and its command.
    struct Buffer {
        GLuint vao = 0;
        GLuint vbo = 0;
        int32_t capacity = 0;
        int32_t count = 0;
        V2F_C4B_T2F* vertices = nullptr;
        bool dirty = false;
        CustomCommand command;
    };

    // Room for n more vertices; false (with a log line) when the storage
    // cannot grow, in which case nothing may be appended.
    static bool reserve(Buffer& buffer, int32_t n, const char* what);
    bool reserveTriangles(int32_t n) { return reserve(_triangles, n, "triangle"); }
    bool reservePoints(int32_t n) { return reserve(_points, n, "point"); }
    bool reserveLines(int32_t n) { return reserve(_lines, n, "line"); }

    void appendTriangleVertex(const Vec2& position, const Color4B& color, const Vec2& texCoord);
    void appendLine(const Vec2& from, const Vec2& to, const Color4B& color);

    void setupBuffer(Buffer& buffer);
    void releaseBuffer(Buffer& buffer);
    void queue(Buffer& buffer, Renderer* renderer, const Mat4& transform, uint32_t flags,
               void (DrawNode::*draw)(const Mat4&, uint32_t));
    // Uploads when dirty, binds the attributes, draws, counts the call.
    void drawBuffer(Buffer& buffer, GLenum mode);

    Buffer _triangles;
    Buffer _points;
    Buffer _lines;
    BlendFunc _blendFunc;
    float _lineWidth;
    float _defaultLineWidth;
    // The renderer of the visit being drawn; statistics go there.
    Renderer* _drawingRenderer;
};

}  // namespace lark
