/*
 * Makes autoreleased string objects from plain or formatted text, and compares, visits and clones
 * them. Once the object exists, a failure while formatting still returns it, with empty text; null
 * comes only from a null format or a failed object allocation.
 */
#include "lark/base/LegacyString.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "lark/base/DataVisitor.h"
#include "lark/base/Log.h"

namespace lark {

__String* __String::create(const std::string& text) {
    auto* object = new (std::nothrow) __String(text);
    if (!object) return nullptr;
    object->autorelease();
    return object;
}

__String* __String::createWithFormat(const char* format, ...) {
    if (!format) {
        log("__String::createWithFormat: the format is null");
        return nullptr;
    }
    __String* object = create(std::string());
    if (!object) return nullptr;
    auto* buffer = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (!buffer) {
        log("__String::createWithFormat: cannot allocate the formatting buffer");
        return object;
    }
    va_list args;
    va_start(args, format);
    int written = std::vsnprintf(buffer, kFormatBufferSize, format, args);
    va_end(args);
    // Only an error gives a negative result. Text that is too long returns its full length and is
    // still terminated: 200000 characters give written = 200000 and a stored text of 102399.
    if (written < 0) {
        log("__String::createWithFormat: formatting \"%.64s\" failed", format);
    } else {
        object->_string = buffer;
    }
    std::free(buffer);
    return object;
}

__String::~__String() = default;

bool __String::isEqual(const Ref* object) const {
    const auto* other = dynamic_cast<const __String*>(object);
    return other && other->_string == _string;
}

void __String::acceptVisitor(DataVisitor& visitor) {
    visitor.visit(this);
}

__String* __String::clone() const {
    return create(_string);
}

int __String::compare(const char* text) const {
    // Stops at the first zero byte, whereas isEqual compares whole strings, embedded zeros
    // included.
    return std::strcmp(_string.c_str(), text ? text : "");
}

}  // namespace lark
