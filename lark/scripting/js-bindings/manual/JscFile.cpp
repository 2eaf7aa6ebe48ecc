#include "lark/scripting/js-bindings/manual/JscFile.h"

#include <js/CompilationAndEvaluation.h>
#include <js/CompileOptions.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>

#include <cstring>

namespace {

constexpr uint8_t kMagic[8] = {'L', 'K', 'J', 'S', 'C', 0, 1, 0};
constexpr std::size_t kHeaderSize = 24;  // magic, payload size, payload hash

uint64_t fnv1a64(const uint8_t* bytes, std::size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

void putU64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint64_t getU64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

}  // namespace

bool jsb_compile_to_jsc(JSContext* cx, const std::string& source, const std::string& filename,
                        std::vector<uint8_t>& image, std::string& reason) {
    JS::CompileOptions options(cx);
    options.setFileAndLine(filename.c_str(), 1);
    JS::SourceText<mozilla::Utf8Unit> text;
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
    image.clear();
    image.insert(image.end(), kMagic, kMagic + sizeof kMagic);
    putU64(image, buffer.length());
    putU64(image, fnv1a64(buffer.begin(), buffer.length()));
    image.insert(image.end(), buffer.begin(), buffer.end());
    return true;
}

JSScript* jsb_instantiate_jsc(JSContext* cx, const uint8_t* bytes, std::size_t size, std::string& reason) {
    if (bytes == nullptr || size < kHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        reason = "not a compiled script file";
        return nullptr;
    }
    const uint64_t payloadSize = getU64(bytes + 8);
    if (payloadSize != size - kHeaderSize) {
        reason = "the file is truncated or has trailing bytes";
        return nullptr;
    }
    const uint8_t* payload = bytes + kHeaderSize;
    if (getU64(bytes + 16) != fnv1a64(payload, payloadSize)) {
        reason = "the file is damaged (checksum mismatch)";
        return nullptr;
    }
    // The decoder wants its input aligned; a copy is aligned by the allocator.
    std::vector<uint8_t> aligned;
    if (!JS::IsTranscodingBytecodeAligned(payload)) {
        aligned.assign(payload, payload + payloadSize);
        payload = aligned.data();
    }
    JS::DecodeOptions options;
    JS::TranscodeRange range(payload, payloadSize);
    RefPtr<JS::Stencil> stencil;
    const JS::TranscodeResult decoded = JS::DecodeStencil(cx, options, range, getter_AddRefs(stencil));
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
    return script;
}
