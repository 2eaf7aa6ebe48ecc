// AutoPolygon: a triangle mesh that hugs the opaque part of an image, so a
// sprite drawn with it fills fewer transparent pixels than its quad.
//
// The outline of the solid pixels is traced with marching squares
// (OutlineTracer), simplified (OutlineSimplifier), grown by epsilon and cut
// to the rect (OutlineExpander), triangulated (PolygonTriangulator) and given
// texture coordinates. Only the first outline found is used: an image of
// several islands gives the mesh of the first one.
//
// The image must decode to RGBA8888 pixels (4 bytes, alpha last); any other
// image gives empty meshes. Main thread only (it reads the director's content
// scale factor).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/PolygonInfo.h"

namespace lark {

class Image;

class AutoPolygon {
public:
    // Decodes the image; an image that cannot be used is logged here.
    explicit AutoPolygon(const std::string& filename);
    ~AutoPolygon();
    AutoPolygon(const AutoPolygon&) = delete;
    AutoPolygon& operator=(const AutoPolygon&) = delete;

    // The mesh of the rect (points; the zero rect means the whole image).
    // Pixels are solid when threshold < alpha (0..255). The result owns its
    // arrays; it is empty when the image is unusable or nothing is solid.
    PolygonInfo generateTriangles(const Rect& rect = Rect::ZERO, float epsilon = 2.0f,
                                  float threshold = 0.05f);
    static PolygonInfo generatePolygon(const std::string& filename, const Rect& rect = Rect::ZERO,
                                       float epsilon = 2.0f, float threshold = 0.05f);

    // The steps of generateTriangles. Rects are in pixels, points in points.
    std::vector<Vec2> trace(const Rect& rect, float threshold);
    std::vector<Vec2> reduce(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    std::vector<Vec2> expand(const std::vector<Vec2>& points, const Rect& rect, float epsilon);
    // Arrays allocated with new[], for PolygonInfo::setTriangles; vertices
    // shared by exact position, opaque white, texture coordinates zero.
    TrianglesCommand::Triangles triangulate(const std::vector<Vec2>& points);
    void calculateUV(const Rect& rect, V3F_C4B_T2F* verts, int32_t count);
    // The rect in pixels, widened to whole pixels and cut to the image.
    Rect getRealRect(const Rect& rect);

private:
    bool hasPixels() const { return _data != nullptr; }

    Image* _image = nullptr;
    // Null when the image is unusable.
    const unsigned char* _data = nullptr;
    std::string _filename;
    uint32_t _width = 0;
    uint32_t _height = 0;
    float _scaleFactor = 1.0f;
};

}  // namespace lark
