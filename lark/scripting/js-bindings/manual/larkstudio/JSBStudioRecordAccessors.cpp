// Accessor properties on the armature data records' prototypes: each reads
// or writes the native record bound to the object, with no storage on the
// script object. Structured setters (the movement dictionary, the contour
// list) collect and check every element before the record changes, so a
// refused element leaves the record as it was.
#include <js/Array.h>
#include <js/Conversions.h>

#include <string>
#include <utility>
#include <vector>

#include "lark/base/Map.h"
#include "lark/base/Vector.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversionWalks.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/larkstudio/JSBStudioParts.h"
#include "lark/studio/armature/ArmatureRecords.h"

namespace {

// Lets scripts use armature data records as plain objects by pairing native getters and setters
// with property names. Macros generate the number, flag and text accessors, while lists and the
// movement dictionary have accessors written out by hand. Accessors begin by finding the record
// behind `this`, and the number, list and dictionary setters convert the incoming value into a
// local and end in `storeInRecord`. Spec tables near the end join script names to these functions,
// and the install function at the bottom defines each table on the prototype registered for its
// type. That registration therefore has to happen first.
template <typename Record>
Record* recordThis(JSContext* cx, const JS::CallArgs& args, const char* accessorName) {
    auto* record = jsb_this_native<Record>(args, nullptr);
    if (record == nullptr) {
        // `accessorName` is the caller's `__func__`, so the macro-made accessors get distinct
        // messages without passing a name: setting `x` on an unbound object reports
        // "js_set_BaseData_x : Invalid native object."
        JS_ReportErrorUTF8(cx, "%s : Invalid native object.", accessorName);
    }
    return record;
}

// Declares `args` and `var`, the record bound to `this`, or fails the
// accessor with "<accessor> : Invalid native object.".
#define LARK_RECORD_THIS(Record, var)                               \
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);               \
    auto* var = recordThis<larkstudio::Record>(cx, args, __func__); \
    if (var == nullptr) return false

// The setters' last step: the conversions before it may have run script
// that let the record go, so the record is looked up again before the
// field takes the value.
template <typename Record, typename Field>
bool storeInRecord(JSContext* cx, const JS::CallArgs& args, const char* accessorName, Field Record::*field,
                   Field value) {
    // The record is found again from `this` rather than passed in by the caller, because a pointer
    // obtained before the conversion could be dangling by now. No script runs between this lookup
    // and the assignment.
    Record* record = recordThis<Record>(cx, args, accessorName);
    if (record == nullptr) return false;
    // `Field` is deduced from both the member pointer and the value, so the two types must match
    // exactly. A setter has to convert to the field's own type before calling, since a double
    // offered for a float field does not compile.
    record->*field = std::move(value);
    args.rval().setUndefined();
    return true;
}

// Generates one getter and setter pair per numeric field. The getter widens to double, which is
// exact for both float and 32-bit int. The setter looks the record up before converting, so an
// unbound `this` fails before the argument is touched, and a failed conversion returns before the
// store, leaving the field unchanged. `Type` must be the field's declared type, because it selects
// the conversion and has to agree with the member pointer.
#define LARK_RECORD_NUMBER(Record, field, Type)                                   \
    bool js_get_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        LARK_RECORD_THIS(Record, record);                                         \
        args.rval().setNumber(static_cast<double>(record->field));                \
        return true;                                                              \
    }                                                                             \
    bool js_set_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        LARK_RECORD_THIS(Record, record);                                         \
        double value = 0.0;                                                       \
        if (!jsb_to_number(cx, args.get(0), &value)) return false;                \
        return storeInRecord(cx, args, __func__, &larkstudio::Record::field,      \
                             storedRecordValue<Type>(value));                     \
    }

// Declared without a body on purpose of selection: only the specialisations below can be used, so
// a numeric field of another type needs its own specialisation before the macro can serve it.
template <typename Type>
Type storedRecordValue(double value);

// Narrowing rounds to the nearest float, so a script may read back a slightly different number:
// storing 0.1 gives 0.10000000149011612 on the next read. NaN passes through unchanged.
template <>
float storedRecordValue<float>(double value) {
    return static_cast<float>(value);
}

// Uses the script language's own integer conversion instead of a cast, because casting NaN or an
// out-of-range double to int is undefined in C++. Fractions are cut toward zero, NaN and the
// infinities become 0, and larger values wrap modulo 2^32: 3.9 stores 3, -1.5 stores -1 and
// 4294967297 stores 1.
template <>
int storedRecordValue<int>(double value) {
    return JS::ToInt32(value);
}

// These expansions must stay below the two specialisations, since a specialisation has to be
// declared before the first use that would instantiate it. A new numeric field needs a line here
// and an entry in its type's table further down.
LARK_RECORD_NUMBER(BaseData, x, float)
LARK_RECORD_NUMBER(BaseData, y, float)
LARK_RECORD_NUMBER(BaseData, skewX, float)
LARK_RECORD_NUMBER(BaseData, skewY, float)
LARK_RECORD_NUMBER(BaseData, scaleX, float)
LARK_RECORD_NUMBER(BaseData, scaleY, float)
LARK_RECORD_NUMBER(BaseData, tweenRotate, float)
LARK_RECORD_NUMBER(BaseData, zOrder, int)
LARK_RECORD_NUMBER(BaseData, a, int)
LARK_RECORD_NUMBER(BaseData, r, int)
LARK_RECORD_NUMBER(BaseData, g, int)
LARK_RECORD_NUMBER(BaseData, b, int)
LARK_RECORD_NUMBER(MovementData, duration, int)
LARK_RECORD_NUMBER(MovementData, durationTo, int)
LARK_RECORD_NUMBER(MovementData, durationTween, int)
LARK_RECORD_NUMBER(MovementData, tweenEasing, int)
LARK_RECORD_NUMBER(MovementData, scale, float)
LARK_RECORD_NUMBER(TextureData, width, float)
LARK_RECORD_NUMBER(TextureData, height, float)
LARK_RECORD_NUMBER(TextureData, pivotX, float)
LARK_RECORD_NUMBER(TextureData, pivotY, float)

#undef LARK_RECORD_NUMBER

// A flag takes the value's truth, whatever its type.
#define LARK_RECORD_FLAG(Record, field)                                           \
    bool js_get_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        LARK_RECORD_THIS(Record, record);                                         \
        args.rval().setBoolean(record->field);                                    \
        return true;                                                              \
    }                                                                             \
    bool js_set_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) { \
        LARK_RECORD_THIS(Record, record);                                         \
        record->field = JS::ToBoolean(args.get(0));                               \
        args.rval().setUndefined();                                               \
        return true;                                                              \
    }

LARK_RECORD_FLAG(BaseData, isUseColorInfo)
LARK_RECORD_FLAG(MovementData, loop)

#undef LARK_RECORD_FLAG

#define LARK_RECORD_TEXT(Record, field)                                                  \
    bool js_get_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) {        \
        LARK_RECORD_THIS(Record, record);                                                \
        args.rval().set(std_string_to_jsval(cx, record->field));                         \
        return !args.rval().isNullOrUndefined() || record->field.empty();                \
    }                                                                                    \
    bool js_set_##Record##_##field(JSContext* cx, unsigned argc, JS::Value* vp) {        \
        LARK_RECORD_THIS(Record, record);                                                \
        std::string text;                                                                \
        JSB_PRECONDITION2(jsval_to_std_string(cx, args.get(0), &text), cx, false,        \
                          "js_set_" #Record "_" #field " : Error processing arguments"); \
        record->field = text;                                                            \
        args.rval().setUndefined();                                                      \
        return true;                                                                     \
    }

LARK_RECORD_TEXT(AnimationData, name)
LARK_RECORD_TEXT(MovementData, name)
LARK_RECORD_TEXT(TextureData, name)

#undef LARK_RECORD_TEXT

bool js_get_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(ContourData, contour);
    // The script gets a fresh array, not a view of the record. Pushing to it or editing a point in
    // it does not reach the contour until the array is assigned back to the property.
    args.rval().setObjectOrNull(jsb_studio_points_to_array(cx, contour->vertexList));
    return true;
}

bool js_set_ContourData_vertexList(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(ContourData, contour);
    JS::RootedObject array(cx);
    uint32_t length = 0;
    // The length is taken once, before any element is read. If an element's getter grows the
    // array, the additions are not visited.
    JSB_PRECONDITION2(jsbg_array_length(cx, args.get(0), &array, &length), cx, false,
                      "js_set_ContourData_vertexList : Error processing arguments");
    std::vector<lark::Vec2> points;
    for (uint32_t i = 0; i < length; ++i) {
        JS::RootedValue element(cx);
        lark::Vec2 point;
        if (!JS_GetElement(cx, array, i, &element) || !jsval_to_vec2(cx, element, &point)) {
            // Elements that cannot be read are dropped.
            JS_ClearPendingException(cx);
            // Skipping closes the gap instead of leaving a placeholder, so later points move down.
            // When element 1 of three cannot be converted, the contour receives two points, taken
            // from elements 0 and 2. The pending exception has to be cleared first, or it would
            // surface from a setter that succeeded.
            continue;
        }
        points.push_back(point);
    }
    // The points replace the whole previous list and are not merged into it, so assigning an empty
    // array empties the contour.
    return storeInRecord(cx, args, __func__, &larkstudio::ContourData::vertexList, std::move(points));
}

bool js_get_AnimationData_movementNames(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(AnimationData, animation);
    JS::RootedValue names(cx, std_vector_string_to_jsval(cx, animation->movementNames));
    // Null means no array exists at all and fails the getter, whereas an array that merely came
    // out short continues below and is returned.
    if (names.isNull()) return false;
    // A name that could not be stored ends the list; the list built so far
    // is the result.
    JS_ClearPendingException(cx);
    args.rval().set(names);
    return true;
}

bool js_set_AnimationData_movementNames(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(AnimationData, animation);
    std::vector<std::string> names;
    JSB_PRECONDITION2(jsval_to_std_vector_string(cx, args.get(0), &names), cx, false,
                      "js_set_AnimationData_movementNames : Error processing arguments.");
    // The names are stored independently of `movementDataDic`: neither setter updates or checks
    // the other, so a script that adds a movement has to assign both properties to keep them in
    // step.
    return storeInRecord(cx, args, __func__, &larkstudio::AnimationData::movementNames, std::move(names));
}

bool js_get_AnimationData_movementDataDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(AnimationData, animation);
    // Built anew on each read, so adding or deleting a key on the result changes only that object.
    // The values are made from the record pointers themselves, not from copies of the records.
    JS::RootedObject dictionary(cx, JS_NewPlainObject(cx));
    if (dictionary == nullptr) return false;
    JS::RootedValue key(cx);
    JS::RootedId id(cx);
    JS::RootedValue movement(cx);
    for (const auto& entry : animation->movementDataDic) {
        // An entry with an empty key is left out before its record is looked at, so it cannot
        // trigger the null-record error below.
        if (entry.first.empty()) continue;
        // A null record fails the whole read instead of being skipped, so a script never receives
        // a dictionary that silently lacks a named movement for this reason.
        if (entry.second == nullptr) {
            JS_ReportErrorUTF8(cx, "%s : no movement record under a key", __func__);
            return false;
        }
        key = std_string_to_jsval(cx, entry.first);
        if (!key.isString() || !JS_ValueToId(cx, key, &id)) {
            // A key that is not text names no property.
            JS_ClearPendingException(cx);
            continue;
        }
        jsb_set_ref_result(cx, entry.second, "larkstudio::MovementData", &movement);
        // Defined, not assigned: a movement named "__proto__" is a property
        // like any other.
        if (!JS_DefinePropertyById(cx, dictionary, id, movement, JSPROP_ENUMERATE)) return false;
    }
    args.rval().setObject(*dictionary);
    return true;
}

bool js_set_AnimationData_movementDataDic(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(AnimationData, animation);
    JS::HandleValue value = args.get(0);
    // Assigning null or undefined succeeds but leaves the current dictionary in place. To clear
    // it, a script assigns an empty object, which collects nothing and stores that empty result.
    if (value.isNullOrUndefined()) {
        args.rval().setUndefined();
        return true;
    }
    JSB_PRECONDITION2(value.isObject(), cx, false,
                      "js_set_AnimationData_movementDataDic: the js value is not an object.");
    // Retained while collected: a getter further on cannot free a record
    // already taken.
    lark::Map<std::string, larkstudio::MovementData*> collected;
    // Holds the message for a walk that stops without an exception. The callback can only signal
    // failure by returning false, so it changes this text just before doing so when a more
    // specific reason is known.
    const char* refusal = "js_set_AnimationData_movementDataDic : Error processing arguments.";
    // One budget object serves both the property walk and the conversion of each name, so they are
    // charged together and not separately.
    JSConversionBudget budget;
    const bool walked =
        jsb_for_each_property(cx, value, budget, [&](JS::HandleId id, JS::HandleValue element) {
            // The engine keeps an index-like key such as "12" as an integer id, not a string id.
            // Such keys are passed over and the walk goes on, without the assignment being
            // refused.
            if (!id.isString()) return true;
            auto* movement =
                element.isObject() ? jsb_ref_argument<larkstudio::MovementData>(element) : nullptr;
            // Two refusals are told apart here: a value such as 5 keeps the general argument
            // message, while an object that is not bound to a movement record switches to the
            // invalid-object one. Either way the walk stops and `collected` is discarded.
            if (movement == nullptr) {
                if (element.isObject())
                    refusal = "js_set_AnimationData_movementDataDic : Invalid Native Object.";
                return false;
            }
            std::string name;
            if (!jsb_string_to_utf8(cx, id.toString(), budget, &name)) return false;
            collected.insert(name.c_str(), movement);
            return true;
        });
    // A getter that threw leaves its error; anything else is the argument's.
    JSB_PRECONDITION2(walked || JS_IsExceptionPending(cx), cx, false, "%s", refusal);
    // Reached with a failed walk only when an exception is already pending, so returning false
    // hands the script its own error in place of the general message.
    if (!walked) return false;
    return storeInRecord(cx, args, __func__, &larkstudio::AnimationData::movementDataDic,
                         std::move(collected));
}

bool js_get_TextureData_contourDataList(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(TextureData, texture);
    JS::RootedObject list(cx, JS::NewArrayObject(cx, 0));
    if (list == nullptr) return false;
    JS::RootedValue contour(cx);
    uint32_t index = 0;
    // The elements are made from the record pointers held by the texture, but the array around
    // them is new, so reordering or shortening it has no effect on the texture until it is
    // assigned back.
    for (larkstudio::ContourData* record : texture->contourDataList) {
        jsb_set_ref_result(cx, record, "larkstudio::ContourData", &contour);
        if (!JS_DefineElement(cx, list, index++, contour, JSPROP_ENUMERATE)) {
            JS_ClearPendingException(cx);
            // Stopping keeps the result a gapless prefix of the texture's list; the script sees a
            // shorter array and no error.
            break;
        }
    }
    args.rval().setObject(*list);
    return true;
}

bool js_set_TextureData_contourDataList(JSContext* cx, unsigned argc, JS::Value* vp) {
    LARK_RECORD_THIS(TextureData, texture);
    JS::RootedObject array(cx);
    uint32_t length = 0;
    JSB_PRECONDITION2(jsbg_array_length(cx, args.get(0), &array, &length), cx, false,
                      "js_set_TextureData_contourDataList : Error processing arguments");
    // The retaining container holds each contour already read while later elements are fetched,
    // since those reads can run getters that drop the last other reference.
    lark::Vector<larkstudio::ContourData*> collected;
    JS::RootedValue element(cx);
    for (uint32_t i = 0; i < length; ++i) {
        if (!JS_GetElement(cx, array, i, &element)) {
            // Elements that cannot be read are left out.
            JS_ClearPendingException(cx);
            continue;
        }
        // Only an element whose read throws is skipped. A hole reads as undefined without
        // throwing, so an array with a hole in the middle is refused here and the texture keeps
        // its old list.
        JSB_PRECONDITION2(element.isObject(), cx, false,
                          "js_set_TextureData_contourDataList : Error processing arguments");
        auto* contour = jsb_ref_argument<larkstudio::ContourData>(element);
        JSB_PRECONDITION2(contour != nullptr, cx, false, "Invalid Native Object");
        collected.pushBack(contour);
    }
    return storeInRecord(cx, args, __func__, &larkstudio::TextureData::contourDataList, std::move(collected));
}

// The property name and the field are separate parameters because they can differ: the contour
// table exposes `vertexList` to scripts as `vertextList`. Existing scripts depend on the string,
// not on the C++ name.
#define LARK_ACCESSOR(Record, name, field) \
    JS_PSGS(name, js_get_##Record##_##field, js_set_##Record##_##field, kJsbEnumerable)

// The closing `JS_PS_END` is what tells the engine where the table stops, so new entries go before
// it. The same holds for the tables below.
const JSPropertySpec kBaseDataAccessors[] = {LARK_ACCESSOR(BaseData, "x", x),
                                             LARK_ACCESSOR(BaseData, "y", y),
                                             LARK_ACCESSOR(BaseData, "zOrder", zOrder),
                                             LARK_ACCESSOR(BaseData, "skewX", skewX),
                                             LARK_ACCESSOR(BaseData, "skewY", skewY),
                                             LARK_ACCESSOR(BaseData, "scaleX", scaleX),
                                             LARK_ACCESSOR(BaseData, "scaleY", scaleY),
                                             LARK_ACCESSOR(BaseData, "tweenRotate", tweenRotate),
                                             LARK_ACCESSOR(BaseData, "isUseColorInfo", isUseColorInfo),
                                             LARK_ACCESSOR(BaseData, "a", a),
                                             LARK_ACCESSOR(BaseData, "r", r),
                                             LARK_ACCESSOR(BaseData, "g", g),
                                             LARK_ACCESSOR(BaseData, "b", b),
                                             JS_PS_END};

const JSPropertySpec kAnimationDataAccessors[] = {
    LARK_ACCESSOR(AnimationData, "name", name), LARK_ACCESSOR(AnimationData, "movementNames", movementNames),
    LARK_ACCESSOR(AnimationData, "movementDataDic", movementDataDic), JS_PS_END};

const JSPropertySpec kMovementDataAccessors[] = {LARK_ACCESSOR(MovementData, "name", name),
                                                 LARK_ACCESSOR(MovementData, "duration", duration),
                                                 LARK_ACCESSOR(MovementData, "scale", scale),
                                                 LARK_ACCESSOR(MovementData, "durationTo", durationTo),
                                                 LARK_ACCESSOR(MovementData, "durationTween", durationTween),
                                                 LARK_ACCESSOR(MovementData, "loop", loop),
                                                 LARK_ACCESSOR(MovementData, "tweenEasing", tweenEasing),
                                                 JS_PS_END};

const JSPropertySpec kContourDataAccessors[] = {LARK_ACCESSOR(ContourData, "vertextList", vertexList),
                                                JS_PS_END};

const JSPropertySpec kTextureDataAccessors[] = {
    LARK_ACCESSOR(TextureData, "name", name),
    LARK_ACCESSOR(TextureData, "width", width),
    LARK_ACCESSOR(TextureData, "height", height),
    LARK_ACCESSOR(TextureData, "pivotX", pivotX),
    LARK_ACCESSOR(TextureData, "pivotY", pivotY),
    LARK_ACCESSOR(TextureData, "contourDataList", contourDataList),
    JS_PS_END};

#undef LARK_ACCESSOR

// A type with no registered prototype is skipped quietly. A failure to define the properties is
// cleared, not passed on, so the remaining types are still installed and no stale exception
// reaches the caller.
void installRecordAccessors(JSContext* cx, const char* typeName, const JSPropertySpec* specs) {
    JS::RootedObject prototype(cx, jsb_registered_prototype(typeName));
    if (prototype != nullptr && !JS_DefineProperties(cx, prototype, specs)) {
        JS_ClearPendingException(cx);
    }
}

}  // namespace

void jsb_install_studio_record_accessors(JSContext* cx) {
    installRecordAccessors(cx, "larkstudio::BaseData", kBaseDataAccessors);
    installRecordAccessors(cx, "larkstudio::AnimationData", kAnimationDataAccessors);
    installRecordAccessors(cx, "larkstudio::MovementData", kMovementDataAccessors);
    installRecordAccessors(cx, "larkstudio::ContourData", kContourDataAccessors);
    installRecordAccessors(cx, "larkstudio::TextureData", kTextureDataAccessors);
}
