/*
 * Keeps an array of textured quads in memory with a matching index array and draws runs of them
 * through GL. Edits change _quads and _totalQuads; where they set _dirty, the next draw of a
 * non-empty run copies the used quads to the vertex buffer and clears the flag. _capacity bounds
 * both arrays and both GL buffers, so initWithTexture and resizeCapacity change them together and
 * refill the indices. Slots past _totalQuads may hold data, so a caller can shift or write quads
 * there before raising the total. Draws use a vertex array object when one exists and buffers can
 * be mapped; otherwise they set the attributes each time.
 */
#include "lark/renderer/TextureAtlas.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/gl/GLExtensions.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace {

constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
constexpr size_t kIndicesPerQuad = 6;
constexpr size_t kIndexBytesPerQuad = kIndicesPerQuad * sizeof(uint16_t);
constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);
// Where each attribute sits in a V3F_C4B_T2F.
constexpr size_t kPositionOffset = 0;
// Three floats of position take bytes 0 to 11, four colour bytes take 12 to 15, and the texture
// coordinates follow at 16. These must be changed together with the layout of V3F_C4B_T2F, since
// nothing here derives them from it.
constexpr size_t kColorOffset = 12;
constexpr size_t kTexCoordOffset = 16;

// Byte offsets into the vertex buffer, as GL wants them.
const void* bufferOffset(size_t bytes) {
    return reinterpret_cast<const void*>(bytes);
}

// GL ties each pointer to the buffer bound to GL_ARRAY_BUFFER at the time of the call, so the
// atlas's vertex buffer must be bound first.
void setVertexPointers() {
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                                  bufferOffset(kPositionOffset));
    // GL_TRUE scales each colour byte from 0..255 to 0.0..1.0 for the shader.
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                                  bufferOffset(kColorOffset));
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                                  bufferOffset(kTexCoordOffset));
}

// Charges the thread's allocation allowance for `objects` atlases growing
// from `from` to `to` quads.
bool chargeGrowth(int64_t objects, int64_t from, int64_t to) {
    // Shrinking counts as no growth, so it never yields a negative charge. Going from 100 to 150
    // quads charges 50 quads; going from 150 to 100 charges none.
    const int64_t grown = std::max<int64_t>(to - from, 0);
    return AllocationAllowance::chargeCurrent(
        objects * TextureAtlas::kObjectBytes + grown * TextureAtlas::bytesPerQuad(), "a texture atlas");
}

bool validCapacity(int64_t capacity, const char* caller) {
    if (capacity < 0 || capacity > TextureAtlas::kMaxCapacity) {
        log("TextureAtlas::%s: capacity %lld is outside 0 to %lld (16-bit indices)", caller,
            static_cast<long long>(capacity), static_cast<long long>(TextureAtlas::kMaxCapacity));
        return false;
    }
    return true;
}

// first + amount quads lie within [0, limit], both non-negative.
bool validRange(int64_t first, int64_t amount, int64_t limit, const char* caller) {
    // Comparing amount with limit - first avoids computing first + amount, which could overflow;
    // the earlier tests have already put first within 0 to limit. With limit 10 and first 8, an
    // amount of 2 passes and 3 is refused. An amount of 0 passes even at first == limit, which
    // insertQuad relies on to append.
    if (first < 0 || amount < 0 || first > limit || amount > limit - first) {
        log("TextureAtlas::%s: quads %lld to %lld lie outside 0 to %lld", caller,
            static_cast<long long>(first), static_cast<long long>(first + amount),
            static_cast<long long>(limit));
        return false;
    }
    return true;
}

}  // namespace

// A new atlas has no arrays, no GL objects and capacity 0, so updateQuad and insertQuad refuse
// every index until initWithTexture or resizeCapacity gives it room.
TextureAtlas::TextureAtlas()
    : _indices(nullptr),
      _VAOname(0),
      _buffersVBO{0, 0},
      _dirty(false),
      _totalQuads(0),
      _capacity(0),
      _texture(nullptr),
      _quads(nullptr) {}

TextureAtlas::~TextureAtlas() {
    releaseStorage();
    if (_texture != nullptr) {
        _texture->release();
        _texture = nullptr;
    }
}

// Frees the arrays and GL objects and clears their handles, so calling it again does nothing
// harmful. It leaves _capacity and _totalQuads alone; a caller that keeps the atlas alive must
// reset them, or the range checks would admit indices into null arrays.
void TextureAtlas::releaseStorage() {
    std::free(_quads);
    _quads = nullptr;
    std::free(_indices);
    _indices = nullptr;
    if (_buffersVBO[0] != 0 || _buffersVBO[1] != 0) {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = 0;
        _buffersVBO[1] = 0;
    }
    if (_VAOname != 0) {
        GLExtensions::deleteVertexArraysOES(1, &_VAOname);
        _VAOname = 0;
        // GL fell back to array 0 if it was bound; the cache must agree.
        GLStateCache::bindVAO(0);
    }
}

int64_t TextureAtlas::bytesPerQuad() {
    // Large blocks come rounded up to whole pages, by the heap and by the
    // driver: 8 bytes a quad more covers the four blocks of the largest
    // atlas.
    return static_cast<int64_t>(2 * (kQuadBytes + kIndexBytesPerQuad) + 8);
}

std::string TextureAtlas::getDescription() const {
    char text[64];
    std::snprintf(text, sizeof(text), "<TextureAtlas | totalQuads = %d>", static_cast<int>(_totalQuads));
    return text;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    assignRetained(_texture, texture);
}

// The flag is set before the caller writes through the pointer, and a draw clears it. Code that
// keeps the pointer across a draw must call this again before its next edits for them to be
// uploaded. The pointer dies when resizeCapacity replaces the array or initWithTexture runs again.
V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

bool TextureAtlas::initWithTexture(Texture2D* texture, int64_t capacity) {
    // Checked before anything is released, so a refused capacity leaves an already initialised
    // atlas as it was.
    if (!validCapacity(capacity, "initWithTexture")) {
        return false;
    }
    // A second initialisation starts from nothing rather than leaking.
    releaseStorage();
    setTexture(texture);
    _totalQuads = 0;
    _capacity = capacity;

    const size_t quadCount = static_cast<size_t>(capacity);
    const bool allowed = chargeGrowth(1, 0, capacity);
    _quads = allowed ? static_cast<V3F_C4B_T2F_Quad*>(std::malloc(quadCount * kQuadBytes)) : nullptr;
    _indices = allowed ? static_cast<uint16_t*>(std::malloc(quadCount * kIndexBytesPerQuad)) : nullptr;
    // malloc(0) may return null, so a null array counts as a failure only when the capacity is
    // above 0.
    if (!allowed || (capacity > 0 && (_quads == nullptr || _indices == nullptr))) {
        if (allowed) {
            log("TextureAtlas::initWithTexture: not enough memory for %lld quads",
                static_cast<long long>(capacity));
        }
        // From here the atlas is empty again: no arrays, capacity 0, total 0 and no texture.
        // Resetting the capacity along with the arrays keeps later edits from passing the range
        // checks.
        releaseStorage();
        _capacity = 0;
        setTexture(nullptr);
        return false;
    }
    if (capacity > 0) {
        std::memset(static_cast<void*>(_quads), 0, quadCount * kQuadBytes);
        std::memset(_indices, 0, quadCount * kIndexBytesPerQuad);
    }
    setupIndices();
    if (Configuration::getInstance()->supportsShareableVAO()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    // The buffers were filled during setup with zeroed quads; the flag makes the first draw upload
    // what has been written since.
    _dirty = true;
    return true;
}

// Each quad becomes two triangles that share the edge between its second and third vertices. Quad
// 2 has vertices 8 to 11 and gets indices 8, 9, 10 and 11, 10, 9. At the largest capacity the last
// quad is 16383, whose vertices 65532 to 65535 still fit in 16 bits.
void TextureAtlas::setupIndices() {
    for (int64_t i = 0; i < _capacity; ++i) {
        const uint16_t first = static_cast<uint16_t>(i * 4);
        uint16_t* entry = _indices + i * static_cast<int64_t>(kIndicesPerQuad);
        entry[0] = first;
        entry[1] = static_cast<uint16_t>(first + 1);
        entry[2] = static_cast<uint16_t>(first + 2);
        entry[3] = static_cast<uint16_t>(first + 3);
        entry[4] = static_cast<uint16_t>(first + 2);
        entry[5] = static_cast<uint16_t>(first + 1);
    }
}

void TextureAtlas::setupVBOandVAO() {
    GLExtensions::genVertexArraysOES(1, &_VAOname);
    // The vertex array must be bound before the pointers are set and the index buffer is bound,
    // because it records both. Draws then need to bind only the vertex array.
    GLStateCache::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);

    const size_t quadCount = static_cast<size_t>(_capacity);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    // Recorded in the vertex-array object, not in the cache's global mask.
    gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    gl::calls.enableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setVertexPointers();

    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);

    // The vertex array is unbound before the index buffer. The index buffer binding belongs to the
    // bound vertex array, so the other order would record 0 in it and leave later draws without
    // indices.
    GLStateCache::bindVAO(0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    if (_buffersVBO[0] == 0) {
        glGenBuffers(2, _buffersVBO);
    }
    mapBuffers();
}

// Gives both GL buffers fresh storage sized to _capacity and fills them from the arrays. The
// buffer names stay the same, so a vertex array that refers to them remains valid after a resize.
void TextureAtlas::mapBuffers() {
    const size_t quadCount = static_cast<size_t>(_capacity);
    // With a vertex array still bound, the index buffer bindings below would be written into it.
    GLStateCache::bindVAO(0);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(quadCount * kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);
    gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, int64_t index) {
    if (quad == nullptr) {
        log("TextureAtlas::updateQuad: quad is nullptr");
        return;
    }
    if (!validRange(index, 1, _capacity, "updateQuad")) {
        return;
    }
    // Writing past the end extends the total over the gap: with 3 quads used, an update at index 5
    // makes the total 6, and quads 3 and 4 are drawn with whatever the array holds there.
    if (index + 1 > _totalQuads) {
        _totalQuads = index + 1;
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, int64_t index) {
    if (quad == nullptr) {
        log("TextureAtlas::insertQuad: quad is nullptr");
        return;
    }
    // An amount of 0 lets index equal _totalQuads, which appends. Free space is checked separately
    // below.
    if (!validRange(index, 0, _totalQuads, "insertQuad")) {
        return;
    }
    if (_totalQuads >= _capacity) {
        log("TextureAtlas::insertQuad: the atlas is full (%lld quads)", static_cast<long long>(_capacity));
        return;
    }
    // Counted before the total grows. Inserting at 2 among 5 quads gives 3, so quads 2 to 4 move
    // to 3 to 5. The ranges overlap, hence memmove.
    const int64_t after = _totalQuads - index;
    ++_totalQuads;
    if (after > 0) {
        std::memmove(static_cast<void*>(&_quads[index + 1]), &_quads[index],
                     static_cast<size_t>(after) * kQuadBytes);
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::removeQuadAtIndex(int64_t index) {
    if (!validRange(index, 1, _totalQuads, "removeQuadAtIndex")) {
        return;
    }
    // Removing index 1 of 5 leaves 3 quads after it, and quads 2 to 4 move to 1 to 3. Slot 4 keeps
    // its old contents but falls outside the total.
    const int64_t after = _totalQuads - 1 - index;
    if (after > 0) {
        std::memmove(static_cast<void*>(&_quads[index]), &_quads[index + 1],
                     static_cast<size_t>(after) * kQuadBytes);
    }
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(int64_t index, int64_t amount) {
    if (!validRange(index, amount, _totalQuads, "removeQuadsAtIndex")) {
        return;
    }
    // Removing 3 quads at index 2 out of 10 leaves 5 behind them, so quads 5 to 9 move to 2 to 6.
    const int64_t after = _totalQuads - (index + amount);
    _totalQuads -= amount;
    if (after > 0) {
        std::memmove(static_cast<void*>(&_quads[index]), &_quads[index + amount],
                     static_cast<size_t>(after) * kQuadBytes);
    }
    _dirty = true;
}

// The array is not cleared. drawQuads then asks for 0 quads and returns before touching GL.
void TextureAtlas::removeAllQuads() {
    _totalQuads = 0;
}

void TextureAtlas::increaseTotalQuadsWith(int64_t amount) {
    // The range starts at the current total, so only free slots can be added: with 6 used of 10,
    // an amount of 4 passes and 5 is refused. The added quads are not written here, so they show
    // what the slots already hold.
    if (!validRange(_totalQuads, amount, _capacity, "increaseTotalQuadsWith")) {
        return;
    }
    _totalQuads += amount;
}

// newIndex is where the block starts once the move is done. With a block of 3 at index 2 going to
// 6, quads 2 to 4 are set aside, quads 5 to 8 move to 2 to 5, and the block lands on 6 to 8. The
// total is unchanged, and if the temporary copy cannot be allocated the order stays as it was.
void TextureAtlas::moveQuadsFromIndex(int64_t oldIndex, int64_t amount, int64_t newIndex) {
    if (!validRange(oldIndex, amount, _totalQuads, "moveQuadsFromIndex") ||
        !validRange(newIndex, amount, _totalQuads, "moveQuadsFromIndex")) {
        return;
    }
    if (oldIndex == newIndex || amount == 0) {
        return;
    }
    const size_t blockBytes = static_cast<size_t>(amount) * kQuadBytes;
    void* block = std::malloc(blockBytes);
    if (block == nullptr) {
        log("TextureAtlas::moveQuadsFromIndex: not enough memory to move %lld quads",
            static_cast<long long>(amount));
        return;
    }
    std::memcpy(block, &_quads[oldIndex], blockBytes);
    if (newIndex < oldIndex) {
        // The quads in between move up behind the block.
        std::memmove(static_cast<void*>(&_quads[newIndex + amount]), &_quads[newIndex],
                     static_cast<size_t>(oldIndex - newIndex) * kQuadBytes);
    } else {
        // The quads in between move down in front of it.
        std::memmove(static_cast<void*>(&_quads[oldIndex]), &_quads[oldIndex + amount],
                     static_cast<size_t>(newIndex - oldIndex) * kQuadBytes);
    }
    std::memcpy(static_cast<void*>(&_quads[newIndex]), block, blockBytes);
    std::free(block);
    _dirty = true;
}

// Shifts the tail to open or close a gap. With 6 quads used, moving from 2 to 4 puts quads 2 to 5
// at 4 to 7, and slots 2 and 3 keep their old contents. Since the total stays 6, the caller must
// raise it by 2 before the last two quads count as used.
void TextureAtlas::moveQuadsFromIndex(int64_t index, int64_t newIndex) {
    if (!validRange(index, 0, _totalQuads, "moveQuadsFromIndex")) {
        return;
    }
    const int64_t amount = _totalQuads - index;
    if (!validRange(newIndex, amount, _capacity, "moveQuadsFromIndex")) {
        return;
    }
    if (amount > 0 && index != newIndex) {
        std::memmove(static_cast<void*>(&_quads[newIndex]), &_quads[index],
                     static_cast<size_t>(amount) * kQuadBytes);
    }
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(int64_t index, int64_t amount) {
    if (!validRange(index, amount, _capacity, "fillWithEmptyQuadsFromIndex")) {
        return;
    }
    if (amount > 0) {
        // A zeroed quad has its four corners at one point, so its triangles have no area and draw
        // nothing. The total does not change.
        std::memset(static_cast<void*>(&_quads[index]), 0, static_cast<size_t>(amount) * kQuadBytes);
    }
}

bool TextureAtlas::resizeCapacity(int64_t newCapacity) {
    if (!validCapacity(newCapacity, "resizeCapacity")) {
        return false;
    }
    if (newCapacity == _capacity) {
        return true;
    }
    // The object itself is not charged again, only the added quads. This comes before the
    // allocation, so a refusal leaves the arrays untouched.
    if (!chargeGrowth(0, _capacity, newCapacity)) {
        return false;
    }
    // Handled apart because calloc with a count of 0 may return null, which the branch below would
    // take for running out of memory.
    if (newCapacity == 0) {
        std::free(_quads);
        _quads = nullptr;
        std::free(_indices);
        _indices = nullptr;
    } else {
        // Both blocks are made before anything changes, so an atlas that
        // cannot grow keeps its quads and its capacity.
        const size_t quadCount = static_cast<size_t>(newCapacity);
        // calloc leaves the quads beyond the copied ones zeroed, so newly gained slots draw
        // nothing until they are written.
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(quadCount, kQuadBytes));
        auto* indices = static_cast<uint16_t*>(std::calloc(quadCount, kIndexBytesPerQuad));
        if (quads == nullptr || indices == nullptr) {
            log("TextureAtlas::resizeCapacity: not enough memory for %lld quads; the atlas keeps its %lld",
                static_cast<long long>(newCapacity), static_cast<long long>(_capacity));
            // One of the two may have succeeded; free accepts null for the other.
            std::free(quads);
            std::free(indices);
            return false;
        }
        const int64_t kept = std::min(_capacity, newCapacity);
        if (kept > 0) {
            std::memcpy(static_cast<void*>(quads), _quads, static_cast<size_t>(kept) * kQuadBytes);
        }
        std::free(_quads);
        _quads = quads;
        std::free(_indices);
        _indices = indices;
    }
    _capacity = newCapacity;
    // Shrinking drops used quads past the new end: from capacity 100 with 70 used down to 40, 40
    // quads are copied and the total becomes 40.
    _totalQuads = std::min(_totalQuads, newCapacity);
    setupIndices();
    // An atlas that was never initialised has no buffer names yet. It gets no vertex array here
    // either, so it draws through the path that sets the attributes on each draw.
    if (_buffersVBO[0] == 0) {
        glGenBuffers(2, _buffersVBO);
    }
    mapBuffers();
    _dirty = true;
    return true;
}

void TextureAtlas::drawQuads() {
    drawNumberOfQuads(_totalQuads, 0);
}

// Only the first _totalQuads quads are uploaded, while the run is checked against the capacity;
// keep a run within the total for it to show current quads.
void TextureAtlas::drawNumberOfQuads(int64_t numberOfQuads, int64_t start) {
    if (numberOfQuads == 0) {
        return;
    }
    if (!validRange(start, numberOfQuads, _capacity, "drawNumberOfQuads")) {
        return;
    }
    GLStateCache::bindTexture2DWithAlpha(_texture);

    const size_t usedBytes = static_cast<size_t>(_totalQuads) * kQuadBytes;
    // For 3 quads from start 10, this is 18 indices beginning at byte 10 * 12 = 120 of the index
    // buffer.
    const GLsizei indexCount = static_cast<GLsizei>(numberOfQuads * static_cast<int64_t>(kIndicesPerQuad));
    const void* firstIndex = bufferOffset(static_cast<size_t>(start) * kIndexBytesPerQuad);
    // Having a vertex array is not enough: without buffer mapping the atlas takes the other path,
    // which uses the same two buffers.
    const bool useVAO = _VAOname != 0 && Configuration::getInstance()->supportsShareableVAO() &&
                        Configuration::getInstance()->supportsMapBuffer();
    if (useVAO) {
        if (_dirty) {
            gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // Orphaned first, so GL need not wait for draws still using it.
            glBufferData(GL_ARRAY_BUFFER,
                         static_cast<GLsizeiptr>(static_cast<size_t>(_capacity) * kQuadBytes), nullptr,
                         GL_DYNAMIC_DRAW);
            void* mapped = GLExtensions::mapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
            if (mapped != nullptr) {
                std::memcpy(mapped, _quads, usedBytes);
                GLExtensions::unmapBufferOES(GL_ARRAY_BUFFER);
            } else if (usedBytes > 0) {
                // Mapping can fail even where it is supported. The storage was just orphaned and
                // holds nothing defined, so the quads must still be copied in.
                glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(usedBytes), _quads);
            }
            gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GLStateCache::bindVAO(_VAOname);
        gl::calls.drawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        // Unbound at once so that later index buffer bindings do not alter this atlas's vertex
        // array.
        GLStateCache::bindVAO(0);
    } else {
        // Bound even when nothing needs uploading, because setVertexPointers below takes its
        // buffer from this binding.
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            if (usedBytes > 0) {
                glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(usedBytes), _quads);
            }
            _dirty = false;
        }
        GLStateCache::enableVertexAttribs(7);
        setVertexPointers();
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        gl::calls.drawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, firstIndex);
        gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
        gl::calls.bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    Renderer* renderer = FrameDriver::installedRenderer();
    // No renderer may be installed, in which case the draw goes uncounted. The vertex counter
    // receives indices: 3 quads add 18, not 12.
    if (renderer != nullptr) {
        renderer->addDrawnBatches(1);
        renderer->addDrawnVertices(static_cast<uint64_t>(indexCount));
    }
}

}  // namespace lark
