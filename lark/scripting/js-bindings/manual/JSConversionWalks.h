// The walks the conversions share: the elements of an array and the
// enumerable properties of an object, each handed to a visitor that answers
// false to stop the walk as a failure.
//
// Reading an element or a property may run script (a getter, a proxy's
// traps) that throws or that the watchdog stops. Such a read ends the walk
// as a failure, the thrown error left pending for the binding to report:
// skipping the element instead would hand the native a value with holes
// the script never made (a file written without it).
#pragma once

#include <jsapi.h>

#include <functional>

// False when the value is not an array object, its length or an element
// cannot be read, or the visitor stops.
bool jsb_for_each_element(JSContext* cx, JS::HandleValue v, uint32_t* length,
                          const std::function<bool(JS::HandleValue element)>& visit);

// Whether script a conversion ran failed: it threw (the error is pending) or
// the watchdog stopped it (the turn is stopped). A conversion that fails on
// a value it reads reads no further then.
bool jsb_conversion_script_failed(JSContext* cx);

// Every enumerable property with its value. False when the value is not an
// object, its properties or one of their values cannot be read, or the
// visitor stops.
bool jsb_for_each_property(JSContext* cx, JS::HandleValue v,
                           const std::function<bool(JS::HandleId id, JS::HandleValue value)>& visit);
