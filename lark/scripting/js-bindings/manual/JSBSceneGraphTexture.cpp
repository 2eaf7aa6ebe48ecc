// `setTexParameters` of Texture2D: the four GL values as separate
// arguments.
#include <js/PropertySpec.h>

#include "lark/renderer/Texture2D.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSBSceneGraphBindings.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

bool js_lark_Texture2D_setTexParameters(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    // The exact count also keeps args[0] to args[3] in range for the loop below.
    if (argc != 4) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 4);
    }
    // Tested before the conversions, so a call on a dead texture fails without converting its
    // arguments.
    JSB_PRECONDITION2(jsb_this_native<lark::Texture2D>(args, nullptr) != nullptr, cx, false,
                      "Invalid Native Object");
    uint32_t values[4] = {};
    bool ok = true;
    for (unsigned i = 0; i < 4; ++i) {
        // The &= does not short-circuit: the remaining arguments are still converted after one
        // fails, and the failure is reported once, after the loop.
        ok &= jsval_to_unsigned32(cx, args[i], &values[i]);
    }
    JSB_PRECONDITION2(ok, cx, false, "Error processing arguments");
    // A conversion may have run script code that let the texture go.
    auto* texture = jsb_this_native<lark::Texture2D>(args, nullptr);
    JSB_PRECONDITION2(texture != nullptr, cx, false, "Invalid Native Object");
    // Filled by position: the first script argument becomes the first field, so the field order of
    // TexParams is the script's argument order.
    const lark::Texture2D::TexParams params{values[0], values[1], values[2], values[3]};
    texture->setTexParameters(params);
    args.rval().setUndefined();
    return true;
}

}  // namespace

const JSFunctionSpec kJsbTexture2DFunctions[] = {
    JS_FN("setTexParameters", js_lark_Texture2D_setTexParameters, 4, kJsbEnumerable), JS_FS_END};
