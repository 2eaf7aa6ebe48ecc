/*
 * Walks the parsed JSON and joins the words it finds, skipping any element of the wrong type
 * instead of giving up.
 */
#include "app/ios/voice/RecognitionResultParser.h"

#include <rapidjson/document.h>

namespace pelu {

std::optional<std::string> RecognitionResultParser::stringFromJson(const std::string* text) {
    if (text == nullptr) {
        return std::nullopt;
    }
    rapidjson::Document document;
    // The iterative parser keeps its state off the call stack, so deeply nested input cannot
    // overflow it.
    document.Parse<rapidjson::kParseIterativeFlag>(text->data(), text->size());
    std::string result;
    // Text cut off midway is a parse error, so it gives an empty string and not the words before
    // the cut.
    if (document.HasParseError() || !document.IsObject()) {
        return result;
    }
    const auto groups = document.FindMember("ws");
    if (groups == document.MemberEnd() || !groups->value.IsArray()) {
        return result;
    }
    for (const auto& group : groups->value.GetArray()) {
        if (!group.IsObject()) {
            continue;
        }
        const auto candidates = group.FindMember("cw");
        if (candidates == group.MemberEnd() || !candidates->value.IsArray()) {
            continue;
        }
        for (const auto& candidate : candidates->value.GetArray()) {
            if (!candidate.IsObject()) {
                continue;
            }
            const auto word = candidate.FindMember("w");
            if (word != candidate.MemberEnd() && word->value.IsString()) {
                // Passing the length keeps a word whole even if it contains an escaped zero
                // character.
                result.append(word->value.GetString(), word->value.GetStringLength());
            }
        }
    }
    return result;
}

}  // namespace pelu
