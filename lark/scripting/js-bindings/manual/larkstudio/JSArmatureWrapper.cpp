/*
 * Turns native armature events and load progress into calls of a script function. Each event
 * method enters the host realm first, because the context for making script values comes from it,
 * and drops the event if that fails. It then fills a rooted argument array in the order the script
 * function receives it and passes it to `call`, which adds the this-object.
 */
#include "lark/scripting/js-bindings/manual/larkstudio/JSArmatureWrapper.h"

#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/Bone.h"

void JSArmatureWrapper::call(JSContext* cx, const JS::HandleValueArray& args) {
    JS::RootedValue thisValue(cx, callbackThis());
    // A this-object that is missing or a plain value is passed as null.
    if (!thisValue.isObject()) {
        thisValue.setNull();
    }
    // The callback's return value is dropped; native code does not wait for an answer.
    JS::RootedValue ignored(cx);
    callFunctionWith(thisValue, args, &ignored);
}

void JSArmatureWrapper::onMovementEvent(larkstudio::Armature* armature, larkstudio::MovementEventType type,
                                        const std::string& movementID) {
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    // The callback may replace (and release) this wrapper: it lives to the
    // end of the frame, as everything released while script runs.
    JS::RootedValueArray<3> args(cx);
    jsb_set_ref_result(cx, armature, "larkstudio::Armature", args[0]);
    // Scripts receive the event type as its integer value.
    args[1].setInt32(static_cast<int32_t>(type));
    args[2].set(std_string_to_jsval(cx, movementID));
    call(cx, args);
}

void JSArmatureWrapper::onFrameEvent(larkstudio::Bone* bone, const std::string& frameEventName,
                                     int originFrameIndex, int currentFrameIndex) {
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    JS::RootedValueArray<4> args(cx);
    jsb_set_ref_result(cx, bone, "larkstudio::Bone", args[0]);
    args[1].set(std_string_to_jsval(cx, frameEventName));
    args[2].setInt32(originFrameIndex);
    args[3].setInt32(currentFrameIndex);
    call(cx, args);
}

void JSArmatureWrapper::onAsyncLoadProgress(float progress) {
    JSBHostRealm entered;
    if (!entered.ok()) {
        return;
    }
    JSContext* cx = entered.cx();
    JS::RootedValueArray<1> args(cx);
    args[0].setDouble(progress);
    call(cx, args);
}
