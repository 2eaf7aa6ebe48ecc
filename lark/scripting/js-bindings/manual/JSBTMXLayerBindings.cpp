// `getTiles` and `getTileFlagsAt` of TMXLayer.
#include <js/PropertySpec.h>
#include <js/experimental/TypedData.h>

#include <cstring>

#include "lark/scene/TMXLayer.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBSceneGraphBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// The layer's tile identifiers, one per cell, row by row, flag bits kept.
bool js_lark_LKTMXLayer_getTiles(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    auto* layer = jsb_this_native<lark::TMXLayer>(args, nullptr);
    JSB_PRECONDITION2(layer != nullptr, cx, false, "Invalid Native Object");
    const lark::Size& size = layer->getLayerSize();
    const float cells = size.width * size.height;
    const std::size_t count = cells > 0.0f ? static_cast<std::size_t>(cells) : 0;
    JS::RootedObject array(cx, JS_NewUint32Array(cx, count));
    if (array == nullptr) {
        JS_ClearPendingException(cx);
        JS_ReportErrorUTF8(cx, "Can't allocate enough memory.");
        return false;
    }
    // A layer without tile data reads as empty cells (identifier 0).
    const uint32_t* tiles = layer->getTiles();
    if (tiles != nullptr && count > 0) {
        JS::AutoCheckCannotGC nogc;
        bool shared = false;
        uint32_t* data = JS_GetUint32ArrayData(array, &shared, nogc);
        std::memcpy(data, tiles, count * sizeof(uint32_t));
    }
    args.rval().setObject(*array);
    return true;
}

// The flip flags of the tile at a tile coordinate (0 when unflipped or
// outside the layer).
bool js_lark_LKTMXLayer_getTileFlagsAt(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 1) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 1);
    }
    JSB_PRECONDITION2(jsb_this_native<lark::TMXLayer>(args, nullptr) != nullptr, cx, false,
                      "Invalid Native Object");
    lark::Vec2 position;
    const bool ok = jsval_to_point(cx, args[0], &position);
    JSB_PRECONDITION2(ok, cx, false, "Error processing arguments");
    // The conversion may have run script code that killed the native.
    auto* layer = jsb_this_native<lark::TMXLayer>(args, nullptr);
    JSB_PRECONDITION2(layer != nullptr, cx, false, "Invalid Native Object");
    uint32_t flags = 0;
    layer->getTileGIDAt(position, &flags);
    args.rval().setNumber(flags);
    return true;
}

}  // namespace

const JSFunctionSpec kJsbTMXLayerFunctions[] = {
    JS_FN("getTileFlagsAt", js_lark_LKTMXLayer_getTileFlagsAt, 1, kJsbEnumerable),
    JS_FN("getTiles", js_lark_LKTMXLayer_getTiles, 0, kJsbEnumerable), JS_FS_END};
