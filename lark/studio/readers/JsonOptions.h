// The members of a JSON options object, found by their reader keys once. A
// widget's chain of readers asks its options for some fifty keys; looking
// each up by its text costs more than the rest of the read, so the members'
// names are looked up once instead, into one slot per key.
//
// The getters give what the JSON value helper's keyed getters give for the
// key's text: the first member of that name (same length, same bytes), the
// default for an absent key, a null member or one of another type.
//
// Scoped and per thread: while one lives, it is the options that the readers
// of this thread find for its object (JsonOptions::read); one made while
// another lives hides the outer one until it goes. The object must outlive
// it unchanged.
#pragma once

#include <rapidjson/document.h>

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/ReaderKeys.h"

namespace larkstudio {

class JsonOptions {
public:
    // No members for a value other than an object.
    explicit JsonOptions(const rapidjson::Value& options);
    ~JsonOptions();
    JsonOptions(const JsonOptions&) = delete;
    JsonOptions& operator=(const JsonOptions&) = delete;

    // Calls read with this thread's current options if they are those of
    // `options`, or else with options made for the call.
    template <typename Read>
    static void read(const rapidjson::Value& options, Read&& read) {
        if (const JsonOptions* current = currentFor(options)) {
            read(*current);
            return;
        }
        const JsonOptions made(options);
        read(made);
    }

    const rapidjson::Value& object() const { return _object; }

    // The first member named by key, or null.
    const rapidjson::Value* find(ReaderKey key) const { return _members[static_cast<int>(key)]; }
    // A member whose value is null counts as present.
    bool has(ReaderKey key) const { return find(key) != nullptr; }

    int getInt(ReaderKey key, int defaultValue = 0) const { return jsonMemberInt(find(key), defaultValue); }
    float getFloat(ReaderKey key, float defaultValue = 0.0f) const {
        return jsonMemberFloat(find(key), defaultValue);
    }
    // True only for JSON true; false for any other non-null member.
    bool getBool(ReaderKey key, bool defaultValue = false) const {
        return jsonMemberBool(find(key), defaultValue);
    }
    const char* getString(ReaderKey key, const char* defaultValue = nullptr) const {
        return jsonMemberString(find(key), defaultValue);
    }
    // The member, or a null value.
    const rapidjson::Value& getObject(ReaderKey key) const {
        const rapidjson::Value* member = find(key);
        return member != nullptr ? *member : JsonValueHelper::nullValue();
    }

private:
    static const JsonOptions* currentFor(const rapidjson::Value& options);

    const rapidjson::Value& _object;
    JsonOptions* _outer;
    // Unknown's slot stays null.
    const rapidjson::Value* _members[kReaderKeyCount] = {};
};

}  // namespace larkstudio
