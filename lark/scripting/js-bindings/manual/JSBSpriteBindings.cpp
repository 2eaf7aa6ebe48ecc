// The polygon methods of Sprite (`initWithPolygon`, `setPolygonInfo`,
// `textureLoaded`) and `getDescendants` of SpriteBatchNode.
#include <js/Array.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <string>

#include "lark/scene/PolygonInfo.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBSceneGraphBindings.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace {

// The polygon record of a `jsb.PolygonInfo` object: only an object of that
// class qualifies, never another class's native read as a polygon.
lark::PolygonInfo* polygonOf(JSObject* object) {
    ScriptingCore* host = ScriptingCore::getInstance();
    JSTypeClass* typeClass = host != nullptr ? host->findTypeClass("lark::PolygonInfo") : nullptr;
    if (typeClass == nullptr || JS::GetClass(object) != typeClass->jsclass) {
        return nullptr;
    }
    JSNativeProxy* proxy = jsb_find_proxy_by_script_object(object);
    return proxy != nullptr ? static_cast<lark::PolygonInfo*>(proxy->native) : nullptr;
}

// Checks the shared argument form of the two polygon methods and hands the
// sprite and polygon to `apply`.
template <class Apply>
bool withPolygon(JSContext* cx, const JS::CallArgs& args, const char* bindingName, Apply apply) {
    if (args.length() != 1) {
        return jsb_wrong_argument_count(cx, bindingName, args.length(), 1);
    }
    // Failures are logged under the binding's own name.
    auto* sprite = jsb_this_native<lark::Sprite>(args, nullptr);
    if (sprite == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "%s : Invalid Native Object",
                                   bindingName);
        return false;
    }
    if (!args[0].isObject()) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "%s : Error processing arguments",
                                   bindingName);
        return false;
    }
    lark::PolygonInfo* polygon = polygonOf(&args[0].toObject());
    if (polygon == nullptr) {
        jsb_report_binding_failure(cx, __FILE__, __LINE__, bindingName, "Invalid Native Object");
        return false;
    }
    return apply(sprite, *polygon);
}

bool js_lark_Sprite_initWithPolygon(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return withPolygon(cx, args, __func__, [&](lark::Sprite* sprite, const lark::PolygonInfo& polygon) {
        args.rval().setBoolean(sprite->initWithPolygon(polygon));
        return true;
    });
}

bool js_lark_Sprite_setPolygonInfo(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    return withPolygon(cx, args, __func__, [&](lark::Sprite* sprite, const lark::PolygonInfo& polygon) {
        sprite->setPolygonInfo(polygon);
        args.rval().setUndefined();
        return true;
    });
}

bool js_lark_Sprite_textureLoaded(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    auto* sprite = jsb_this_native<lark::Sprite>(args, nullptr);
    JSB_PRECONDITION2(sprite != nullptr, cx, false, "Invalid Native Object");
    args.rval().setBoolean(sprite->getTexture() != nullptr);
    return true;
}

// Each descendant comes back as an object of its own class: a batch node
// may hold sprites of several classes.
bool js_lark_SpriteBatchNode_getDescendants(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, __func__, argc, 0);
    }
    auto* batch = jsb_this_native<lark::SpriteBatchNode>(args, nullptr);
    JSB_PRECONDITION2(batch != nullptr, cx, false, "%s : Invalid Native Object", __func__);
    // Making a script object may collect garbage, and with it release
    // natives: work on a retaining copy of the list.
    const std::vector<lark::Sprite*>& live = batch->getDescendants();
    lark::Vector<lark::Sprite*> descendants(live.size());
    for (lark::Sprite* sprite : live) {
        descendants.pushBack(sprite);
    }
    JS::RootedObject array(cx, JS::NewArrayObject(cx, descendants.size()));
    if (array == nullptr) {
        return false;
    }
    JS::RootedValue element(cx);
    uint32_t index = 0;
    for (lark::Sprite* sprite : descendants) {
        jsb_set_ref_result(cx, sprite, "lark::Sprite", &element);
        if (!JS_SetElement(cx, array, index++, element)) {
            return false;
        }
    }
    args.rval().setObject(*array);
    return true;
}

}  // namespace

const JSFunctionSpec kJsbSpriteFunctions[] = {
    JS_FN("initWithPolygon", js_lark_Sprite_initWithPolygon, 1, kJsbEnumerable),
    JS_FN("setPolygonInfo", js_lark_Sprite_setPolygonInfo, 1, kJsbEnumerable),
    JS_FN("textureLoaded", js_lark_Sprite_textureLoaded, 0, kJsbEnumerable), JS_FS_END};

const JSFunctionSpec kJsbSpriteBatchNodeFunctions[] = {
    JS_FN("getDescendants", js_lark_SpriteBatchNode_getDescendants, 0, kJsbEnumerable), JS_FS_END};
