// Getters with defaults over parsed editor JSON (UI files, scene-component
// data, older editor actions, armature files): every editor reader looks
// values up through these, so that an absent key, a null member or a member
// of another type simply keeps the caller's default.
//
// Keyed getters read the first member whose name is the key (same length,
// same bytes) of an object value; any other value, a null key, an absent
// key or a null member gives the default. Typed getters take only members
// of their type: a number for getInt and getFloat (an integer from a
// fractional or out-of-range number is truncated and held within the int
// range, a float held within the float range), a string for getString, an
// array for getArrayCount. Element getters check the index against the
// array's size and give a null value (or the default) past it. Texts point
// into the document and live as long as it does.
//
// Stateless: usable wherever the document may be read. One instance, made
// on first use and never destroyed. Keyed getters on an object that this
// thread has indexed (JsonMemberIndex.h) look the key up in the index.
#pragma once

#include <rapidjson/document.h>

namespace larkstudio {

class JsonValueHelper {
public:
    static JsonValueHelper* getInstance();

    int getInt(const rapidjson::Value& value, const char* key, int defaultValue = 0) const;
    float getFloat(const rapidjson::Value& value, const char* key, float defaultValue = 0.0f) const;
    // True only for JSON true; false for any other non-null member.
    bool getBool(const rapidjson::Value& value, const char* key, bool defaultValue = false) const;
    const char* getString(const rapidjson::Value& value, const char* key,
                          const char* defaultValue = nullptr) const;
    int getArrayCount(const rapidjson::Value& value, const char* key, int defaultValue = 0) const;

    // The member, or a null value (on which every getter gives its default).
    const rapidjson::Value& getObject(const rapidjson::Value& value, const char* key) const;
    // Element `index` of the array member named key, or a null value.
    const rapidjson::Value& getObjectAt(const rapidjson::Value& value, const char* key, unsigned index) const;
    // Element `index` of an array value, or a null value.
    const rapidjson::Value& getElement(const rapidjson::Value& array, unsigned index) const;
    float getFloatAt(const rapidjson::Value& value, const char* key, unsigned index,
                     float defaultValue = 0.0f) const;
    const char* getStringAt(const rapidjson::Value& value, const char* key, unsigned index,
                            const char* defaultValue = nullptr) const;

    // A member whose value is null counts as present.
    bool hasKey(const rapidjson::Value& value, const char* key) const;
    bool hasIndex(const rapidjson::Value& value, int index) const;
    bool isNotNull(const rapidjson::Value& value) const { return !value.IsNull(); }

    // The value the lookups give for what is not there.
    static const rapidjson::Value& nullValue();

    JsonValueHelper(const JsonValueHelper&) = delete;
    JsonValueHelper& operator=(const JsonValueHelper&) = delete;

private:
    JsonValueHelper() = default;

    // The member named key, or null when value is not an object or has none.
    static const rapidjson::Value* findMember(const rapidjson::Value& value, const char* key);
};

// The float a JSON number converts to, held within the float range.
float jsonNumberToFloat(const rapidjson::Value& number);
// The int a JSON number converts to: truncated toward zero, held within the
// int range.
int jsonNumberToInt(const rapidjson::Value& number);

// What the keyed getters give for the member they found (null for none), for
// readers that find members their own way.
inline int jsonMemberInt(const rapidjson::Value* member, int defaultValue) {
    return member != nullptr && member->IsNumber() ? jsonNumberToInt(*member) : defaultValue;
}
inline float jsonMemberFloat(const rapidjson::Value* member, float defaultValue) {
    return member != nullptr && member->IsNumber() ? jsonNumberToFloat(*member) : defaultValue;
}
inline bool jsonMemberBool(const rapidjson::Value* member, bool defaultValue) {
    return member != nullptr && !member->IsNull() ? member->IsTrue() : defaultValue;
}
inline const char* jsonMemberString(const rapidjson::Value* member, const char* defaultValue) {
    return member != nullptr && member->IsString() ? member->GetString() : defaultValue;
}

}  // namespace larkstudio
