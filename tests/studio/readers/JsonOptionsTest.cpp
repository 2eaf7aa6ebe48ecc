// JSON options looked up by reader key: every getter gives what the JSON
// value helper gives for the key's text on the same object (first of
// duplicate names, null members, members of another type, names with NULs,
// numbers out of range, objects that are no objects, objects of hundreds of
// members); a JSON name is a key only at its own length; and options made
// for an object serve the readers of their thread while they live, nested
// ones hiding outer ones.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lark/studio/JsonDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/JsonOptions.h"

namespace larkstudio {
namespace test {
namespace {

rapidjson::Document parsedJson(const std::string& text) {
    rapidjson::Document document;
    EXPECT_TRUE(parseJsonDocument(document, text.data(), text.size(), "test")) << text;
    return document;
}

// What each getter gives for one key, as one text: by the key's name through
// the value helper, or by the key through the options.
std::string helperReads(const rapidjson::Value& object, const char* name) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* text = json->getString(object, name, "-");
    return std::to_string(json->hasKey(object, name)) + " " + std::to_string(json->getInt(object, name, -7)) +
           " " + std::to_string(json->getFloat(object, name, -7.5f)) + " " +
           std::to_string(json->getBool(object, name, true)) +
           std::to_string(json->getBool(object, name, false)) + " " + text + " " +
           std::to_string(reinterpret_cast<uintptr_t>(&json->getObject(object, name)));
}

std::string optionReads(const JsonOptions& options, ReaderKey key) {
    const char* text = options.getString(key, "-");
    return std::to_string(options.has(key)) + " " + std::to_string(options.getInt(key, -7)) + " " +
           std::to_string(options.getFloat(key, -7.5f)) + " " + std::to_string(options.getBool(key, true)) +
           std::to_string(options.getBool(key, false)) + " " + text + " " +
           std::to_string(reinterpret_cast<uintptr_t>(&options.getObject(key)));
}

std::string manyMembers(int count) {
    std::string text = "{";
    for (int i = 0; i < count; ++i) {
        text += (i > 0 ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    }
    return text + ",\"tag\": 5, \"backGroundImageData\": {\"path\": \"a.png\"}, \"tag\": 6}";
}

TEST(JsonOptionsTest, KeyedReadsGiveWhatTheValueHelperGives) {
    const std::vector<std::pair<const char*, ReaderKey>> keys = {
        {"tag", ReaderKey::Tag},
        {"x", ReaderKey::X},
        {"name", ReaderKey::Name},
        {"width", ReaderKey::Width},
        {"opacity", ReaderKey::Opacity},
        {"ZOrder", ReaderKey::ZOrder},
        {"visible", ReaderKey::Visible},
        {"layoutParameter", ReaderKey::LayoutParameter},
        {"backGroundImageData", ReaderKey::BackGroundImageData},
        {"backGroundScale9Enable", ReaderKey::BackGroundScale9Enable},
    };
    const std::string cases[] = {
        R"({})",
        R"([1, 2])",
        R"(null)",
        R"("tag")",
        R"({"tag": 1, "tag": 2, "name": "a", "name": "b", "x": null, "x": 3})",
        R"({"tag": "7", "tag": 3, "width": true, "opacity": [1], "name": 5, "visible": 0, "ZOrder": {"a": 1}})",
        R"({"tag": 1e40, "width": -1e300, "opacity": 4294967296, "x": -9223372036854775808, "ZOrder": 2.9})",
        R"({"tag\u0000x": 1, "Tag": 2, "tagx": 3, "ta": 4, " tag": 5, "x\u0000": 6, "": 7})",
        R"({"visible": true, "visible": false, "backGroundScale9Enable": false, "name": ""})",
        R"({"layoutParameter": {"type": 1}, "backGroundImageData": null, "backGroundImageData": {}})",
        manyMembers(300),
    };
    for (const std::string& text : cases) {
        const rapidjson::Document document = parsedJson(text);
        const JsonOptions options(document);
        EXPECT_EQ(&options.object(), &document);
        for (const auto& [name, key] : keys) {
            EXPECT_EQ(optionReads(options, key), helperReads(document, name)) << text << " " << name;
        }
        EXPECT_EQ(options.find(ReaderKey::Unknown), nullptr) << text;
    }
}

TEST(JsonOptionsTest, JsonNamesAreKeysAtTheirOwnLength) {
    EXPECT_EQ(readerKeyOf("tag", 3), ReaderKey::Tag);
    EXPECT_EQ(readerKeyOf("tagx", 3), ReaderKey::Tag);
    EXPECT_EQ(readerKeyOf("tag\0x", 5), ReaderKey::Unknown);
    EXPECT_EQ(readerKeyOf("tag", 2), ReaderKey::Unknown);
    EXPECT_EQ(readerKeyOf("backGroundImageData", 19), ReaderKey::BackGroundImageData);
    EXPECT_EQ(readerKeyOf("backGroundImageDatX", 19), ReaderKey::Unknown);
    EXPECT_EQ(readerKeyOf("", 0), ReaderKey::Unknown);
    EXPECT_EQ(readerKeyOf(nullptr, 0), ReaderKey::Unknown);
}

TEST(JsonOptionsTest, OptionsServeTheirThreadWhileTheyLive) {
    const rapidjson::Document outer = parsedJson(R"({"tag": 1})");
    const rapidjson::Document inner = parsedJson(R"({"tag": 2})");
    const auto served = [](const rapidjson::Value& object) {
        const JsonOptions* seen = nullptr;
        JsonOptions::read(object, [&](const JsonOptions& options) {
            seen = &options;
            EXPECT_EQ(&options.object(), &object);
        });
        return seen;
    };
    const auto tagOf = [](const rapidjson::Value& object) {
        int tag = 0;
        JsonOptions::read(object, [&](const JsonOptions& options) { tag = options.getInt(ReaderKey::Tag); });
        return tag;
    };
    EXPECT_EQ(tagOf(outer), 1);
    {
        const JsonOptions outerOptions(outer);
        EXPECT_EQ(served(outer), &outerOptions);
        {
            const JsonOptions innerOptions(inner);
            EXPECT_EQ(served(inner), &innerOptions);
            // Hidden: options are made for the call.
            EXPECT_NE(served(outer), &outerOptions);
            EXPECT_EQ(tagOf(outer), 1);
        }
        EXPECT_EQ(served(outer), &outerOptions);
        EXPECT_NE(served(inner), nullptr);
        const JsonOptions* elsewhere = &outerOptions;
        std::thread([&] { elsewhere = served(outer); }).join();
        EXPECT_NE(elsewhere, &outerOptions);
    }
    EXPECT_EQ(tagOf(inner), 2);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
