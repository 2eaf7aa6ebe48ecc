// What the studio tests share: binary studio data laid out byte by byte in
// the test (independent of the fixture writer, so that the two cannot share
// a misreading), and the (depth, name, type, value) stream of a document in
// either form, which both forms of one description must give alike.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/BinaryDataWalk.h"

namespace larkstudio {
namespace test {

using Bytes = std::vector<unsigned char>;

inline void putU32(Bytes& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(value >> shift));
}

inline void setU32(Bytes& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = static_cast<unsigned char>(value >> (8 * i));
}

// A body built table by table, and the file around it.
struct HandLaidBody {
    Bytes types;
    Bytes attributes;
    Bytes nodes;
    Bytes strings;

    // Appends a text (no sharing) and gives its offset.
    uint32_t text(const std::string& value) {
        const auto offset = static_cast<uint32_t>(strings.size());
        strings.insert(strings.end(), value.begin(), value.end());
        strings.push_back(0);
        return offset;
    }
    // Gives the new type's index.
    int objectType(uint32_t nameOffset, uint32_t attributeListOffset) {
        putU32(types, 0);
        putU32(types, nameOffset);
        putU32(types, attributeListOffset);
        return static_cast<int>(types.size() / 12 - 1);
    }
    // Gives the attribute record's offset in the attribute table.
    uint32_t attribute(char letter, uint32_t nameOffset) {
        const auto offset = static_cast<uint32_t>(attributes.size());
        attributes.push_back(static_cast<unsigned char>(letter));
        attributes.insert(attributes.end(), 3, 0);
        putU32(attributes, nameOffset);
        return offset;
    }
    // Gives the record's offset in the node table.
    uint32_t node(int16_t objectType, int16_t attributeIndex, uint8_t countOrType, uint32_t value,
                  uint32_t children) {
        const auto offset = static_cast<uint32_t>(nodes.size());
        nodes.push_back(static_cast<unsigned char>(objectType & 0xFF));
        nodes.push_back(static_cast<unsigned char>((objectType >> 8) & 0xFF));
        nodes.push_back(static_cast<unsigned char>(attributeIndex & 0xFF));
        nodes.push_back(static_cast<unsigned char>((attributeIndex >> 8) & 0xFF));
        nodes.push_back(countOrType);
        nodes.insert(nodes.end(), 3, 0);
        putU32(nodes, value);
        putU32(nodes, children);
        return offset;
    }

    Bytes body() const {
        Bytes out = types;
        out.insert(out.end(), attributes.begin(), attributes.end());
        out.insert(out.end(), nodes.begin(), nodes.end());
        out.insert(out.end(), strings.begin(), strings.end());
        return out;
    }
    uint32_t attributeOffset() const { return static_cast<uint32_t>(types.size()); }
    uint32_t nodeOffset() const { return attributeOffset() + static_cast<uint32_t>(attributes.size()); }
    uint32_t stringOffset() const { return nodeOffset() + static_cast<uint32_t>(nodes.size()); }

    // The whole file: the header, then the body stored or zlib-compressed.
    Bytes file(bool compress = false) const {
        const Bytes content = body();
        Bytes stored = content;
        if (compress) {
            uLongf size = compressBound(content.size());
            stored.resize(size);
            compress2(stored.data(), &size, content.data(), content.size(), 9);
            stored.resize(size);
        }
        Bytes out(64, 'x');
        putU32(out, static_cast<uint32_t>(content.size()));
        putU32(out, compress ? static_cast<uint32_t>(stored.size()) : 0);
        putU32(out, 0);
        putU32(out, attributeOffset());
        putU32(out, nodeOffset());
        putU32(out, stringOffset());
        out.insert(out.end(), stored.begin(), stored.end());
        return out;
    }
};

// One node as a reader sees it.
struct StreamItem {
    int depth;
    std::string name;
    int type;
    std::string value;
    bool operator==(const StreamItem& other) const {
        return depth == other.depth && name == other.name && type == other.type && value == other.value;
    }
};

inline std::ostream& operator<<(std::ostream& out, const StreamItem& item) {
    return out << "{" << item.depth << ", \"" << item.name << "\", " << item.type << ", \"" << item.value
               << "\"}";
}

inline std::vector<StreamItem> binaryStream(const BinaryDataDocument& document, bool* complete = nullptr) {
    std::vector<StreamItem> out;
    const bool walked =
        walkBinaryData(document, document.getRootNode(), [&](const BinaryDataNode& node, int depth) {
            out.push_back(
                {depth, node.getName(&document), node.getType(&document), node.getValue(&document)});
        });
    if (complete != nullptr) *complete = walked;
    return out;
}

// Numbers as the binary form keeps them: integers in decimal, others with
// at most 7 decimals and no trailing zeros.
inline std::string jsonNumberText(const rapidjson::Value& number) {
    if (number.IsInt64()) return std::to_string(number.GetInt64());
    if (number.IsUint64()) return std::to_string(number.GetUint64());
    std::vector<char> text(400);
    std::snprintf(text.data(), text.size(), "%.7f", number.GetDouble());
    std::string out(text.data());
    out.erase(out.find_last_not_of('0') + 1);
    if (!out.empty() && out.back() == '.') out.pop_back();
    return out == "-0" || out.empty() ? "0" : out;
}

inline std::string jsonScalarText(const rapidjson::Value& value) {
    if (value.IsNull()) return "null";
    if (value.IsBool()) return value.IsTrue() ? "1" : "0";
    if (value.IsNumber()) return jsonNumberText(value);
    if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
    return "";
}

// An object is named after its "__type" member when that is a text (the
// fixture writer names its object types so).
inline std::string jsonObjectName(const rapidjson::Value& value) {
    const auto found = value.FindMember("__type");
    return found != value.MemberEnd() && found->value.IsString() ? found->value.GetString() : "";
}

// The same stream from the JSON twin, without recursion.
inline std::vector<StreamItem> jsonStream(const rapidjson::Value& root) {
    std::vector<StreamItem> out;
    // Pending nodes, last first: (value, name, depth).
    std::vector<std::tuple<const rapidjson::Value*, std::string, int>> pending;
    pending.emplace_back(&root, root.IsObject() ? jsonObjectName(root) : "", 0);
    while (!pending.empty()) {
        auto [value, name, depth] = pending.back();
        pending.pop_back();
        out.push_back({depth, name, value->GetType(), jsonScalarText(*value)});
        std::vector<std::tuple<const rapidjson::Value*, std::string, int>> children;
        if (value->IsObject()) {
            for (const auto& member : value->GetObject()) {
                children.emplace_back(&member.value, member.name.GetString(), depth + 1);
            }
        } else if (value->IsArray()) {
            for (const auto& element : value->GetArray()) {
                children.emplace_back(&element, element.IsObject() ? jsonObjectName(element) : "", depth + 1);
            }
        }
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return out;
}

}  // namespace test
}  // namespace larkstudio
