// The shape every `gl` function shares: the exact argument count ("Invalid
// number of arguments"), each argument converted by the C type of the GL
// parameter it feeds ("Error processing arguments"), both failures with
// the binding log line naming the function, and the GL result as a script
// value. glCall does all of it for a GL function whose parameters are
// plain numbers; the functions that take arrays or texts use the pieces.
//
// Conversions: unsigned parameters (enums, names, masks) take ToUint32 of
// the number, signed ones ToInt32, floats the nearest float, booleans the
// script truth; NaN and values that are no numbers fail. Results: nothing
// gives undefined, GLboolean 0 or 1, unsigned values a number (above 2^31
// - 1 a floating one), signed ones an integer.
#pragma once

#include <GLES2/gl2.h>
#include <js/Conversions.h>
#include <jsapi.h>

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

// Fails the calling function: the log line naming `function`, then the
// message (raised unless an error is pending). Always false.
bool jsb_gl_fail(JSContext* cx, const char* function, const char* message);

// One argument as a GL parameter of type T.
bool jsb_gl_number(JSContext* cx, JS::HandleValue value, double* number);

template <class T>
bool jsb_gl_argument(JSContext* cx, JS::HandleValue value, T* out) {
    if constexpr (std::is_same_v<T, GLboolean>) {
        *out = JS::ToBoolean(value) ? GL_TRUE : GL_FALSE;
        return true;
    } else {
        double number = 0;
        if (!jsb_gl_number(cx, value, &number)) {
            return false;
        }
        if constexpr (std::is_floating_point_v<T>) {
            *out = static_cast<T>(number);
        } else if constexpr (std::is_unsigned_v<T>) {
            *out = static_cast<T>(JS::ToUint32(number));
        } else {
            *out = static_cast<T>(JS::ToInt32(number));
        }
        return true;
    }
}

template <class R>
void jsb_gl_result(JS::MutableHandleValue result, R value) {
    if constexpr (std::is_same_v<R, GLboolean>) {
        result.setInt32(value != GL_FALSE ? 1 : 0);
    } else if constexpr (std::is_unsigned_v<R>) {
        result.setNumber(static_cast<uint32_t>(value));
    } else {
        result.setInt32(static_cast<int32_t>(value));
    }
}

template <class R, class... A, std::size_t... I>
bool jsb_gl_call_with(JSContext* cx, const JS::CallArgs& args, const char* function, R (*glFunction)(A...),
                      std::index_sequence<I...>) {
    [[maybe_unused]] std::tuple<A...> values;
    const bool ok = (jsb_gl_argument(cx, args[I], &std::get<I>(values)) && ...);
    if (!ok) {
        return jsb_gl_fail(cx, function, "Error processing arguments");
    }
    if constexpr (std::is_void_v<R>) {
        glFunction(std::get<I>(values)...);
        args.rval().setUndefined();
    } else {
        jsb_gl_result(args.rval(), glFunction(std::get<I>(values)...));
    }
    return true;
}

// The number of parameters of a GL function.
template <class R, class... A>
constexpr unsigned jsb_gl_parameter_count(R (*)(A...)) {
    return sizeof...(A);
}

// The whole binding of a GL function of number parameters.
template <class R, class... A>
bool jsb_gl_call(JSContext* cx, unsigned argc, JS::Value* vp, const char* function, R (*glFunction)(A...)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != sizeof...(A)) {
        return jsb_gl_fail(cx, function, "Invalid number of arguments");
    }
    return jsb_gl_call_with(cx, args, function, glFunction, std::index_sequence_for<A...>{});
}

// Defines the binding JSB_<glFunction> of a GL function of number
// parameters.
#define JSB_GL_NUMBERS_FUNCTION(glFunction)                                \
    bool JSB_##glFunction(JSContext* cx, unsigned argc, JS::Value* vp) {   \
        return jsb_gl_call(cx, argc, vp, "JSB_" #glFunction, &glFunction); \
    }
