/*
 * Turns script source into a ".jsc" image and such an image back into a script. One way compiles
 * to a stencil, encodes it and wraps the bytes; the other unwraps, aligns, decodes and
 * instantiates. Both take the build name from ScriptEngineLibrary, so an image written under one
 * name is refused under another.
 */
#include "lark/scripting/js-bindings/manual/JscFile.h"

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>

#include "lark/scripting/js-bindings/manual/JscEnvelope.h"
#include "lark/scripting/js-bindings/manual/ScriptEngineLibrary.h"

bool jsb_compile_to_jsc(JSContext* cx, const std::string& source, const std::string& filename,
                        std::vector<uint8_t>& image, std::string& reason) {
    JS::CompileOptions options(cx);
    options.setFileAndLine(filename.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
    // Borrowed means the text points into `source` without owning it; `source` outlives the
    // compilation, which ends before this function returns.
    if (!text.init(cx, source.data(), source.size(), JS::SourceOwnership::Borrowed)) {
        reason = "the source could not be read";
        return false;
    }
    RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, options, text);
    if (!stencil) {
        reason = "the source does not compile";
        return false;
    }
    JS::TranscodeBuffer buffer;
    if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) {
        reason = "the compiled script could not be encoded";
        return false;
    }
    // The wrapper copies the bytes, so the image does not depend on `buffer`. `image` is assigned
    // only here, after every step that can fail.
    image = jsb_wrap_jsc_payload(buffer.begin(), buffer.length(), ScriptEngineLibrary::buildId());
    return true;
}

JSScript* jsb_instantiate_jsc(JSContext* cx, const uint8_t* bytes, std::size_t size, std::string& reason) {
    const uint8_t* payload = nullptr;
    std::size_t payloadSize = 0;
    if (!jsb_unwrap_jsc_payload(bytes, size, ScriptEngineLibrary::buildId(), &payload, &payloadSize,
                                reason)) {
        return nullptr;
    }
    // The decoder wants its input aligned; a copy is aligned by the allocator.
    std::vector<uint8_t> aligned;
    // The payload follows a build name of varying length, so its address can have any alignment.
    // `aligned` is declared outside this block because `payload` may point into it until decoding
    // is done.
    if (!JS::IsTranscodingBytecodeAligned(payload)) {
        aligned.assign(payload, payload + payloadSize);
        payload = aligned.data();
    }
    JS::DecodeOptions options;
    JS::TranscodeRange range(payload, payloadSize);
    RefPtr<JS::Stencil> stencil;
    const JS::TranscodeResult decoded = JS::DecodeStencil(cx, options, range, getter_AddRefs(stencil));
    // The engine checks a build id of its own inside the payload, so an image that passed the
    // envelope can still be refused here.
    if (decoded != JS::TranscodeResult::Ok || !stencil) {
        reason = decoded == JS::TranscodeResult::Failure_BadBuildId
                     ? "compiled by another build of the JavaScript engine"
                     : "the compiled script could not be decoded";
        return nullptr;
    }
    JS::InstantiateOptions instantiate;
    JSScript* script = JS::InstantiateGlobalStencil(cx, instantiate, stencil);
    if (script == nullptr) {
        reason = "the compiled script could not be instantiated";
    }
    // The result is an unrooted pointer: the caller must root it before anything that can start a
    // collection.
    return script;
}
