// The geometry of DrawNode's primitives: which vertices each call appends.
#include <cmath>
#include <memory>
#include <new>

#include "lark/base/Log.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/PointArray.h"

namespace lark {

namespace {

constexpr float kTwoPi = 6.2831855f;

// Turns v a quarter turn counterclockwise with y up: (1, 0) becomes (0, 1). Applied twice it gives
// -v, which is how drawSegment gets a vector along the segment.
Vec2 perp(const Vec2& v) {
    return Vec2(-v.y, v.x);
}

// The most points one shape is sampled at: a million segments are far past
// what a circle or curve on any screen shows, and many more would take
// seconds and gigabytes to sample before the buffers refused them.
constexpr int32_t kMaxShapePoints = (1 << 20) + 2;

// A temporary point array; null (nothing gets drawn) when it cannot be had.
std::unique_ptr<Vec2[]> temporaryPoints(int64_t count) {
    // The count is 64-bit because callers add 1 or 2 to an int32_t segment count, which could
    // overflow near INT32_MAX. The test comes before the allocation, so a huge request costs only
    // a log line. The limit, 1048578, still admits a drawCircle of 1048576 segments, which asks
    // for two extra points.
    if (count > kMaxShapePoints) {
        log("DrawNode: a shape of %lld points is refused; at most %d", static_cast<long long>(count),
            kMaxShapePoints);
        return nullptr;
    }
    return std::unique_ptr<Vec2[]>(new (std::nothrow) Vec2[count]);
}

// Draws a bezier as an open polyline: `segments` samples at t stepped
// evenly from 0, then the exact destination.
template <typename Sample>
void drawBezier(DrawNode& node, int32_t segments, const Vec2& destination, const Color4F& color,
                Sample sample) {
    // Zero segments pass this test: the loop below does not run, so nothing is divided by zero,
    // and the single point left makes drawPoly return without a line.
    if (segments < 0) {
        return;
    }
    std::unique_ptr<Vec2[]> points = temporaryPoints(int64_t{segments} + 1);
    if (!points) {
        return;
    }
    // With 4 segments t takes 0, 0.25, 0.5 and 0.75, and the destination is the fifth point,
    // giving 4 lines. Adding up the step collects rounding errors, so the end is stored as given
    // rather than sampled near t = 1.
    float t = 0.0f;
    for (int32_t i = 0; i < segments; ++i) {
        points[i] = sample(t);
        t += 1.0f / static_cast<float>(segments);
    }
    points[segments] = destination;
    node.drawPoly(points.get(), segments + 1, false, color);
}

}  // namespace

// Writes without a bounds check and leaves the dirty flag alone: the caller must have reserved
// room for its vertices first and must set _triangles.dirty after appending. appendLine has the
// same contract for two vertices of the line buffer.
void DrawNode::appendTriangleVertex(const Vec2& position, const Color4B& color, const Vec2& texCoord) {
    V2F_C4B_T2F& v = _triangles.vertices[_triangles.count++];
    v.vertices = position;
    v.colors = color;
    v.texCoords = Tex2F{texCoord.x, texCoord.y};
}

void DrawNode::appendLine(const Vec2& from, const Vec2& to, const Color4B& color) {
    V2F_C4B_T2F* v = _lines.vertices + _lines.count;
    v[0] = V2F_C4B_T2F{from, color, Tex2F{}};
    v[1] = V2F_C4B_T2F{to, color, Tex2F{}};
    _lines.count += 2;
}

// --- points

void DrawNode::drawPoint(const Vec2& position, float pointSize, const Color4F& color) {
    if (!reservePoints(1)) {
        return;
    }
    _points.vertices[_points.count++] = V2F_C4B_T2F{position, Color4B(color), Tex2F{pointSize, 0.0f}};
    _points.dirty = true;
}

void DrawNode::drawPoints(const Vec2* positions, int32_t numberOfPoints, const Color4F& color) {
    drawPoints(positions, numberOfPoints, 1.0f, color);
}

void DrawNode::drawPoints(const Vec2* positions, int32_t numberOfPoints, float pointSize,
                          const Color4F& color) {
    // The reservation is tested last, so bad input does not grow the buffer. It covers the whole
    // batch: when it is refused, none of the points is drawn.
    if (positions == nullptr || numberOfPoints <= 0 || !reservePoints(numberOfPoints)) {
        return;
    }
    const Color4B c(color);
    for (int32_t i = 0; i < numberOfPoints; ++i) {
        _points.vertices[_points.count++] = V2F_C4B_T2F{positions[i], c, Tex2F{pointSize, 0.0f}};
    }
    _points.dirty = true;
}

// --- lines

void DrawNode::drawLine(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    if (!reserveLines(2)) {
        return;
    }
    appendLine(origin, destination, Color4B(color));
    _lines.dirty = true;
}

void DrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    // The corners go round the rectangle in order, so that the four edges close it: (0, 0) and (4,
    // 3) give (0, 0), (4, 0), (4, 3), (0, 3).
    drawRect(origin, Vec2(destination.x, origin.y), destination, Vec2(origin.x, destination.y), color);
}

void DrawNode::drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4,
                        const Color4F& color) {
    if (!reserveLines(8)) {
        return;
    }
    const Color4B c(color);
    appendLine(p1, p2, c);
    appendLine(p2, p3, c);
    appendLine(p3, p4, c);
    appendLine(p4, p1, c);
    _lines.dirty = true;
}

void DrawNode::drawPoly(const Vec2* points, int32_t numberOfPoints, bool closePolygon, const Color4F& color) {
    if (points == nullptr || numberOfPoints < 1) {
        return;
    }
    // Five points make 4 lines open and 5 closed. A single open point has no line and returns
    // below; a single closed point yields one line from the point to itself.
    const int32_t lineCount = closePolygon ? numberOfPoints : numberOfPoints - 1;
    if (lineCount == 0 || !reserveLines(2 * lineCount)) {
        return;
    }
    const Color4B c(color);
    for (int32_t i = 0; i + 1 < numberOfPoints; ++i) {
        appendLine(points[i], points[i + 1], c);
    }
    if (closePolygon) {
        appendLine(points[numberOfPoints - 1], points[0], c);
    }
    _lines.dirty = true;
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, int32_t segments,
                          bool drawLineToCenter, float scaleX, float scaleY, const Color4F& color) {
    if (segments < 1) {
        log("DrawNode::drawCircle: %d segments; at least 1 is needed", segments);
        return;
    }
    std::unique_ptr<Vec2[]> points = temporaryPoints(int64_t{segments} + 2);
    if (!points) {
        return;
    }
    const float coef = kTwoPi / static_cast<float>(segments);
    // Runs up to and including segments, so the last rim point falls on the first, one full turn
    // on. The angle is computed from i instead of being added up, so rounding errors do not build
    // up round the circle.
    for (int32_t i = 0; i <= segments; ++i) {
        const float rads = static_cast<float>(i) * coef + angle;
        points[i] =
            Vec2(center.x + std::cos(rads) * radius * scaleX, center.y + std::sin(rads) * radius * scaleY);
    }
    // With 4 segments the rim has 5 points. The centre as a sixth gives 6 lines: 4 on the rim,
    // then one to the centre and one back along the same radius. Without it the closing line joins
    // two points that coincide but for rounding, so 5 lines are stored, the last with practically
    // no length.
    if (drawLineToCenter) {
        points[segments + 1] = center;
        drawPoly(points.get(), segments + 2, true, color);
    } else {
        drawPoly(points.get(), segments + 1, true, color);
    }
}

void DrawNode::drawCircle(const Vec2& center, float radius, float angle, int32_t segments,
                          bool drawLineToCenter, const Color4F& color) {
    drawCircle(center, radius, angle, segments, drawLineToCenter, 1.0f, 1.0f, color);
}

void DrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                              int32_t segments, const Color4F& color) {
    // The three weights add up to 1; at t = 0.5 they are 0.25, 0.5 and 0.25. The lambda refers to
    // the arguments, which works because drawBezier is done with it before it returns.
    drawBezier(*this, segments, destination, color, [&](float t) {
        const float u = 1.0f - t;
        return Vec2(u * u * origin.x + 2.0f * u * t * control.x + t * t * destination.x,
                    u * u * origin.y + 2.0f * u * t * control.y + t * t * destination.y);
    });
}

void DrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                               const Vec2& destination, int32_t segments, const Color4F& color) {
    drawBezier(*this, segments, destination, color, [&](float t) {
        const float u = 1.0f - t;
        const float a = u * u * u;
        const float b = 3.0f * t * u * u;
        const float c = 3.0f * t * t * u;
        const float d = t * t * t;
        return Vec2(a * origin.x + b * control1.x + c * control2.x + d * destination.x,
                    a * origin.y + b * control1.y + c * control2.y + d * destination.y);
    });
}

void DrawNode::drawCardinalSpline(const PointArray* config, float tension, int32_t segments,
                                  const Color4F& color) {
    if (config == nullptr || config->count() == 0 || segments < 1) {
        log("DrawNode::drawCardinalSpline: needs control points and at least 1 segment");
        return;
    }
    std::unique_ptr<Vec2[]> points = temporaryPoints(int64_t{segments} + 1);
    if (!points) {
        return;
    }
    const ptrdiff_t count = config->count();
    // 1 / count, not 1 / (count - 1): the curve reaches the last point before
    // the end of the range and stays there.
    const float deltaT = 1.0f / static_cast<float>(count);
    for (int32_t i = 0; i <= segments; ++i) {
        const float dt = static_cast<float>(i) / static_cast<float>(segments);
        ptrdiff_t p;
        float lt;
        // Here dt / deltaT would come to about count, one past the last point, so the last sample
        // is pinned to the last point with lt = 1. The exact comparison is reliable because i /
        // segments is exactly 1 when i equals segments.
        if (dt == 1.0f) {
            p = count - 1;
            lt = 1.0f;
        } else {
            // With 4 control points and 8 segments, i = 3 gives dt = 0.375. deltaT is 0.25, so p =
            // 1 and lt = 0.5: halfway between points 1 and 2.
            p = static_cast<ptrdiff_t>(dt / deltaT);
            lt = (dt - deltaT * static_cast<float>(p)) / deltaT;
        }
        // The indices reach from -1 (p = 0) to count + 1 (p = count - 1), so this relies on
        // getControlPointAtIndex accepting an index outside the array at both ends.
        points[i] = cardinalSplineAt(config->getControlPointAtIndex(p - 1), config->getControlPointAtIndex(p),
                                     config->getControlPointAtIndex(p + 1),
                                     config->getControlPointAtIndex(p + 2), tension, lt);
    }
    drawPoly(points.get(), segments + 1, false, color);
}

void DrawNode::drawCatmullRom(const PointArray* points, int32_t segments, const Color4F& color) {
    drawCardinalSpline(points, 0.5f, segments, color);
}

// --- triangles

void DrawNode::drawDot(const Vec2& pos, float radius, const Color4F& color) {
    // Two triangles, a-b-cc and a-cc-d, cover the square round the circle. The texture coordinates
    // run from -1 to 1 across it, so their distance from (0, 0) is 1 on the circle itself,
    // whatever the radius.
    if (!reserveTriangles(6)) {
        return;
    }
    const Color4B c(color);
    const Vec2 a(pos.x - radius, pos.y - radius);
    const Vec2 b(pos.x - radius, pos.y + radius);
    const Vec2 cc(pos.x + radius, pos.y + radius);
    const Vec2 d(pos.x + radius, pos.y - radius);
    appendTriangleVertex(a, c, Vec2(-1.0f, -1.0f));
    appendTriangleVertex(b, c, Vec2(-1.0f, 1.0f));
    appendTriangleVertex(cc, c, Vec2(1.0f, 1.0f));
    appendTriangleVertex(a, c, Vec2(-1.0f, -1.0f));
    appendTriangleVertex(cc, c, Vec2(1.0f, 1.0f));
    appendTriangleVertex(d, c, Vec2(1.0f, -1.0f));
    _triangles.dirty = true;
}

void DrawNode::drawSegment(const Vec2& from, const Vec2& to, float radius, const Color4F& color) {
    if (!reserveTriangles(18)) {
        return;
    }
    const Color4B c(color);
    const Vec2 a = from;
    const Vec2 b = to;
    // For a segment from (0, 0) to (10, 0) with radius 1, n is (0, 1) and t is (-1, 0), pointing
    // from b back to a. Then v0 and v1 are (11, -1) and (11, 1), v6 and v7 are (-1, -1) and (-1,
    // 1): the ends reach one radius beyond the segment.
    const Vec2 n = perp(b - a).getNormalized();
    const Vec2 t = perp(n);
    const Vec2 nw = n * radius;
    const Vec2 tw = t * radius;
    const Vec2 v0 = b - (nw + tw);
    const Vec2 v1 = b + (nw - tw);
    const Vec2 v2 = b - nw;
    const Vec2 v3 = b + nw;
    const Vec2 v4 = a - nw;
    const Vec2 v5 = a + nw;
    const Vec2 v6 = a - (nw - tw);
    const Vec2 v7 = a + (nw + tw);
    // A vertex's texture coordinate is its offset from a or b divided by the radius, for example
    // v1 = b + radius * (n - t). Along the body it changes only across the segment, so its length
    // measures the distance from the axis; in the caps it measures the distance from the end
    // point, as in a dot.
    const Vec2 negN = n * -1.0f;

    // End cap at b.
    appendTriangleVertex(v0, c, (n + t) * -1.0f);
    appendTriangleVertex(v1, c, n - t);
    appendTriangleVertex(v2, c, negN);
    appendTriangleVertex(v3, c, n);
    appendTriangleVertex(v1, c, n - t);
    appendTriangleVertex(v2, c, negN);
    // Body.
    appendTriangleVertex(v3, c, n);
    appendTriangleVertex(v4, c, negN);
    appendTriangleVertex(v2, c, negN);
    appendTriangleVertex(v3, c, n);
    appendTriangleVertex(v4, c, negN);
    appendTriangleVertex(v5, c, n);
    // End cap at a.
    appendTriangleVertex(v6, c, t - n);
    appendTriangleVertex(v4, c, negN);
    appendTriangleVertex(v5, c, n);
    appendTriangleVertex(v6, c, t - n);
    appendTriangleVertex(v7, c, n + t);
    appendTriangleVertex(v5, c, n);
    _triangles.dirty = true;
}

void DrawNode::drawPolygon(const Vec2* verts, int32_t count, const Color4F& fillColor, float borderWidth,
                           const Color4F& borderColor) {
    if (verts == nullptr || count < 2) {
        log("DrawNode::drawPolygon: %d vertices; at least 2 are needed", count);
        return;
    }
    const bool outline = borderColor.a > 0.0f && borderWidth > 0.0f;
    // The fill takes 3 * (count - 2) vertices and the outline 6 per edge. Four corners need 6
    // without an outline and 4 * 9 - 6 = 30 with one; two vertices need 0 and 12. Reserving both
    // parts at once keeps all the appends below within the capacity.
    const int32_t vertexCount = (outline ? 3 * count : count) * 3 - 6;
    if (!reserveTriangles(vertexCount)) {
        return;
    }
    const Color4B fill(fillColor);
    for (int32_t i = 0; i + 2 < count; ++i) {
        appendTriangleVertex(verts[0], fill, Vec2::ZERO);
        appendTriangleVertex(verts[i + 1], fill, Vec2::ZERO);
        appendTriangleVertex(verts[i + 2], fill, Vec2::ZERO);
    }
    if (outline) {
        struct Extrusion {
            Vec2 offset;
            Vec2 normal;
        };
        std::unique_ptr<Extrusion[]> extrude(new (std::nothrow) Extrusion[count]);
        if (!extrude) {
            _triangles.dirty = true;
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            // count is added before the remainder because at i = 0 the expression -1 % count would
            // be negative in C++.
            const Vec2 prev = verts[(i - 1 + count) % count];
            const Vec2 cur = verts[i];
            const Vec2 next = verts[(i + 1) % count];
            const Vec2 in = perp(cur - prev).getNormalized();
            const Vec2 out = perp(next - cur).getNormalized();
            // Dividing in + out by 1 + in.dot(out) gives an offset whose projection on either
            // normal is 1, so the border keeps its width round the corner. On a straight run the
            // offset is the normal itself; at a right angle the denominator is 1 and the offset is
            // about 1.41 long.
            const float denominator = in.dot(out) + 1.0f;
            // Edges that fold straight back (a two-vertex polygon) have no
            // finite miter; leave the corner where it is rather than send
            // infinite positions to GL.
            const Vec2 offset =
                std::fabs(denominator) > 1e-6f ? (in + out) * (1.0f / denominator) : Vec2::ZERO;
            extrude[i] = Extrusion{offset, out};
        }
        const Color4B border(borderColor);
        for (int32_t i = 0; i < count; ++i) {
            const int32_t j = (i + 1) % count;
            const Vec2 n0 = extrude[i].normal;
            const Vec2 inner0 = verts[i] - extrude[i].offset * borderWidth;
            const Vec2 inner1 = verts[j] - extrude[j].offset * borderWidth;
            const Vec2 outer0 = verts[i] + extrude[i].offset * borderWidth;
            const Vec2 outer1 = verts[j] + extrude[j].offset * borderWidth;
            // An edge becomes two triangles over a band 2 * borderWidth wide, centred on it. The
            // texture coordinate goes from -n0 on one side to n0 on the other and passes 0 on the
            // edge.
            appendTriangleVertex(inner0, border, n0 * -1.0f);
            appendTriangleVertex(inner1, border, n0 * -1.0f);
            appendTriangleVertex(outer1, border, n0);
            appendTriangleVertex(inner0, border, n0 * -1.0f);
            appendTriangleVertex(outer0, border, n0);
            appendTriangleVertex(outer1, border, n0);
        }
    }
    _triangles.dirty = true;
}

void DrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    const Vec2 corners[] = {origin, Vec2(destination.x, origin.y), destination,
                            Vec2(origin.x, destination.y)};
    drawPolygon(corners, 4, color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidPoly(const Vec2* poli, int32_t numberOfPoints, const Color4F& color) {
    drawPolygon(poli, numberOfPoints, color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, int32_t segments, float scaleX,
                               float scaleY, const Color4F& color) {
    // No rim point is repeated as in drawCircle, because the fan closes the shape by itself. 32
    // segments make 30 triangles; 2 are accepted but leave nothing to fill.
    if (segments < 2) {
        log("DrawNode::drawSolidCircle: %d segments; at least 2 are needed", segments);
        return;
    }
    std::unique_ptr<Vec2[]> points = temporaryPoints(segments);
    if (!points) {
        return;
    }
    const float coef = kTwoPi / static_cast<float>(segments);
    for (int32_t i = 0; i < segments; ++i) {
        const float rads = coef * static_cast<float>(i) + angle;
        points[i] =
            Vec2(center.x + std::cos(rads) * radius * scaleX, center.y + std::sin(rads) * radius * scaleY);
    }
    drawPolygon(points.get(), segments, color, 0.0f, Color4F(0.0f, 0.0f, 0.0f, 0.0f));
}

void DrawNode::drawSolidCircle(const Vec2& center, float radius, float angle, int32_t segments,
                               const Color4F& color) {
    drawSolidCircle(center, radius, angle, segments, 1.0f, 1.0f, color);
}

void DrawNode::drawTriangle(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Color4F& color) {
    if (!reserveTriangles(3)) {
        return;
    }
    const Color4B c(color);
    appendTriangleVertex(p1, c, Vec2::ZERO);
    appendTriangleVertex(p2, c, Vec2::ZERO);
    appendTriangleVertex(p3, c, Vec2::ZERO);
    _triangles.dirty = true;
}

}  // namespace lark
