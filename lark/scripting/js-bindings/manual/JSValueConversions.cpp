// The engine's variant (lark::Value) and its list and maps as script values.
#include <js/Array.h>
#include <js/CallAndConstruct.h>
#include <js/Class.h>
#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/experimental/TypedData.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <iterator>
#include <string>

#include "lark/base/PrintableName.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/JSNestedValueWalk.h"

namespace {

bool isArray(JSContext* cx, JS::HandleValue v) {
    bool array = false;
    return v.isObject() && JS::IsArrayObject(cx, v, &array) && array;
}

// What became of one element or map value.
enum class Element {
    kConverted,
    // Undefined, null or a kind without a variant: left out of the copy.
    kSkipped,
    // Refused by the walk, or script it ran (a getter, a proxy's trap)
    // threw or was stopped: the whole conversion fails.
    kFailed,
};

Element elementToValue(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, lark::Value* out);

// Converts one element or map value and hands it to `store` when it was
// converted; false when it failed, or `store` did (a name refused).
template <typename Store>
bool convertElement(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, Store store) {
    lark::Value converted;
    const Element element = elementToValue(cx, walk, v, &converted);
    if (element == Element::kConverted) {
        return store(std::move(converted));
    }
    return element != Element::kFailed;
}

// The same for a value inside a list or an object, `where` naming its place
// there: the first value a save cannot hold is told with the places that
// lead to it, outermost first.
template <typename Where, typename Store>
bool convertInside(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, Where where, Store store) {
    const bool clean = walk.forSaving() && walk.unsaveable().empty();
    const bool converted = convertElement(cx, walk, v, store);
    if (clean && !walk.unsaveable().empty()) {
        walk.placeUnsaveable(where());
    }
    return converted;
}

// A property's name as a map key: index-like names ("1", "10") are keys
// like any other, the stars of each level as much as a "best" score.
bool keyOf(JSContext* cx, JSNestedValueWalk& walk, JS::HandleId id, std::string* name) {
    if (id.isInt()) {
        *name = std::to_string(id.toInt());
        return true;
    }
    // Whole: a NUL in a key is the key's, as in the file it came from.
    return jsb_string_to_utf8(cx, id.toString(), walk.budget(), name);
}

// Why a save cannot hold the value, or "" when it can (nothing is noted
// for lists and plain objects, whose contents are judged one by one).
std::string unsaveableKind(JSContext* cx, JS::HandleValue v) {
    if (v.isUndefined()) {
        return "undefined";
    }
    if (v.isNull()) {
        return "null";
    }
    if (v.isSymbol() || v.isBigInt()) {
        return v.isSymbol() ? "a symbol" : "a BigInt";
    }
    if (!v.isObject()) {
        return "";
    }
    JS::RootedObject object(cx, &v.toObject());
    if (JS::IsCallable(object)) {
        return "a function";
    }
    if (JS_IsArrayBufferViewObject(object)) {
        return "a typed array (save its bytes with writeDataToFile)";
    }
    js::ESClass kind = js::ESClass::Other;
    if (!JS::GetBuiltinClass(cx, object, &kind)) {
        JS_ClearPendingException(cx);
        return "";
    }
    switch (kind) {
        case js::ESClass::Date:
            return "a Date (save its getTime() number)";
        case js::ESClass::RegExp:
        case js::ESClass::Map:
        case js::ESClass::Set:
        case js::ESClass::ArrayBuffer:
        case js::ESClass::SharedArrayBuffer:
        case js::ESClass::Promise:
        case js::ESClass::Error:
        case js::ESClass::String:
        case js::ESClass::Number:
        case js::ESClass::Boolean:
        case js::ESClass::BigInt:
            return std::string("a ") + JS::GetClass(object)->name + " object";
        default:
            return "";
    }
}

// The elements of an array; false when it is none, or when the walk failed
// somewhere inside it.
bool listToValues(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, lark::ValueVector* out) {
    if (!v.isObject()) {
        return false;
    }
    JSNestedValueWalk::Inside inside(walk, &v.toObject());
    if (!inside) {
        return false;
    }
    uint32_t index = 0;
    return jsb_for_each_element(cx, v, walk.budget(), [&](JS::HandleValue element) {
        const uint32_t at = index++;
        return convertInside(
            cx, walk, element, [&] { return "element " + std::to_string(at); },
            [&](lark::Value&& value) {
                out->push_back(std::move(value));
                return true;
            });
    });
}

// Walks the enumerable properties; `store` gets each convertible value and
// answers false to fail the walk.
template <typename Store>
bool walkProperties(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, Store store) {
    if (v.isNullOrUndefined()) {
        return true;
    }
    if (!v.isObject()) {
        return false;
    }
    JSNestedValueWalk::Inside inside(walk, &v.toObject());
    if (!inside) {
        return false;
    }
    return jsb_for_each_property(cx, v, walk.budget(), [&](JS::HandleId id, JS::HandleValue value) {
        return convertInside(
            cx, walk, value,
            [&] {
                std::string name;
                if (!keyOf(cx, walk, id, &name)) {
                    JS_ClearPendingException(cx);
                }
                return "key \"" + lark::printableName(name) + "\"";
            },
            [&](lark::Value&& converted) { return store(id, std::move(converted)); });
    });
}

bool propertiesToMap(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, lark::ValueMap* out) {
    return walkProperties(cx, walk, v, [&](JS::HandleId id, lark::Value&& value) {
        if (!id.isInt() && !id.isString()) {
            return true;
        }
        std::string name;
        if (!keyOf(cx, walk, id, &name)) {
            return false;
        }
        if (walk.forSaving() && id.isString()) {
            bool lone = false;
            if (!jsb_string_has_lone_surrogate(cx, id.toString(), &lone)) {
                return false;
            }
            if (lone) {
                walk.noteUnsaveable("a key holding a lone surrogate half, which UTF-8 cannot hold");
                return true;
            }
        }
        out->emplace(std::move(name), std::move(value));
        return true;
    });
}

Element elementToValue(JSContext* cx, JSNestedValueWalk& walk, JS::HandleValue v, lark::Value* out) {
    if (walk.forSaving()) {
        std::string kind = unsaveableKind(cx, v);
        if (!kind.empty()) {
            walk.noteUnsaveable(std::move(kind));
            return Element::kSkipped;
        }
        if (v.isString()) {
            bool lone = false;
            if (!jsb_string_has_lone_surrogate(cx, v.toString(), &lone)) {
                return Element::kFailed;
            }
            if (lone) {
                walk.noteUnsaveable("a text holding a lone surrogate half, which UTF-8 cannot hold");
                return Element::kSkipped;
            }
        }
    }
    if (v.isString()) {
        // Whole, NULs included: a text cut short would be saved cut short.
        std::string text;
        if (!jsb_string_to_utf8(cx, v.toString(), walk.budget(), &text)) {
            return Element::kFailed;
        }
        *out = lark::Value(std::move(text));
        return Element::kConverted;
    }
    if (v.isNumber()) {
        *out = lark::Value(v.toNumber());
        return Element::kConverted;
    }
    if (v.isBoolean()) {
        *out = lark::Value(v.toBoolean());
        return Element::kConverted;
    }
    if (isArray(cx, v)) {
        lark::ValueVector list;
        if (!listToValues(cx, walk, v, &list)) {
            return Element::kFailed;
        }
        *out = lark::Value(std::move(list));
        return Element::kConverted;
    }
    if (v.isObject()) {
        lark::ValueMap map;
        if (!propertiesToMap(cx, walk, v, &map)) {
            return Element::kFailed;
        }
        *out = lark::Value(std::move(map));
        return Element::kConverted;
    }
    return Element::kSkipped;
}

JS::Value elementToJsval(JSContext* cx, const lark::Value& v) {
    switch (v.getType()) {
        case lark::Value::Type::NONE:
        case lark::Value::Type::BYTE:
        case lark::Value::Type::UNSIGNED:
            return JS::UndefinedValue();
        default:
            return value_to_jsval(cx, v);
    }
}

}  // namespace

// Each conversion below is one walk: what it converts is handed over only
// when the walk did not fail anywhere, so a refused value, or one whose
// reading ran script that threw or was stopped, leaves the output as it
// was.

bool jsval_to_value(JSContext* cx, JS::HandleValue v, lark::Value* ret) {
    JSNestedValueWalk walk(cx);
    return convertElement(cx, walk, v, [&](lark::Value&& value) {
        *ret = std::move(value);
        return true;
    });
}

bool jsval_to_value_vector(JSContext* cx, JS::HandleValue v, lark::ValueVector* ret) {
    JSNestedValueWalk walk(cx);
    lark::ValueVector list;
    if (!listToValues(cx, walk, v, &list)) {
        return false;
    }
    ret->insert(ret->end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return true;
}

bool jsval_to_value_map(JSContext* cx, JS::HandleValue v, lark::ValueMap* ret) {
    JSNestedValueWalk walk(cx);
    lark::ValueMap map;
    if (!propertiesToMap(cx, walk, v, &map)) {
        return false;
    }
    ret->merge(map);
    return true;
}

bool jsval_to_saved_value_map(JSContext* cx, JS::HandleValue v, lark::ValueMap* ret,
                              std::string* unsaveable) {
    JSNestedValueWalk walk(cx);
    walk.setForSaving();
    lark::ValueMap map;
    // A save of nothing (undefined, null) is no map to save.
    if (v.isNullOrUndefined()) {
        *unsaveable = std::string("the map is ") + (v.isNull() ? "null" : "undefined");
        return true;
    }
    if (!propertiesToMap(cx, walk, v, &map)) {
        return false;
    }
    if (walk.unsaveable().empty()) {
        std::string kind = isArray(cx, v) ? "a list, not a map (save it with writeValueVectorToFile)" : "";
        if (kind.empty()) {
            kind = unsaveableKind(cx, v);
        }
        walk.noteUnsaveable(std::move(kind));
    }
    *unsaveable = walk.unsaveable();
    if (unsaveable->empty()) {
        *ret = std::move(map);
    }
    return true;
}

bool jsval_to_saved_value_vector(JSContext* cx, JS::HandleValue v, lark::ValueVector* ret,
                                 std::string* unsaveable) {
    JSNestedValueWalk walk(cx);
    walk.setForSaving();
    lark::ValueVector list;
    if (!listToValues(cx, walk, v, &list)) {
        return false;
    }
    *unsaveable = walk.unsaveable();
    if (unsaveable->empty()) {
        *ret = std::move(list);
    }
    return true;
}

bool jsval_to_value_map_int_key(JSContext* cx, JS::HandleValue v, lark::ValueMapIntKey* ret) {
    JSNestedValueWalk walk(cx);
    lark::ValueMapIntKey map;
    const bool walked = walkProperties(cx, walk, v, [&](JS::HandleId id, lark::Value&& value) {
        if (id.isInt()) {
            map.emplace(id.toInt(), std::move(value));
            return true;
        }
        if (!id.isString()) {
            return true;
        }
        // Names written as decimal integers, as value_map_int_key_to_jsval writes them.
        // Whole: a NUL in a key is the key's, as in the file it came from.
        std::string name;
        if (!jsb_string_to_utf8(cx, id.toString(), walk.budget(), &name)) {
            return false;
        }
        char* end = nullptr;
        errno = 0;
        const long key = std::strtol(name.c_str(), &end, 10);
        if (!name.empty() && *end == '\0' && errno == 0 && key >= INT32_MIN && key <= INT32_MAX) {
            map.emplace(static_cast<int32_t>(key), std::move(value));
        }
        return true;
    });
    if (!walked) {
        return false;
    }
    ret->merge(map);
    return true;
}

bool jsvals_to_value_vector(JSContext* cx, const JS::HandleValueArray& args, lark::ValueVector* ret) {
    JSNestedValueWalk walk(cx);
    lark::ValueVector list;
    for (std::size_t i = 0; i < args.length(); ++i) {
        if (!convertElement(cx, walk, args[i], [&](lark::Value&& value) {
                list.push_back(std::move(value));
                return true;
            })) {
            return false;
        }
    }
    ret->insert(ret->end(), std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()));
    return true;
}

JS::Value value_to_jsval(JSContext* cx, const lark::Value& v) {
    switch (v.getType()) {
        case lark::Value::Type::INTEGER:
            return JS::Int32Value(v.asInt());
        case lark::Value::Type::FLOAT:
        case lark::Value::Type::DOUBLE:
            return JS::NumberValue(v.asDouble());
        case lark::Value::Type::BOOLEAN:
            return JS::BooleanValue(v.asBool());
        case lark::Value::Type::STRING:
            return std_string_to_jsval(cx, v.asString());
        case lark::Value::Type::VECTOR:
            return value_vector_to_jsval(cx, v.asValueVector());
        case lark::Value::Type::MAP:
            return value_map_to_jsval(cx, v.asValueMap());
        case lark::Value::Type::INT_KEY_MAP:
            return value_map_int_key_to_jsval(cx, v.asIntKeyMap());
        default:
            return JS::NullValue();
    }
}

JS::Value value_vector_to_jsval(JSContext* cx, const lark::ValueVector& v) {
    JS::RootedObject array(cx, JS::NewArrayObject(cx, v.size()));
    if (array == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (std::size_t i = 0; i < v.size(); ++i) {
        element = elementToJsval(cx, v[i]);
        if (!JS_SetElement(cx, array, static_cast<uint32_t>(i), element)) {
            break;
        }
    }
    return JS::ObjectValue(*array);
}

// A map reaches script as a plain object whose own properties are exactly
// its keys. Each is defined, not assigned: a key "__proto__" is then a
// property like the others instead of the object's prototype, and a key
// "length" or "toString" no more than a name. Keys are the file's or the
// game's text: UTF-8, NULs and all, the empty key included.
JS::Value value_map_to_jsval(JSContext* cx, const lark::ValueMap& v) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (const auto& entry : v) {
        element = elementToJsval(cx, entry.second);
        if (!jsb_define_utf8_property(cx, object, entry.first, element, JSPROP_ENUMERATE)) {
            JS_ClearPendingException(cx);
        }
    }
    return JS::ObjectValue(*object);
}

JS::Value value_map_int_key_to_jsval(JSContext* cx, const lark::ValueMapIntKey& v) {
    JS::RootedObject object(cx, JS_NewPlainObject(cx));
    if (object == nullptr) {
        return JS::NullValue();
    }
    JS::RootedValue element(cx);
    for (const auto& entry : v) {
        const std::string name = std::to_string(entry.first);
        element = elementToJsval(cx, entry.second);
        if (!jsb_define_utf8_property(cx, object, name, element, JSPROP_ENUMERATE)) {
            JS_ClearPendingException(cx);
        }
    }
    return JS::ObjectValue(*object);
}
