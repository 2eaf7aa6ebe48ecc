/*
 * Turns lookups in parsed JSON into values or defaults. The keyed getters go through findMember,
 * which gives a pointer to the member or null, and the scalar ones hand that pointer to the inline
 * jsonMember functions, which test its type. The object and element getters give one shared null
 * value for whatever is not there, so calls can be chained without a check after each step.
 */
#include "lark/studio/JsonValueHelper.h"

#include <cfloat>
#include <climits>

#include "lark/studio/JsonMemberIndex.h"

namespace larkstudio {

float jsonNumberToFloat(const rapidjson::Value& number) {
    const double value = number.GetDouble();
    // Converting a double outside the float range is undefined, so it is clamped before the cast:
    // 1e300 gives FLT_MAX.
    if (value > FLT_MAX) return FLT_MAX;
    if (value < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(value);
}

int jsonNumberToInt(const rapidjson::Value& number) {
    if (number.IsInt()) return number.GetInt();
    // A 64-bit integer that did not pass IsInt lies outside the int range, so its sign alone picks
    // the limit: 3000000000 gives INT_MAX.
    if (number.IsInt64()) return number.GetInt64() < 0 ? INT_MIN : INT_MAX;
    if (number.IsUint64()) return INT_MAX;
    const double value = number.GetDouble();
    // The limits are one beyond the int range and exclusive because the cast truncates:
    // 2147483647.5 passes and gives 2147483647, while 2147483648.0 gives INT_MAX. Written as
    // negated tests, they also keep a NaN from the cast; it gives INT_MIN.
    if (!(value > double(INT_MIN) - 1.0)) return INT_MIN;
    if (!(value < double(INT_MAX) + 1.0)) return INT_MAX;
    return static_cast<int>(value);
}

JsonValueHelper* JsonValueHelper::getInstance() {
    static JsonValueHelper* instance = new JsonValueHelper();
    return instance;
}

const rapidjson::Value& JsonValueHelper::nullValue() {
    static const rapidjson::Value null;
    return null;
}

const rapidjson::Value* JsonValueHelper::findMember(const rapidjson::Value& value, const char* key) {
    if (key == nullptr || !value.IsObject()) {
        return nullptr;
    }
    const rapidjson::Value* indexed = nullptr;
    // An answer from the index is final, even a null one. The linear search runs only when this
    // object is not the one currently indexed, or its index could not be built.
    if (JsonMemberIndex::find(value, key, &indexed)) {
        return indexed;
    }
    const auto member = value.FindMember(key);
    return member != value.MemberEnd() ? &member->value : nullptr;
}

int JsonValueHelper::getInt(const rapidjson::Value& value, const char* key, int defaultValue) const {
    return jsonMemberInt(findMember(value, key), defaultValue);
}

float JsonValueHelper::getFloat(const rapidjson::Value& value, const char* key, float defaultValue) const {
    return jsonMemberFloat(findMember(value, key), defaultValue);
}

bool JsonValueHelper::getBool(const rapidjson::Value& value, const char* key, bool defaultValue) const {
    return jsonMemberBool(findMember(value, key), defaultValue);
}

const char* JsonValueHelper::getString(const rapidjson::Value& value, const char* key,
                                       const char* defaultValue) const {
    return jsonMemberString(findMember(value, key), defaultValue);
}

int JsonValueHelper::getArrayCount(const rapidjson::Value& value, const char* key, int defaultValue) const {
    const rapidjson::Value* member = findMember(value, key);
    // An empty array gives 0, not the default, which stands for a missing member or one that is
    // not an array.
    return member != nullptr && member->IsArray() ? static_cast<int>(member->Size()) : defaultValue;
}

const rapidjson::Value& JsonValueHelper::getObject(const rapidjson::Value& value, const char* key) const {
    // The member is returned whatever its type; if it is not an object, keyed getters called on it
    // give their defaults.
    const rapidjson::Value* member = findMember(value, key);
    return member != nullptr ? *member : nullValue();
}

const rapidjson::Value& JsonValueHelper::getObjectAt(const rapidjson::Value& value, const char* key,
                                                     unsigned index) const {
    const rapidjson::Value* member = findMember(value, key);
    return member != nullptr ? getElement(*member, index) : nullValue();
}

const rapidjson::Value& JsonValueHelper::getElement(const rapidjson::Value& array, unsigned index) const {
    return array.IsArray() && index < array.Size() ? array[index] : nullValue();
}

float JsonValueHelper::getFloatAt(const rapidjson::Value& value, const char* key, unsigned index,
                                  float defaultValue) const {
    // A missing key, a member that is not an array and an index past the end all arrive here as
    // the null value, which fails the type test.
    const rapidjson::Value& element = getObjectAt(value, key, index);
    return element.IsNumber() ? jsonNumberToFloat(element) : defaultValue;
}

const char* JsonValueHelper::getStringAt(const rapidjson::Value& value, const char* key, unsigned index,
                                         const char* defaultValue) const {
    const rapidjson::Value& element = getObjectAt(value, key, index);
    return element.IsString() ? element.GetString() : defaultValue;
}

bool JsonValueHelper::hasKey(const rapidjson::Value& value, const char* key) const {
    return findMember(value, key) != nullptr;
}

bool JsonValueHelper::hasIndex(const rapidjson::Value& value, int index) const {
    // The sign is tested before the cast, so a negative index is refused instead of becoming a
    // large unsigned one.
    return value.IsArray() && index >= 0 && unsigned(index) < value.Size();
}

}  // namespace larkstudio
