/*
 * Manages a single malloc'ed buffer and its size, with exactly one owner at a time. Moves,
 * adoptBuffer and takeBuffer pass the pointer on, while copy makes a new allocation; whichever
 * path is taken, an object that gives up its buffer is left null with size 0.
 */
#include "lark/base/Data.h"

#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"

namespace lark {

const Data Data::Null;

Data::Data(Data&& other) noexcept : _bytes(other._bytes), _size(other._size) {
    other._bytes = nullptr;
    other._size = 0;
}

Data& Data::operator=(Data&& other) noexcept {
    // Without this check a self-move would free the buffer and lose its contents.
    if (this == &other) return *this;
    release();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
    return *this;
}

Data::~Data() {
    release();
}

void Data::copy(const unsigned char* bytes, int64_t size) {
    if (size <= 0) {
        release();
        return;
    }
    if (!bytes) {
        log("Data::copy: no bytes given for a size of %lld", static_cast<long long>(size));
        release();
        return;
    }
    // Allocate before freeing: the source may be this object's own buffer.
    void* buffer = static_cast<uint64_t>(size) <= SIZE_MAX ? std::malloc(static_cast<size_t>(size)) : nullptr;
    if (!buffer) {
        log("Data::copy: cannot allocate %lld bytes", static_cast<long long>(size));
        release();
        return;
    }
    std::memcpy(buffer, bytes, static_cast<size_t>(size));
    // Only now may the old buffer go, since the bytes just copied may have come from it.
    release();
    _bytes = static_cast<unsigned char*>(buffer);
    _size = size;
}

void Data::adoptBuffer(unsigned char* bytes, int64_t size) {
    // Adopting the buffer already held only changes the size; releasing it first would leave a
    // dangling pointer.
    if (bytes != _bytes) release();
    if (size < 0) {
        log("Data::adoptBuffer: negative size %lld, taken as 0", static_cast<long long>(size));
        size = 0;
    }
    _bytes = bytes;
    // A null buffer always gets size 0, whatever size was passed.
    _size = bytes ? size : 0;
}

unsigned char* Data::takeBuffer(int64_t* outSize) {
    unsigned char* bytes = _bytes;
    if (outSize) *outSize = _size;
    _bytes = nullptr;
    _size = 0;
    return bytes;
}

// Resetting both fields makes a repeated call harmless, as free accepts null.
void Data::release() {
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace lark
