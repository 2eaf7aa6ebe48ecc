/*
 * Loads an image by URL into a texture and reports the result to a script function. A cached
 * texture goes straight to finish(); otherwise the downloader's handlers lead there, through
 * onData() for received bytes. finish() queues a function on the scheduler, and that function
 * calls the script and gives back the reference start() took. The _loading flag says who owes that
 * reference: while set, finish() or cancel() may claim it, and whichever comes first clears the
 * flag.
 */
#include "lark/scripting/js-bindings/manual/extension/JSBRemoteImage.h"

#include <js/CallAndConstruct.h>

#include "lark/base/Scheduler.h"
#include "lark/network/Downloader.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBCallbackArguments.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBHostRealm.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/scripting/js-bindings/manual/extension/JSBExtensionParts.h"

__JSDownloaderDelegator::__JSDownloaderDelegator(JSContext* cx, JS::HandleValue thisValue,
                                                 const std::string& url, JS::HandleValue callback)
    : _url(url), _cx(cx), _callback(callback), _this(thisValue), _registeredAt(jsb_caller_place(cx)) {}

__JSDownloaderDelegator::~__JSDownloaderDelegator() {
    // The handlers capture a bare `this`, so they are cleared before the delegator goes.
    if (_downloader != nullptr) {
        _downloader->onDataTaskDone = nullptr;
        _downloader->onError = nullptr;
    }
    _downloader.reset();
}

void __JSDownloaderDelegator::start() {
    // Taken before either path, since both the cached and the downloaded result end in finish(),
    // which passes this reference on.
    retain();
    _loading = true;
    lark::TextureCache* cache = lark::Director::getInstance()->getTextureCache();
    if (lark::Texture2D* cached = cache != nullptr ? cache->getTextureForKey(_url) : nullptr) {
        finish(cached);
        return;
    }
    _downloader = std::make_shared<lark::network::Downloader>();
    _downloader->onDataTaskDone = [this](const lark::network::DownloadTask&,
                                         std::vector<unsigned char>& data) { onData(data); };
    // The error details are dropped; the script hears only false.
    _downloader->onError = [this](const lark::network::DownloadTask&, int, int, const std::string&) {
        finish(nullptr);
    };
    _downloader->createDownloadDataTask(_url, "");
}

void __JSDownloaderDelegator::onData(std::vector<unsigned char>& data) {
    lark::Texture2D* texture = nullptr;
    auto* image = new (std::nothrow) lark::Image();
    lark::TextureCache* cache = lark::Director::getInstance()->getTextureCache();
    // A missing image or cache, empty data or bytes that do not decode leave the texture null,
    // which finish() reports as a failure.
    if (image != nullptr && cache != nullptr && !data.empty() &&
        image->initWithImageData(data.data(), static_cast<ssize_t>(data.size()))) {
        texture = cache->addImage(image, _url);
    }
    if (image != nullptr) {
        // Gives back the reference from `new`, whether or not decoding worked.
        image->release();
    }
    finish(texture);
}

void __JSDownloaderDelegator::finish(lark::Texture2D* texture) {
    // A second result, or one arriving after cancel(), stops here, so the callback is queued once
    // at most.
    if (!_loading) {
        return;
    }
    // start()'s reference goes with the queued callback from here on.
    _loading = false;
    // Held until the callback ran: the cache may drop it meanwhile.
    if (texture != nullptr) {
        texture->retain();
    }
    // Queueing also lets a downloader handler return before the release below can destroy this
    // object and its downloader.
    lark::Director::getInstance()->getScheduler()->performFunctionInMainThread([this, texture] {
        // Tested when the queued function runs, because a reset may come after finish() queued it.
        // The references are given back either way.
        if (!_cancelled) {
            callScript(texture);
        }
        if (texture != nullptr) {
            texture->release();
        }
        // Last, because it may delete this object.
        release();
    });
}

void __JSDownloaderDelegator::cancel() {
    _cancelled = true;
    if (_downloader != nullptr) {
        // Its transfer stops and its thread ends now; what it posted is
        // never delivered.
        _downloader->onDataTaskDone = nullptr;
        _downloader->onError = nullptr;
        _downloader.reset();
    }
    // If finish() has already run, its queued function owns the reference and nothing is given
    // back here.
    if (_loading) {
        _loading = false;
        // start()'s reference, which no queued callback gives back; at the
        // pool's next drain, not inside this hook's own call.
        autorelease();
    }
}

void __JSDownloaderDelegator::callScript(lark::Texture2D* texture) {
    JSBHostRealm entered;
    // The stored function belongs to the context it was registered in, so another one ends the
    // call silently.
    if (!entered.ok() || entered.cx() != _cx) {
        return;
    }
    JSContext* cx = entered.cx();
    JS::RootedValue callback(cx, _callback.get());
    // A null callback is accepted by the loading call; the image is still loaded and cached, and
    // nobody is told.
    if (!jsb_is_function(callback)) {
        return;
    }
    JS::RootedValueArray<2> args(cx);
    // Success passes two arguments, (true, texture); failure passes one, so the script sees an
    // arguments length of 1.
    unsigned count = 1;
    args[0].setBoolean(texture != nullptr);
    if (texture != nullptr) {
        jsb_set_ref_result(cx, texture, "lark::Texture2D", args[1]);
        count = 2;
    }
    JS::RootedValue global(cx, JS::ObjectValue(*entered.global()));
    JS::RootedValue ignored(cx);
    ScriptingCore::getInstance()->callFunction(
        global, callback, JS::HandleValueArray::subarray(args, 0, count), &ignored, _registeredAt);
}

namespace {

bool js_load_remote_image(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 2) {
        JS_ReportErrorUTF8(cx, "%s : wrong number of arguments", __func__);
        return false;
    }
    std::string url;
    JSB_PRECONDITION2(jsval_to_std_string(cx, args[0], &url), cx, false, "%s : Error processing arguments",
                      __func__);
    if (!jsb_check_function_argument(cx, "jsb.loadRemoteImg", 2, args[1], JSBNullArgument::kAccepted)) {
        return false;
    }
    auto* delegator = new __JSDownloaderDelegator(cx, args.thisv(), url, args[1]);
    // Balances the reference from `new`. start() adds its own, which keeps the object alive past
    // the pool's drain until the result is delivered.
    delegator->autorelease();
    delegator->start();
    args.rval().setUndefined();
    return true;
}

const JSFunctionSpec kRemoteImageFunctions[] = {JS_FN("loadRemoteImg", js_load_remote_image, 2, kJsbReadOnly),
                                                JS_FS_END};

}  // namespace

void jsb_register_remote_image_binding(JSContext* cx, JS::HandleObject jsb) {
    jsb_install_functions(cx, jsb, kRemoteImageFunctions);
}
