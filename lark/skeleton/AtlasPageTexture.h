// The engine hooks of atlas pages: a page's texture comes from the
// director's texture cache, filtered and wrapped as the atlas says; the
// page holds one reference while it lives.
#pragma once

namespace skel {

struct skAtlasPage;

// Loads the image at `path`, stores the retained texture in the page's
// rendererObject and its pixel size in width and height. An image that
// cannot be loaded is logged and the page keeps no texture (its size stays
// what the atlas said).
void skAtlasPage_createTexture(skAtlasPage* self, const char* path);
// Gives up the page's reference; the cache keeps its own.
void skAtlasPage_disposeTexture(skAtlasPage* self);

// The GL filter and wrap values of the atlas's codes.
unsigned int skAtlasPage_glFilter(int filter);
unsigned int skAtlasPage_glWrap(int wrap);

}  // namespace skel
