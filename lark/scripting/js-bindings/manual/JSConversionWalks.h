// The walks the conversions share: the elements of an array and the
// enumerable properties of an object, each handed to a visitor that answers
// false to stop the walk as a failure. Each walk admits what it reads
// through the conversion's budget first (JSConversionBudget.h): a list is
// refused by its length before any slot is read, so no walk spins through
// billions of holes.
//
// Reading an element or a property may run script (a getter, a proxy's
// traps) that throws or that the watchdog stops. Such a read ends the walk
// as a failure, the thrown error left pending for the binding to report:
// skipping the element instead would hand the native a value with holes
// the script never made (a file written without it).
#pragma once

#include <jsapi.h>

#include <functional>

#include "lark/scripting/js-bindings/manual/JSConversionBudget.h"

// An array value and its length, admitted by the budget. False for any
// other value, a length the budget refuses (logged) or one that cannot be
// read.
bool jsb_admitted_array(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                        JS::MutableHandleObject array, uint32_t* length);

// Whether ToNumber or ToString may read a value. Either joins every element
// of an array into one text: for a list longer than a conversion admits
// that runs for minutes through its holes, the main thread stalled, before
// the engine gives up on the text's length. Such a list is refused (logged,
// with the script error the engine would have thrown in the end raised at
// once); false too when the list's length cannot be read (its error
// pending). True for any other value.
bool jsb_join_admitted(JSContext* cx, JS::HandleValue v);

// False when the value is not an admitted array (above), an element cannot
// be read, or the visitor stops.
bool jsb_for_each_element(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                          const std::function<bool(JS::HandleValue element)>& visit);

// Whether script a conversion ran failed: it threw (the error is pending) or
// the watchdog stopped it (the turn is stopped). A conversion that fails on
// a value it reads reads no further then.
bool jsb_conversion_script_failed(JSContext* cx);

// Every enumerable property with its value, each value admitted as an
// element. False when the value is not an object, its properties or one of
// their values cannot be read, the budget refuses them, or the visitor
// stops. An object whose indexed elements alone are past the budget (a
// typed array, a String object of that length) is refused before its
// properties are listed.
bool jsb_for_each_property(JSContext* cx, JS::HandleValue v, JSConversionBudget& budget,
                           const std::function<bool(JS::HandleId id, JS::HandleValue value)>& visit);
