#include "lark/scripting/js-bindings/manual/ScriptStackFrames.h"

#include <js/CharacterEncoding.h>
#include <js/Exception.h>
#include <js/SavedFrameAPI.h>
#include <js/Stack.h>

#include <string_view>

#include "lark/scripting/js-bindings/manual/ScriptErrorLog.h"

std::vector<std::string> jsb_script_stack_frames(JSContext* cx, JS::HandleObject stack) {
    std::vector<std::string> frames;
    if (stack == nullptr) {
        return frames;
    }
    JS::RootedString text(cx);
    if (!JS::BuildStackString(cx, nullptr, stack, &text) || text == nullptr) {
        JS_ClearPendingException(cx);
        return frames;
    }
    JS::UniqueChars utf8 = JS_EncodeStringToUTF8(cx, text);
    if (utf8 == nullptr) {
        JS_ClearPendingException(cx);
        return frames;
    }
    // A frame is cut to its bound as it is taken: a function named by a
    // huge text is never copied whole.
    const std::string_view all(utf8.get());
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string_view::npos) {
            end = all.size();
        }
        if (end > start) {
            frames.push_back(
                jsb_bounded_report_text(all.substr(start, end - start), ScriptErrorLog::kMaxFrameBytes));
        }
        start = end + 1;
    }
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
