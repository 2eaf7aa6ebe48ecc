// The property-list reader of scripts (__JSPlistDelegator::parseText): the
// whole input is the document. Whatever the bytes, the result is either
// empty (refused) or exactly one JSON value in well-formed UTF-8 that a
// strict JSON parser reads to its end, with no line feed in any text; and
// the same document gives the same result again (nothing is kept between
// parses). Numbers beyond the double range are JSON too.
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/scripting/js-bindings/manual/JSPlistDelegator.h"

namespace lark {
namespace fuzz {
namespace {

void checkTexts(const rapidjson::Value& value) {
    if (value.IsString()) {
        const std::string text(value.GetString(), value.GetStringLength());
        fuzzCheck(text.find('\n') == std::string::npos, "ScriptPlist", "a text holds no line feed");
    } else if (value.IsArray()) {
        for (const auto& element : value.GetArray()) checkTexts(element);
    } else if (value.IsObject()) {
        for (const auto& member : value.GetObject()) {
            checkTexts(member.name);
            checkTexts(member.value);
        }
    }
}

}  // namespace

void fuzzScriptPlist(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string document = input.takeText(input.remaining());
    __JSPlistDelegator* delegate = __JSPlistDelegator::getInstance();
    const std::string json = delegate->parseText(document);
    fuzzCheck(delegate->parseText(document) == json, "ScriptPlist", "the same document gives the same JSON");
    if (json.empty()) return;
    fuzzCheck(json.find('\n') == std::string::npos, "ScriptPlist", "the JSON text has no line feed");
    // A number beyond the double range is JSON (scripts read it as
    // Infinity) that RapidJSON refuses: each such number is checked as 0.
    std::string checked = json;
    rapidjson::Document parsed;
    for (;;) {
        parsed.Parse<rapidjson::kParseValidateEncodingFlag>(checked.data(), checked.size());
        if (parsed.GetParseError() != rapidjson::kParseErrorNumberTooBig) break;
        const size_t start = parsed.GetErrorOffset();
        const size_t end = checked.find_first_not_of("+-.eE0123456789", start);
        fuzzCheck(end > start, "ScriptPlist", "a number too big is a number");
        checked.replace(start, end == std::string::npos ? std::string::npos : end - start, "0");
    }
    fuzzCheck(!parsed.HasParseError(), "ScriptPlist", "the JSON text is one well-formed value");
    checkTexts(parsed);
}

}  // namespace fuzz
}  // namespace lark
