#include "lark/scripting/js-bindings/manual/ScriptStackFrames.h"

#include <js/CharacterEncoding.h>
#include <js/Exception.h>
#include <js/SavedFrameAPI.h>
#include <js/Stack.h>

#include <cstddef>
#include <string>

#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"

namespace {

// The UTF-8 of a frame's text (a function name, a file name), cut to the
// frame bound before it is encoded: a function named by a text of hundreds
// of megabytes costs a report a kilobyte, not another copy of it. Adds the
// whole text's UTF-8 size to `wholeBytes`.
std::string cutFrameText(JSContext* cx, JS::HandleString text, std::size_t* wholeBytes) {
    if (text == nullptr) {
        return {};
    }
    JSLinearString* linear = JS_EnsureLinearString(cx, text);
    if (linear == nullptr) {
        JS_ClearPendingException(cx);
        return {};
    }
    *wholeBytes += JS::GetDeflatedUTF8StringLength(linear);
    JS::RootedString cut(cx, text);
    // A character takes at least one byte: no more are ever kept.
    const std::size_t keep = ScriptErrorLog::kMaxFrameBytes + 1;
    if (JS_GetStringLength(text) > keep) {
        cut = JS_NewDependentString(cx, text, 0, keep);
    }
    JS::UniqueChars utf8 = cut != nullptr ? JS_EncodeStringToUTF8(cx, cut) : nullptr;
    if (utf8 == nullptr) {
        JS_ClearPendingException(cx);
        return {};
    }
    return utf8.get();
}

}  // namespace

// One "cause*function@file:line:column" per frame, as the engine's stack
// text reads (the engine's own self-hosted frames left out), made frame by
// frame so that each is cut before anything is encoded.
std::vector<std::string> jsb_script_stack_frames(JSContext* cx, JS::HandleObject stack) {
    std::vector<std::string> frames;
    constexpr JS::SavedFrameSelfHosted kGameFrames = JS::SavedFrameSelfHosted::Exclude;
    JS::RootedObject frame(cx, stack);
    JS::RootedString cause(cx);
    JS::RootedString name(cx);
    JS::RootedString source(cx);
    JS::RootedObject parent(cx);
    while (frame != nullptr) {
        uint32_t line = 0;
        uint32_t column = 0;
        if (JS::GetSavedFrameSource(cx, nullptr, frame, &source, kGameFrames) != JS::SavedFrameResult::Ok) {
            break;  // no game frame is left
        }
        JS::GetSavedFrameFunctionDisplayName(cx, nullptr, frame, &name, kGameFrames);
        JS::GetSavedFrameAsyncCause(cx, nullptr, frame, &cause, kGameFrames);
        JS::GetSavedFrameLine(cx, nullptr, frame, &line, kGameFrames);
        JS::GetSavedFrameColumn(cx, nullptr, frame, &column, kGameFrames);
        const std::string numbers = ":" + std::to_string(line) + ":" + std::to_string(column);
        std::size_t wholeBytes = numbers.size() + 1;
        std::string text;
        if (cause != nullptr) {
            text = cutFrameText(cx, cause, &wholeBytes) + "*";
            ++wholeBytes;
        }
        text += cutFrameText(cx, name, &wholeBytes) + "@" + cutFrameText(cx, source, &wholeBytes) + numbers;
        // Within the bound with its note, so that the log keeps it as it is.
        constexpr std::size_t kLimit = ScriptErrorLog::kMaxFrameBytes;
        const std::size_t note =
            std::string(" ... (cut:  bytes in all)").size() + std::to_string(wholeBytes).size();
        frames.push_back(
            jsb_bounded_report_text(text, wholeBytes <= kLimit ? kLimit : kLimit - note, wholeBytes));
        if (JS::GetSavedFrameParent(cx, nullptr, frame, &parent, kGameFrames) != JS::SavedFrameResult::Ok ||
            parent == nullptr) {
            if (JS::GetSavedFrameAsyncParent(cx, nullptr, frame, &parent, kGameFrames) !=
                JS::SavedFrameResult::Ok) {
                parent = nullptr;
            }
        }
        frame = parent;
    }
    JS_ClearPendingException(cx);
    return frames;
}

ScriptPlace jsb_stack_top_place(JSContext* cx, JS::HandleObject stack, unsigned* column) {
    ScriptPlace place;
    if (stack == nullptr) {
        return place;
    }
    constexpr JS::SavedFrameSelfHosted kGameFrames = JS::SavedFrameSelfHosted::Exclude;
    JS::RootedString source(cx);
    uint32_t line = 0;
    if (JS::GetSavedFrameSource(cx, nullptr, stack, &source, kGameFrames) != JS::SavedFrameResult::Ok ||
        source == nullptr ||
        JS::GetSavedFrameLine(cx, nullptr, stack, &line, kGameFrames) != JS::SavedFrameResult::Ok) {
        return place;
    }
    JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, source);
    if (utf8 == nullptr) {
        JS_ClearPendingException(cx);
        return place;
    }
    place.file = jsb_bounded_report_text(utf8.get(), ScriptErrorLog::kMaxFileBytes);
    place.line = line;
    uint32_t frameColumn = 0;
    if (column != nullptr &&
        JS::GetSavedFrameColumn(cx, nullptr, stack, &frameColumn, kGameFrames) == JS::SavedFrameResult::Ok) {
        *column = frameColumn;
    }
    return place;
}
