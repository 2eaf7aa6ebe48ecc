// Byte sinks that FileUtils::getContents fills in place.
//
// getContents sizes the sink once and reads straight into it, so a file
// lands in the caller's std::string or lark::Data without a second copy.
// The adapters wrap the caller's object and never own it.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <string>

#include "lark/base/Data.h"

namespace lark {

class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    // After resize(n) with n > 0, buffer() is null only when the memory could
    // not be had; the reader then gives up instead of writing.
    virtual void resize(size_t size) = 0;
    virtual void* buffer() const = 0;
};

template <typename T>
class ResizableBufferAdapter;

template <>
class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* string) : _string(string) {}
    // New characters are NUL.
    void resize(size_t size) override { _string->resize(size); }
    void* buffer() const override { return _string->empty() ? nullptr : &(*_string)[0]; }

private:
    std::string* _string;
};

template <>
class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* data) : _data(data) {}

    // Growing reallocates the Data's own block and hands it back, so the
    // bytes are never copied into a second buffer; shrinking only lowers the
    // size. A failed reallocation leaves the Data empty.
    void resize(size_t size) override {
        const size_t held = static_cast<size_t>(_data->getSize());
        unsigned char* bytes = _data->takeBuffer();
        if (held < size) {
            auto* grown = static_cast<unsigned char*>(std::realloc(bytes, size));
            if (!grown) {
                std::free(bytes);
                return;
            }
            bytes = grown;
        }
        _data->adoptBuffer(bytes, static_cast<int64_t>(size));
    }

    void* buffer() const override { return _data->getBytes(); }

private:
    Data* _data;
};

}  // namespace lark
