// What crosses the command bridge: a command's fields (field 0 the command
// number) and an operation's reply, which may be null (the platform's nil:
// the script receives no value).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pelu {

using BridgeFields = std::vector<std::string>;
using BridgeReply = std::optional<std::string>;

// A dictionary as the closed services hand it over, values as text.
using BridgeRecord = std::map<std::string, std::string>;

// The record's value under `key`, or null.
inline std::optional<std::string> recordValue(const BridgeRecord& record, const std::string& key) {
    const auto it = record.find(key);
    return it != record.end() ? std::optional<std::string>(it->second) : std::nullopt;
}

// The field at `index`, or null past the end.
inline const std::string* fieldAt(const BridgeFields& fields, std::size_t index) {
    return index < fields.size() ? &fields[index] : nullptr;
}

// A text value as the platform's "%@" prints it: the text, or "(null)".
inline std::string describeOrNull(const std::optional<std::string>& value) {
    return value ? *value : std::string("(null)");
}

}  // namespace pelu
