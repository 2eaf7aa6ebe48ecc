// The walks the conversions share: the readable elements of an array and
// the enumerable properties of an object, each handed to a visitor that
// answers false to stop the walk as a failure.
#pragma once

#include <jsapi.h>

#include <functional>

// False when the value is not an array object, its length cannot be read,
// or the visitor stops. Elements that cannot be read are skipped.
bool jsb_for_each_element(JSContext* cx, JS::HandleValue v, uint32_t* length,
                          const std::function<bool(JS::HandleValue element)>& visit);

// Every enumerable property with its value; properties that cannot be read
// are skipped. False when the value is not an object, the walk fails, or
// the visitor stops.
bool jsb_for_each_property(JSContext* cx, JS::HandleValue v,
                           const std::function<bool(JS::HandleId id, JS::HandleValue value)>& visit);
