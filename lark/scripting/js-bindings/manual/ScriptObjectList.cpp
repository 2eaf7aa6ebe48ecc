#include "lark/scripting/js-bindings/manual/ScriptObjectList.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include <cstdint>

namespace {

// An array element as arrays keep them unasked: enumerable, writable,
// configurable (others would turn the array into a slow one).
constexpr unsigned kPlainElement = JSPROP_ENUMERATE;

}  // namespace

bool ScriptObjectList::append(JS::HandleObject object) {
    if (_length >= UINT32_MAX - 1) {
        return false;
    }
    if (_array == nullptr) {
        // Made where the first object comes from: a context has no realm
        // until its global exists, so not before.
        JSAutoRealm realm(_cx, object);
        _array = JS::NewArrayObject(_cx, 0);
        if (_array == nullptr) {
            JS_ClearPendingException(_cx);
            return false;
        }
    }
    // Used from wherever the engine calls the host, in a realm or none.
    JSAutoRealm realm(_cx, _array);
    JS::RootedValue value(_cx, JS::ObjectValue(*object));
    if (!JS_WrapValue(_cx, &value) ||
        !JS_DefineElement(_cx, _array, static_cast<uint32_t>(_length), value, kPlainElement)) {
        JS_ClearPendingException(_cx);
        return false;
    }
    ++_length;
    return true;
}

JSObject* ScriptObjectList::at(std::size_t index) const {
    if (_array == nullptr || index >= _length) {
        return nullptr;
    }
    JSAutoRealm realm(_cx, _array);
    JS::RootedValue value(_cx);
    // An own data element: nothing of the prototype is asked.
    if (!JS_GetElement(_cx, _array, static_cast<uint32_t>(index), &value)) {
        JS_ClearPendingException(_cx);
        return nullptr;
    }
    return value.isObject() ? &value.toObject() : nullptr;
}

void ScriptObjectList::letGo(std::size_t index) {
    if (_array == nullptr || index >= _length) {
        return;
    }
    JSAutoRealm realm(_cx, _array);
    if (!JS_DefineElement(_cx, _array, static_cast<uint32_t>(index), JS::UndefinedHandleValue,
                          kPlainElement)) {
        JS_ClearPendingException(_cx);
    }
}

void ScriptObjectList::keepFrom(std::size_t first, const std::function<bool(JS::HandleObject object)>& keep) {
    if (_array == nullptr) {
        return;
    }
    if (first >= _length) {
        clear();
        return;
    }
    JS::RootedObject old(_cx, _array);
    const std::size_t oldLength = _length;
    JSAutoRealm realm(_cx, old);
    JS::RootedObject kept(_cx, JS::NewArrayObject(_cx, 0));
    if (kept == nullptr) {
        // Out of memory: the list stays as it was.
        JS_ClearPendingException(_cx);
        return;
    }
    _array = kept;
    _length = 0;
    JS::RootedObject object(_cx);
    JS::RootedValue value(_cx);
    for (std::size_t i = first; i < oldLength; ++i) {
        if (!JS_GetElement(_cx, old, static_cast<uint32_t>(i), &value)) {
            JS_ClearPendingException(_cx);
            continue;
        }
        if (!value.isObject()) {
            continue;
        }
        object = &value.toObject();
        if (keep(object) && !append(object)) {
            break;
        }
    }
}

void ScriptObjectList::clear() {
    if (_array != nullptr && _length > 0) {
        // The array stays for the next objects; its elements go.
        JSAutoRealm realm(_cx, _array);
        if (!JS::SetArrayLength(_cx, _array, 0)) {
            JS_ClearPendingException(_cx);
            _array = nullptr;
        }
    }
    _length = 0;
}
