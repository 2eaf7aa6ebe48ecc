// The JSON value helper (larkstudio::JsonValueHelper) over any document
// parseJsonDocument accepts: the whole input is the text. Every value of
// the document is visited without recursion, and every getter is called on
// it with its own member names (the first 32) and a few others as keys, and with
// indexes below, at and past its size. Each getter gives a value of its
// type or the default: a text only for a string member, an element only
// below the size.
#include <rapidjson/document.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"

namespace lark {
namespace fuzz {
namespace {

using larkstudio::JsonValueHelper;

const char kDefaultText[] = "default";
constexpr size_t kMemberNamesAsKeys = 32;

void readKey(const rapidjson::Value& value, const char* key) {
    const JsonValueHelper* helper = JsonValueHelper::getInstance();
    const bool present = helper->hasKey(value, key);
    fuzzCheck(!present || value.IsObject(), "StudioJson", "only objects have keys");
    helper->getInt(value, key, -7);
    helper->getFloat(value, key, -7.0f);
    helper->getBool(value, key, true);
    const char* text = helper->getString(value, key, kDefaultText);
    fuzzCheck(text != nullptr, "StudioJson", "a text lookup gives a text or the default");
    if (text != kDefaultText) {
        fuzzCheck(present && helper->getObject(value, key).IsString(), "StudioJson",
                  "a text is a string member");
        touch(text, std::strlen(text) + 1);
    }
    const int count = helper->getArrayCount(value, key, -1);
    const rapidjson::Value& member = helper->getObject(value, key);
    fuzzCheck(present || member.IsNull(), "StudioJson", "an absent key gives a null value");
    fuzzCheck(count == -1 || (member.IsArray() && unsigned(count) == member.Size()), "StudioJson",
              "an array count is the member's size");
    const unsigned size = member.IsArray() ? member.Size() : 0;
    for (unsigned index : {0u, 1u, size, size + 1, UINT_MAX}) {
        const rapidjson::Value& element = helper->getObjectAt(value, key, index);
        fuzzCheck(index < size || element.IsNull(), "StudioJson", "no element past the end");
        helper->getFloatAt(value, key, index, 0.0f);
        const char* elementText = helper->getStringAt(value, key, index, nullptr);
        if (elementText != nullptr) touch(elementText, std::strlen(elementText) + 1);
    }
}

void readValue(const rapidjson::Value& value) {
    const JsonValueHelper* helper = JsonValueHelper::getInstance();
    helper->isNotNull(value);
    const unsigned size = value.IsArray() ? value.Size() : 0;
    for (int index : {-1, 0, 1, int(size), int(size) + 1, INT_MIN, INT_MAX}) {
        fuzzCheck(helper->hasIndex(value, index) == (value.IsArray() && index >= 0 && unsigned(index) < size),
                  "StudioJson", "an index is there only below the size");
    }
    for (unsigned index : {0u, size, size + 1}) {
        fuzzCheck(index < size || helper->getElement(value, index).IsNull(), "StudioJson",
                  "no element past the end");
    }
    for (const char* key : {"", "name", "children", "__type", static_cast<const char*>(nullptr)})
        readKey(value, key);
    // Each lookup scans the members: the first few names as keys keep a
    // wide object from taking quadratic time.
    if (value.IsObject()) {
        size_t keys = 0;
        for (const auto& member : value.GetObject()) {
            if (++keys > kMemberNamesAsKeys) break;
            readKey(value, member.name.GetString());
        }
    }
}

}  // namespace

void fuzzStudioJson(const uint8_t* data, size_t size) {
    rapidjson::Document document;
    if (!larkstudio::parseJsonDocument(document, reinterpret_cast<const char*>(data), size, "fuzz input")) {
        fuzzCheck(document.IsNull(), "StudioJson", "a refused text leaves a null document");
        return;
    }
    std::vector<const rapidjson::Value*> pending = {&document};
    while (!pending.empty()) {
        const rapidjson::Value* value = pending.back();
        pending.pop_back();
        readValue(*value);
        if (value->IsObject()) {
            for (const auto& member : value->GetObject()) pending.push_back(&member.value);
        } else if (value->IsArray()) {
            for (const auto& element : value->GetArray()) pending.push_back(&element);
        }
    }
}

}  // namespace fuzz
}  // namespace lark
