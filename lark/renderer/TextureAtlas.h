// A texture atlas: quads of one texture, their index array and the GL
// buffers that mirror them, so any run of quads draws with one
// glDrawElements.
//
// Sprite batches, atlas labels, tiles and particle batches own one, edit
// its quads in place and draw it. Edits only mark the atlas dirty; the GL
// vertex buffer is refreshed once at the next draw (by orphaning and
// mapping when the driver has shareable vertex-array objects, otherwise by
// one sub-data upload of the used quads). The index array is static and
// uploaded only at initialisation and on capacity changes.
//
// Indices are 16-bit, so a capacity above kMaxCapacity quads is refused.
// Indices, amounts and capacities outside the atlas are refused with a log
// line and change nothing. Each draw adds one batch and its indices to the
// renderer's counters. Main thread only, with the GL context current.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>

#include "lark/base/Ref.h"
#include "lark/renderer/VertexFormats.h"

namespace lark {

class Texture2D;

class TextureAtlas : public Ref {
public:
    // 65536 vertices of four per quad: the last addressable by 16 bits.
    static constexpr int64_t kMaxCapacity = 16384;
    // What an atlas keeps besides its quads: itself, its vertex array and
    // its two GL buffers as a driver keeps them (about 3 KiB with Mesa).
    // Charged with the quads to the thread's allocation allowance.
    static constexpr int64_t kObjectBytes = 6 * 1024;
    // What each quad of the capacity keeps: its vertices and indices, and
    // the GL buffers that mirror them.
    static int64_t bytesPerQuad();

    TextureAtlas();
    ~TextureAtlas() override;

    // Texture may be null. False for a capacity below 0 or above
    // kMaxCapacity, or when the arrays cannot be allocated or the thread's
    // allocation allowance refuses them with their GL buffers
    // (AllocationAllowance.h; the texture is then released and forgotten).
    bool initWithTexture(Texture2D* texture, int64_t capacity);

    // "<TextureAtlas | totalQuads = %d>"
    virtual std::string getDescription() const;

    int64_t getTotalQuads() const { return _totalQuads; }
    int64_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);

    // For writing: marks the atlas dirty.
    V3F_C4B_T2F_Quad* getQuads();
    const uint16_t* getIndices() const { return _indices; }

    // Index within the capacity; the total grows to cover it.
    void updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    // Index within the used quads (the end included); needs a free quad.
    void insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index);
    void removeQuadAtIndex(int64_t index);
    void removeQuadsAtIndex(int64_t index, int64_t amount);
    // Total 0; the dirty flag is kept.
    void removeAllQuads();
    // Total + amount, within the capacity; the dirty flag is kept.
    void increaseTotalQuadsWith(int64_t amount);
    // Moves a block of used quads; both blocks must lie within the used
    // quads.
    void moveQuadsFromIndex(int64_t oldIndex, int64_t amount, int64_t newIndex);
    // Moves the used quads from index on to newIndex (overlap-safe); they
    // must fit in the capacity. Total and dirty flag are kept.
    void moveQuadsFromIndex(int64_t index, int64_t newIndex);
    // Zeroes quads within the capacity; the dirty flag is kept.
    void fillWithEmptyQuadsFromIndex(int64_t index, int64_t amount);
    // Keeps the first min(old, new) quads. False, with nothing changed, when
    // memory runs out, the allowance refuses the growth, or for a capacity
    // below 0 or above kMaxCapacity.
    bool resizeCapacity(int64_t newCapacity);

    void drawQuads();
    // The run must lie within the capacity.
    void drawNumberOfQuads(int64_t numberOfQuads, int64_t start = 0);

    bool isDirty() const { return _dirty; }

    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

private:
    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();
    void releaseStorage();

    uint16_t* _indices;
    GLuint _VAOname;
    GLuint _buffersVBO[2];
    bool _dirty;
    int64_t _totalQuads;
    int64_t _capacity;
    Texture2D* _texture;
    V3F_C4B_T2F_Quad* _quads;
};

}  // namespace lark
