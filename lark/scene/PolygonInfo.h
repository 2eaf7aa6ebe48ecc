// The triangle mesh a sprite draws: one quad, up to nine quads (nine-slice),
// or a mesh that hugs the opaque part of an image (AutoPolygon).
//
// A quad-backed info points at the caller's vertices and at a shared static
// index table and owns nothing; a copy always owns its own arrays, so an info
// can be stored and passed around as a plain value.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {

class PolygonInfo {
public:
    // Quads setQuads can point at: one for a plain sprite, nine for a
    // nine-slice one.
    static constexpr int kMaxQuads = 9;

    PolygonInfo();
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Points at the quad's four vertices and the first six shared indices;
    // the quad must outlive this info or its next assignment.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // The same for `count` consecutive quads (1 to kMaxQuads); other counts
    // are refused with a log line and leave the info unchanged.
    void setQuads(V3F_C4B_T2F_Quad* quads, int count);
    // Takes over arrays allocated with new[] (AutoPolygon's meshes).
    void setTriangles(const TrianglesCommand::Triangles& triangles);

    const TrianglesCommand::Triangles& getTriangles() const { return triangles; }
    unsigned int getVertCount() const;
    unsigned int getTrianglesCount() const;
    // Sum of the triangles' signed areas in vertex units: negative for
    // clockwise triangles.
    float getArea() const;
    bool ownsVertices() const { return isVertsOwner; }

    const Rect& getRect() const { return rect; }
    void setRect(const Rect& r) { rect = r; }
    const std::string& getFilename() const { return filename; }
    void setFilename(const std::string& name) { filename = name; }

    Rect rect;
    std::string filename;
    TrianglesCommand::Triangles triangles;

private:
    void releaseVertsAndIndices();

    bool isVertsOwner = true;
};

}  // namespace lark
