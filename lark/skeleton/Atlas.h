// Texture atlases: the text file that says where each skeleton image lies
// in one or more page images, read into pages and regions. Region texture
// coordinates are relative to the page textures' real pixel sizes, which
// the page-texture hook (lark/skeleton/AtlasPageTexture.h) reports.
//
// The format, one block per page, blocks separated by empty lines; lines
// are trimmed at both ends (CR LF files read the same):
//   page image name
//   [size: w, h]            only when the tuple has exactly 2 values
//   format: RGBA8888
//   filter: Linear, Linear
//   repeat: none | x | y | xy
//   then per region: its name, rotate, xy, size, [split], [pad], orig,
//   offset, index.
#pragma once

namespace skel {

enum skAtlasFormat : int {
    SK_ATLAS_UNKNOWN_FORMAT = 0,
    SK_ATLAS_ALPHA = 1,
    SK_ATLAS_INTENSITY = 2,
    SK_ATLAS_LUMINANCE_ALPHA = 3,
    SK_ATLAS_RGB565 = 4,
    SK_ATLAS_RGBA4444 = 5,
    SK_ATLAS_RGB888 = 6,
    SK_ATLAS_RGBA8888 = 7,
};

enum skAtlasFilter : int {
    SK_ATLAS_UNKNOWN_FILTER = 0,
    SK_ATLAS_NEAREST = 1,
    SK_ATLAS_LINEAR = 2,
    SK_ATLAS_MIPMAP = 3,
    SK_ATLAS_MIPMAP_NEAREST_NEAREST = 4,
    SK_ATLAS_MIPMAP_LINEAR_NEAREST = 5,
    SK_ATLAS_MIPMAP_NEAREST_LINEAR = 6,
    SK_ATLAS_MIPMAP_LINEAR_LINEAR = 7,
};

enum skAtlasWrap : int {
    SK_ATLAS_CLAMP_TO_EDGE = 1,
    SK_ATLAS_REPEAT = 2,
};

struct skAtlas;

struct skAtlasPage {
    skAtlas* atlas;  // borrowed
    char* name;      // image file, relative to the atlas file's directory
    skAtlasFormat format;
    skAtlasFilter minFilter, magFilter;
    skAtlasWrap uWrap, vWrap;
    // The page's lark::Texture2D, retained; null when the image could not
    // be loaded (regions on such a page draw nothing).
    void* rendererObject;
    int width, height;  // the texture's pixel size once it loaded
    skAtlasPage* next;  // owned
};

struct skAtlasRegion {
    char* name;
    int x, y;           // top left in the page
    int width, height;  // packed size, unrotated
    float u, v, u2, v2;
    int offsetX, offsetY;  // whitespace stripped at the left and bottom
    int originalWidth, originalHeight;
    int index;
    int rotate;           // stored turned by 90 degrees
    int* splits;          // 4 values or null
    int* pads;            // 4 values or null
    skAtlasPage* page;    // borrowed
    skAtlasRegion* next;  // owned
};

struct skAtlas {
    skAtlasPage* pages;      // file order
    skAtlasRegion* regions;  // file order
    void* rendererObject;    // given at creation, kept unchanged
};

// Null when the text is malformed; nothing read before the failure
// survives. `directory` is where the page images lie ("" for the current
// one).
skAtlas* skAtlas_create(const char* text, int length, const char* directory, void* rendererObject);
// Null when the file cannot be read, is empty or is malformed.
skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject);
// The first region in file order of that name, or null.
skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name);
void skAtlas_dispose(skAtlas* self);

// The names of the format and filter tables ("" for entry 0).
const char* skAtlasFormat_name(int format);
const char* skAtlasFilter_name(int filter);

}  // namespace skel
