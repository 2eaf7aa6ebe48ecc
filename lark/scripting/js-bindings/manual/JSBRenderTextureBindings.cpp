#include "lark/scripting/js-bindings/manual/JSBRenderTextureBindings.h"

#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include <memory>
#include <string>

#include "lark/scene/RenderTexture.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSCallbackWrappers.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"

namespace {

constexpr const char* kRenderTextureType = "lark::RenderTexture";
constexpr const char* kBindingName = "js_lark_RenderTexture_saveToFile";

const JSFunctionSpec kRenderTextureMethods[] = {
    JS_FN("saveToFile", js_lark_RenderTexture_saveToFile, 4, kJsbEnumerable), JS_FS_END};

// The arguments of one save, as the form that took them left them.
struct SaveRequest {
    std::string name;
    bool hasFormat = false;
    int32_t format = 0;
    bool isRGBA = true;
    std::shared_ptr<JSFunctionWrapper> callback;
};

// The native callback: the script function with (render texture, path,
// whether the file was written).
lark::RenderTexture::SaveCallback nativeCallback(std::shared_ptr<JSFunctionWrapper> wrapper) {
    if (wrapper == nullptr) {
        return nullptr;
    }
    // The script may let the texture go while it runs inside the texture's
    // own save: like this callback's wrapper, it waits for the frame's drain.
    return [wrapper](lark::RenderTexture* texture, const std::string& path, bool written) {
        JSBHostRealm entered;
        if (!entered.ok()) {
            return;
        }
        JSContext* cx = entered.cx();
        JS::RootedValueArray<3> args(cx);
        args[0].setObjectOrNull(
            texture != nullptr
                ? jsb_get_or_create_script_object(cx, texture, jsb_type_class_of(texture, kRenderTextureType),
                                                  kRenderTextureType)
                : nullptr);
        args[1].set(std_string_to_jsval(cx, path));
        args[2].setBoolean(written);
        JS::RootedValue result(cx);
        wrapper->invoke(args, &result);
    };
}

// Whether the arguments fit one form: (name [, format] [, flag] [, callback]).
bool readForm(JSContext* cx, const JS::CallArgs& args, JS::HandleObject self, bool withFormat, bool withFlag,
              bool withCallback, SaveRequest* request) {
    unsigned next = 0;
    if (!jsval_to_std_string(cx, args[next++], &request->name)) {
        return false;
    }
    if (withFormat) {
        request->hasFormat = true;
        if (!jsval_to_int32(cx, args[next++], &request->format)) {
            return false;
        }
    }
    if (withFlag) {
        request->isRGBA = JS::ToBoolean(args[next++]);
    }
    return !withCallback || jsb_function_argument(cx, args[next], self, &request->callback);
}

// The forms of each argument count, first choice first.
bool readRequest(JSContext* cx, const JS::CallArgs& args, JS::HandleObject self, SaveRequest* request) {
    struct Form {
        unsigned count;
        bool format;
        bool flag;
        bool callback;
    };
    static constexpr Form kForms[] = {
        {1, false, false, false}, {2, true, false, false}, {2, false, true, false},
        {3, true, true, false},   {3, false, true, true},  {4, true, true, true},
    };
    for (const Form& form : kForms) {
        if (form.count != args.length()) {
            continue;
        }
        *request = SaveRequest();
        if (readForm(cx, args, self, form.format, form.flag, form.callback, request)) {
            return true;
        }
        // What script a conversion ran threw stands; a refusal lets the
        // next form start clean.
        if (jsb_conversion_script_threw(cx)) {
            return false;
        }
        JS_ClearPendingException(cx);
    }
    return false;
}

}  // namespace

bool js_lark_RenderTexture_saveToFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::RenderTexture, texture, cx, args, nullptr, kBindingName);
    JS::RootedObject self(cx, &args.thisv().toObject());
    SaveRequest request;
    if (!readRequest(cx, args, self, &request)) {
        return jsb_no_matching_overload(cx, kBindingName);
    }
    // Reading the arguments ran script, which may have let the texture die.
    texture = jsb_this_native<lark::RenderTexture>(args, nullptr);
    JSB_PRECONDITION2(texture != nullptr, cx, false, "%s : Invalid Native Object", kBindingName);
    const lark::RenderTexture::SaveCallback callback = nativeCallback(request.callback);
    const bool saved = request.hasFormat ? texture->saveToFile(
                                               request.name, static_cast<lark::Image::Format>(request.format),
                                               request.isRGBA, callback)
                                         : texture->saveToFile(request.name, request.isRGBA, callback);
    args.rval().setBoolean(saved);
    return true;
}

void jsb_install_render_texture_functions(JSContext* cx) {
    jsb_install_on_prototype(cx, kRenderTextureType, kRenderTextureMethods);
}
