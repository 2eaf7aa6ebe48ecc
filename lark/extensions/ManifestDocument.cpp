#include "lark/extensions/ManifestDocument.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace lark {
namespace extension {

struct ManifestDocument::Holder {
    rapidjson::Document document;
};

namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// A scalar as Value::Accept writes it.
void writeScalar(const rapidjson::Value& value, Writer& writer) {
    switch (value.GetType()) {
        case rapidjson::kNullType:
            writer.Null();
            break;
        case rapidjson::kFalseType:
            writer.Bool(false);
            break;
        case rapidjson::kTrueType:
            writer.Bool(true);
            break;
        case rapidjson::kStringType:
            writer.String(value.GetString(), value.GetStringLength());
            break;
        default:
            if (value.IsDouble()) {
                writer.Double(value.GetDouble());
            } else if (value.IsInt()) {
                writer.Int(value.GetInt());
            } else if (value.IsUint()) {
                writer.Uint(value.GetUint());
            } else if (value.IsInt64()) {
                writer.Int64(value.GetInt64());
            } else {
                writer.Uint64(value.GetUint64());
            }
            break;
    }
}

// One open object or array of the walk and where it stands.
struct WriteFrame {
    const rapidjson::Value* value;
    rapidjson::SizeType next;
};

// Objects and arrays within one another, counted without recursion.
size_t nestingDepth(const rapidjson::Value& root) {
    std::vector<std::pair<const rapidjson::Value*, size_t>> pending = {{&root, 1}};
    size_t deepest = 0;
    while (!pending.empty()) {
        const auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->IsObject()) {
            deepest = std::max(deepest, depth);
            for (const auto& member : value->GetObject()) pending.push_back({&member.value, depth + 1});
        } else if (value->IsArray()) {
            deepest = std::max(deepest, depth);
            for (const auto& element : value->GetArray()) pending.push_back({&element, depth + 1});
        }
    }
    return deepest;
}

}  // namespace

ManifestDocument::ManifestDocument() : _holder(std::make_unique<Holder>()) {}
ManifestDocument::~ManifestDocument() = default;

std::string ManifestDocument::parse(const std::string& text) {
    _holder->document.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (_holder->document.HasParseError()) {
        std::string problem = std::string(rapidjson::GetParseError_En(_holder->document.GetParseError())) +
                              " (at byte " + std::to_string(_holder->document.GetErrorOffset()) + ")";
        clear();
        return problem;
    }
    if (nestingDepth(_holder->document) > kMaxManifestDepth) {
        // Saved indented, every level costs a line's indent: a deep hostile
        // document would grow without bound when written back.
        clear();
        return "nested deeper than " + std::to_string(kMaxManifestDepth) + " levels";
    }
    return std::string();
}

void ManifestDocument::clear() {
    rapidjson::Document empty;
    _holder->document.Swap(empty);
}

bool ManifestDocument::isObject() const {
    return _holder->document.IsObject();
}

void ManifestDocument::setDownloadState(const std::string& key, int state) {
    rapidjson::Document& document = _holder->document;
    if (!document.IsObject()) return;
    auto assets = document.FindMember("assets");
    if (assets == document.MemberEnd() || !assets->value.IsObject() || assets->value.ObjectEmpty()) return;
    auto& allocator = document.GetAllocator();
    for (auto& member : assets->value.GetObject()) {
        if (member.name.GetStringLength() != key.size() ||
            key.compare(0, key.size(), member.name.GetString(), member.name.GetStringLength()) != 0) {
            continue;
        }
        if (!member.value.IsObject()) {
            // An asset that is no object reads with every default: the
            // object holding only its state reads the same, and keeps it.
            member.value.SetObject();
        }
        auto found = member.value.FindMember("downloadState");
        if (found != member.value.MemberEnd()) {
            found->value.SetInt(state);
        } else {
            member.value.AddMember("downloadState", rapidjson::Value(state), allocator);
        }
    }
}

std::string ManifestDocument::toIndentedJson() const {
    rapidjson::StringBuffer buffer;
    Writer writer(buffer);
    writer.SetIndent(' ', 4);
    std::vector<WriteFrame> stack;
    auto open = [&](const rapidjson::Value& value) {
        if (value.IsObject()) {
            writer.StartObject();
            stack.push_back({&value, 0});
        } else if (value.IsArray()) {
            writer.StartArray();
            stack.push_back({&value, 0});
        } else {
            writeScalar(value, writer);
        }
    };
    open(_holder->document);
    while (!stack.empty()) {
        WriteFrame& frame = stack.back();
        const rapidjson::Value& value = *frame.value;
        if (value.IsObject()) {
            if (frame.next == value.MemberCount()) {
                writer.EndObject(value.MemberCount());
                stack.pop_back();
                continue;
            }
            const auto& member = *(value.MemberBegin() + frame.next++);
            writer.Key(member.name.GetString(), member.name.GetStringLength());
            open(member.value);
        } else {
            if (frame.next == value.Size()) {
                writer.EndArray(value.Size());
                stack.pop_back();
                continue;
            }
            open(value[frame.next++]);
        }
    }
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

const void* ManifestDocument::document() const {
    return &_holder->document;
}

}  // namespace extension
}  // namespace lark
