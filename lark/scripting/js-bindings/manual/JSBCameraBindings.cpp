// `unproject` and `isVisibleInFrustum` of Camera.
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include "lark/base/math/AABB.h"
#include "lark/scene/Camera.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBSceneGraphBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// The live camera of `this` (checked again after conversions, which may
// run script code), or null.
lark::Camera* thisCamera(const JS::CallArgs& args) {
    return jsb_this_native<lark::Camera>(args, nullptr);
}

// (point) with the window size as viewport, or (viewport size, point).
bool js_lark_Camera_unproject(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // Only a call without arguments is refused here. One argument takes the window-size form;
    // anything longer takes the two-argument form, which reads the first two and ignores the rest.
    if (argc == 0) {
        return jsb_wrong_argument_count(cx, __func__, argc, 1);
    }
    JSB_PRECONDITION2(thisCamera(args) != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    lark::Size viewport;
    lark::Vec3 source;
    bool ok = true;
    if (argc == 1) {
        ok &= jsval_to_vec3(cx, args[0], &source);
    } else {
        ok &= jsval_to_size(cx, args[0], &viewport);
        ok &= jsval_to_vec3(cx, args[1], &source);
    }
    JSB_PRECONDITION2(ok, cx, false, "%s : Error processing arguments", __func__);
    // Looked up afresh instead of kept from the first check: a getter on the point may have
    // destroyed the camera, and the earlier pointer would then dangle.
    lark::Camera* camera = thisCamera(args);
    JSB_PRECONDITION2(camera != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    lark::Vec3 result;
    if (argc == 1) {
        result = camera->unproject(source);
    } else {
        camera->unproject(viewport, &source, &result);
    }
    args.rval().set(vec3_to_jsval(cx, result));
    return true;
}

// {min, max}: an axis-aligned box.
bool js_lark_Camera_isVisibleInFrustum(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, __func__, argc, 1);
    }
    JSB_PRECONDITION2(thisCamera(args) != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    // A non-object skips the block below and ends in the same argument error as a corner that does
    // not convert.
    bool ok = args[0].isObject();
    lark::Vec3 min;
    lark::Vec3 max;
    if (ok) {
        // Rooted because reading `min` and `max` can run getters and collect garbage, which may
        // move the box object between the two reads.
        JS::RootedObject box(cx, &args[0].toObject());
        JS::RootedValue corner(cx);
        // A missing corner is not an error for JS_GetProperty: it reads as undefined, and the
        // outcome is then up to the conversion.
        ok &= JS_GetProperty(cx, box, "min", &corner) && jsval_to_vec3(cx, corner, &min);
        ok &= JS_GetProperty(cx, box, "max", &corner) && jsval_to_vec3(cx, corner, &max);
    }
    JSB_PRECONDITION2(ok, cx, false, "%s : Error processing arguments", __func__);
    lark::Camera* camera = thisCamera(args);
    JSB_PRECONDITION2(camera != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    const lark::AABB box(min, max);
    args.rval().setBoolean(camera->isVisibleInFrustum(&box));
    return true;
}

}  // namespace

// The 1 is just the `length` scripts see on the function. The engine does not enforce it, so each
// function checks its own argument count, and `unproject` can take two.
const JSFunctionSpec kJsbCameraFunctions[] = {
    JS_FN("unproject", js_lark_Camera_unproject, 1, kJsbEnumerable),
    JS_FN("isVisibleInFrustum", js_lark_Camera_isVisibleInFrustum, 1, kJsbEnumerable), JS_FS_END};
