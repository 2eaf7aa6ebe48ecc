// An owned byte buffer that moves between modules without copying.
//
// The bytes come from malloc and go back through free, so a buffer can pass
// from a file read to an inflater, a decoder or base64 and back by handing
// the pointer over (adoptBuffer / takeBuffer). Only copy() duplicates bytes.
#pragma once

#include <cstdint>

namespace lark {

class Data {
public:
    // Empty, for look-ups that return a buffer by reference and find nothing.
    static const Data Null;

    Data() = default;
    Data(Data&& other) noexcept;
    Data& operator=(Data&& other) noexcept;
    Data(const Data&) = delete;
    Data& operator=(const Data&) = delete;
    ~Data();

    // Replaces the contents with a copy of size bytes; a size of 0 or less
    // (or a failed allocation) leaves the object empty. The source may be
    // this object's own buffer.
    void copy(const unsigned char* bytes, int64_t size);

    // Takes ownership of a malloc'ed buffer without copying. Whatever the
    // object held before is freed first.
    void adoptBuffer(unsigned char* bytes, int64_t size);

    // Hands the buffer to the caller, who frees it with free(); the object is
    // left empty. The size is written through outSize when one is given.
    unsigned char* takeBuffer(int64_t* outSize = nullptr);

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    int64_t getSize() const { return _size; }

private:
    void release();

    unsigned char* _bytes = nullptr;
    int64_t _size = 0;
};

}  // namespace lark
