#include "lark/scripting/js-bindings/manual/ScriptStackFrames.h"

#include <js/CharacterEncoding.h>
#include <js/Exception.h>
#include <js/Stack.h>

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
    const std::string all(utf8.get());
    std::size_t start = 0;
    while (start < all.size()) {
        std::size_t end = all.find('\n', start);
        if (end == std::string::npos) {
            end = all.size();
        }
        if (end > start) {
            frames.push_back(all.substr(start, end - start));
        }
        start = end + 1;
    }
    return frames;
}
