// Numbers read from a native call's arguments without waiting on the
// JIT's stores. Optimised script code stores an int32 argument as two
// 4-byte halves (payload, then tag); one 8-byte load of that value cannot
// take its bytes from the two stores and waits until both have left the
// core, about as long as a whole bound call. Where values are 64-bit with
// the tag in the upper half (x86-64), the halves are read as they were
// written; elsewhere these are the plain Value tests.
#pragma once

#include <js/Value.h>

#include <cstdint>
#include <cstring>

// True with the int32 payload when the value is an int32.
inline bool jsb_read_int32(const JS::Value& value, std::int32_t* out) {
#if defined(JS_PUNBOX64) && defined(__x86_64__)
    constexpr auto kInt32Tag = static_cast<std::uint32_t>(JSVAL_SHIFTED_TAG_INT32 >> 32);
    std::uint32_t tag = 0;
    std::memcpy(&tag, reinterpret_cast<const char*>(&value) + 4, sizeof tag);
    if (tag != kInt32Tag) {
        return false;
    }
    std::memcpy(out, &value, sizeof *out);
    return true;
#else
    if (!value.isInt32()) {
        return false;
    }
    *out = value.toInt32();
    return true;
#endif
}

// True with value.toNumber() when the value is a number.
inline bool jsb_read_number(const JS::Value& value, double* out) {
    std::int32_t integer = 0;
    if (jsb_read_int32(value, &integer)) {
        *out = integer;
        return true;
    }
    if (!value.isDouble()) {
        return false;
    }
    *out = value.toDouble();
    return true;
}

// A number argument as a float, as static_cast<float>(value.toNumber())
// gives it.
inline bool jsb_fast_number(const JS::Value& value, float* out) {
    double number = 0;
    if (!jsb_read_number(value, &number)) {
        return false;
    }
    *out = static_cast<float>(number);
    return true;
}
