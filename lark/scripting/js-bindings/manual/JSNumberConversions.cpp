// Numbers of each width between scripts and native code; 64-bit values as
// decimal text.
#include <js/Conversions.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

bool toDouble(JSContext* cx, JS::HandleValue v, double* out) {
    return jsb_to_number(cx, v, out);
}

// Truncated toward zero and held within [low, high]; NaN fails.
bool toClampedInteger(JSContext* cx, JS::HandleValue v, double low, double high, double* out) {
    double number = 0;
    if (!toDouble(cx, v, &number) || std::isnan(number)) {
        return false;
    }
    // Infinities pass the truncation unchanged and end at a bound. With the int32 bounds, 1e10
    // gives 2147483647 and -1.9 gives -1.
    number = std::trunc(number);
    *out = number < low ? low : (number > high ? high : number);
    return true;
}

// The decimal text of a value, parsed by the C library's rule.
template <typename Integer, typename Parse>
bool parseDecimal(JSContext* cx, JS::HandleValue v, Integer* ret, Parse parse, const char* function) {
    JS::RootedString text(cx, jsb_to_string(cx, v));
    if (text == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, function, "Error converting value to string");
        return false;
    }
    // Judged by its length before it is flattened and copied.
    JSConversionBudget budget;
    if (!budget.admitTextLength(JS_GetStringLength(text))) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, function, "Error encoding string");
        return false;
    }
    // The parse below gets no end pointer, so text after the digits is ignored and a text without
    // digits gives 0, both as success: "12px" gives 12 and "px" gives 0. Digits beyond the type's
    // range give its nearest limit, as strtol defines it.
    JS::UniqueChars chars = JS_EncodeStringToLatin1(cx, text);
    if (chars == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, function, "Error encoding string");
        return false;
    }
    *ret = static_cast<Integer>(parse(chars.get(), nullptr, 10));
    return true;
}

}  // namespace

bool jsb_to_number(JSContext* cx, JS::HandleValue v, double* out) {
    if (v.isNumber()) {
        *out = v.toNumber();
        return true;
    }
    // The engine reads a number from every character of a text, flattened
    // first: 17 s for 5 x 10^8 characters, which no watchdog can stop.
    if (v.isString()) {
        const size_t length = JS_GetStringLength(v.toString());
        JSConversionBudget budget;
        if (!budget.admitTextLength(length)) {
            // The result is false either way; the error is raised only where raising one is
            // allowed.
            if (jsb_may_raise_error(cx)) {
                JS_ReportErrorUTF8(cx, "a text of %zu characters is too long to be read as a number", length);
            }
            return false;
        }
    }
    // ToNumber can run script, such as an object's valueOf, so the admission check has to come
    // before it. A script error may be pending when this returns false.
    return jsb_join_admitted(cx, v) && JS::ToNumber(cx, v, out);
}

// Holds the number at the range's ends, where the script language's own ToInt32 would wrap:
// 4294967295 gives 2147483647 here, not -1.
bool jsval_to_int32(JSContext* cx, JS::HandleValue v, int32_t* ret) {
    double number = 0;
    if (!toClampedInteger(cx, v, -2147483648.0, 2147483647.0, &number)) {
        return false;
    }
    *ret = static_cast<int32_t>(number);
    return true;
}

bool jsval_to_int(JSContext* cx, JS::HandleValue v, int* ret) {
    int32_t value = 0;
    if (!jsval_to_int32(cx, v, &value)) {
        return false;
    }
    *ret = value;
    return true;
}

// Goes through the signed conversion: -1 gives 4294967295, while 3000000000 is held at 2147483647.
// jsval_to_unsigned32 is the one that covers the whole unsigned range.
bool jsval_to_uint32(JSContext* cx, JS::HandleValue v, uint32_t* ret) {
    int32_t value = 0;
    if (!jsval_to_int32(cx, v, &value)) {
        return false;
    }
    *ret = static_cast<uint32_t>(value);
    return true;
}

// Negative numbers become 0 here, and everything up to 4294967295 arrives unchanged.
bool jsval_to_unsigned32(JSContext* cx, JS::HandleValue v, uint32_t* ret) {
    double number = 0;
    if (!toClampedInteger(cx, v, 0.0, 4294967295.0, &number)) {
        return false;
    }
    *ret = static_cast<uint32_t>(number);
    return true;
}

// Clamped to 32 bits first, then cut to the low 16 and read as signed: 40000 gives -25536 and
// 65536 gives 0.
bool jsval_to_int16(JSContext* cx, JS::HandleValue v, int16_t* ret) {
    int32_t value = 0;
    if (!jsval_to_int32(cx, v, &value)) {
        return false;
    }
    *ret = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu));
    return true;
}

// The low 16 bits of the clamped number: -1 gives 65535 and 65537 gives 1.
bool jsval_to_uint16(JSContext* cx, JS::HandleValue v, uint16_t* ret) {
    int32_t value = 0;
    if (!jsval_to_int32(cx, v, &value)) {
        return false;
    }
    *ret = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
    return true;
}

bool jsval_to_ssize(JSContext* cx, JS::HandleValue v, ssize_t* ret) {
    int32_t value = 0;
    if (!jsval_to_int32(cx, v, &value)) {
        return false;
    }
    *ret = value;
    return true;
}

// Read from text because a script number is a double, which holds whole numbers exactly only up to
// 2^53.
bool jsval_to_long(JSContext* cx, JS::HandleValue v, long* ret) {
    return parseDecimal(cx, v, ret, std::strtol, "jsval_to_long");
}

bool jsval_to_long_long(JSContext* cx, JS::HandleValue v, long long* ret) {
    return parseDecimal(cx, v, ret, std::strtoll, "jsval_to_long_long");
}

JS::Value int32_to_jsval(JSContext*, int32_t number) {
    return JS::Int32Value(number);
}

JS::Value uint16_to_jsval(JSContext*, uint16_t number) {
    return JS::Int32Value(number);
}

// The engine's integer value is a signed 32-bit one; above its limit a double still holds every
// uint32_t exactly.
JS::Value uint32_to_jsval(JSContext*, uint32_t number) {
    return number <= 2147483647u ? JS::Int32Value(static_cast<int32_t>(number)) : JS::DoubleValue(number);
}

// Keeps the low 32 bits, read as signed: where ssize_t has 64 bits, 4294967297 gives 1.
JS::Value ssize_to_jsval(JSContext*, ssize_t number) {
    return JS::Int32Value(
        static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(number) & 0xFFFFFFFFu)));
}

JS::Value long_to_jsval(JSContext* cx, long number) {
    // Ample room: the longest 64-bit decimal, -9223372036854775808, takes 20 characters and a
    // terminator. When the string can't be made the result is null, so callers test for null.
    char text[128];
    std::snprintf(text, sizeof text, "%ld", number);
    JSString* string = JS_NewStringCopyZ(cx, text);
    return string != nullptr ? JS::StringValue(string) : JS::NullValue();
}

JS::Value long_long_to_jsval(JSContext* cx, long long number) {
    char text[128];
    std::snprintf(text, sizeof text, "%lld", number);
    JSString* string = JS_NewStringCopyZ(cx, text);
    return string != nullptr ? JS::StringValue(string) : JS::NullValue();
}
