/*
 * Turns a value tree into JSON text by recursive descent into one RapidJSON buffer. The entry
 * point admits a map or a vector, and the recursive writer picks the JSON form by type, with
 * helpers for texts, floats and the depth bound. A false from any level passes straight up, and
 * the partly written buffer is then dropped, so a caller gets the whole text or none.
 */
#include "app/ios/shell/ValueJsonText.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/ios/shell/Utf8Text.h"
#include "lark/base/Log.h"

namespace pelu {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// The shortest decimal text that reads back as the same float: a float
// widened to double would be written with digits it never had (0.1f as
// 0.10000000149011612).
std::string shortestFloatText(float number) {
    char text[32];
    // Nine significant digits are enough to read any finite float back exactly, so the loop ends
    // with a match at the latest there. 0.1f already stops at precision 1 with "0.1"; 16777216
    // needs all eight of its digits.
    for (int precision = 1; precision <= 9; ++precision) {
        std::snprintf(text, sizeof text, "%.*g", precision, static_cast<double>(number));
        if (std::strtof(text, nullptr) == number) {
            break;
        }
    }
    return text;
}

bool writeJsonText(JsonWriter& writer, const std::string& text) {
    if (!isWellFormedUtf8(text)) {
        lark::log("valueToJsonText: a text is not UTF-8");
        return false;
    }
    // The length is passed explicitly, so a zero byte inside the text does not cut it short; the
    // writer escapes it.
    return writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// A container that would lie deeper than the bound: the writer recurses once
// per level, so the bound keeps a deep value from exhausting the stack.
bool nestsTooDeeply(int depth) {
    if (depth <= kMaxJsonNestingDepth) {
        return false;
    }
    lark::log("valueToJsonText: containers nest deeper than %d levels", kMaxJsonNestingDepth);
    return true;
}

// `depth`: the containers that hold the value.
bool writeJsonValue(JsonWriter& writer, const lark::Value& value, int depth) {
    switch (value.getType()) {
        case lark::Value::Type::NONE:
            return writer.Null();
        case lark::Value::Type::BYTE:
            return writer.Uint(value.asByte());
        case lark::Value::Type::INTEGER:
            return writer.Int(value.asInt());
        case lark::Value::Type::UNSIGNED:
            return writer.Uint(value.asUnsignedInt());
        case lark::Value::Type::BOOLEAN:
            return writer.Bool(value.asBool());
        case lark::Value::Type::FLOAT: {
            const float number = value.asFloat();
            // Checked before formatting because RawValue writes its characters as they are: an
            // infinity would put "inf" into the JSON.
            if (!std::isfinite(number)) {
                lark::log("valueToJsonText: a number is not finite");
                return false;
            }
            const std::string text = shortestFloatText(number);
            // Raw, so that the digits chosen above go out unquoted and unchanged; Double would
            // format the widened number again.
            return writer.RawValue(text.data(), text.size(), rapidjson::kNumberType);
        }
        case lark::Value::Type::DOUBLE: {
            const double number = value.asDouble();
            if (!std::isfinite(number)) {
                lark::log("valueToJsonText: a number is not finite");
                return false;
            }
            return writer.Double(number);
        }
        case lark::Value::Type::STRING:
            return writeJsonText(writer, value.asString());
        case lark::Value::Type::VECTOR: {
            // `depth` counts the containers around this one, so its own level is one more: the top
            // is called with 0 and checked as 1. The check comes before StartArray, and an empty
            // container at too deep a level is refused as well.
            if (nestsTooDeeply(depth + 1)) {
                return false;
            }
            writer.StartArray();
            for (const lark::Value& element : value.asValueVector()) {
                if (!writeJsonValue(writer, element, depth + 1)) {
                    return false;
                }
            }
            return writer.EndArray();
        }
        case lark::Value::Type::MAP: {
            if (nestsTooDeeply(depth + 1)) {
                return false;
            }
            const lark::ValueMap& map = value.asValueMap();
            // Pointers to the entries are sorted, which copies no keys or values; they hold
            // because the map is not changed while it is written.
            std::vector<const lark::ValueMap::value_type*> entries;
            entries.reserve(map.size());
            for (const auto& entry : map) {
                entries.push_back(&entry);
            }
            std::sort(entries.begin(), entries.end(),
                      [](const auto* a, const auto* b) { return a->first < b->first; });
            writer.StartObject();
            for (const auto* entry : entries) {
                // The key must go out before its value, since the writer takes the texts and
                // values inside an object alternately as name and value. A key that is not UTF-8
                // fails the whole conversion rather than being left out.
                if (!writeJsonText(writer, entry->first) ||
                    !writeJsonValue(writer, entry->second, depth + 1)) {
                    return false;
                }
            }
            return writer.EndObject();
        }
        case lark::Value::Type::INT_KEY_MAP:
            lark::log("valueToJsonText: a dictionary with number keys is not JSON");
            return false;
    }
    // Reached only by a type value outside the cases above; it gives no text, and no log line.
    return false;
}

}  // namespace

std::optional<std::string> valueToJsonText(const lark::Value& value) {
    if (value.getType() != lark::Value::Type::MAP && value.getType() != lark::Value::Type::VECTOR) {
        lark::log("valueToJsonText: only a dictionary or a list is written");
        return std::nullopt;
    }
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    // Depth 0 because no container holds the top value.
    if (!writeJsonValue(writer, value, 0)) {
        return std::nullopt;
    }
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace pelu
