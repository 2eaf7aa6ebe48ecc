#include "lark/extensions/ManifestDocument.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace lark {
namespace extension {

struct ManifestDocument::Holder {
    rapidjson::Document document;
};

namespace {

// The levels a manifest lays out (the document, "assets", each asset) are
// written indented; anything nested deeper, which no reader of a manifest
// looks into, on one line. Indenting every level would make a document of
// short values nested a few hundred deep hundreds of times its own size
// when written back; this way a write-back stays within a few times the
// text it was read from.
constexpr size_t kIndentedLevels = 3;

// A scalar as Value::Accept writes it.
template <typename AnyWriter>
void writeScalar(const rapidjson::Value& value, AnyWriter& writer) {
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

std::string compactJson(const rapidjson::Value& value);

// Writes `root` without recursion; objects and arrays opened deeper than
// `ownLevels` go in as one compact text.
template <typename AnyWriter>
void writeWithoutRecursion(const rapidjson::Value& root, AnyWriter& writer, size_t ownLevels) {
    std::vector<WriteFrame> stack;
    auto open = [&](const rapidjson::Value& value) {
        if (!value.IsObject() && !value.IsArray()) {
            writeScalar(value, writer);
        } else if (stack.size() >= ownLevels) {
            const std::string text = compactJson(value);
            writer.RawValue(text.data(), text.size(), value.GetType());
        } else if (value.IsObject()) {
            writer.StartObject();
            stack.push_back({&value, 0});
        } else {
            writer.StartArray();
            stack.push_back({&value, 0});
        }
    };
    open(root);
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
}

std::string compactJson(const rapidjson::Value& value) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writeWithoutRecursion(value, writer, std::numeric_limits<size_t>::max());
    return std::string(buffer.GetString(), buffer.GetSize());
}

// The deepest nesting of objects and arrays in a JSON text, read no further
// than past `limit` levels: a text nested deeper is refused before a
// document is built of it (a few bytes a level would otherwise buy a DOM
// node each). Brackets inside strings do not count. The text need not be
// valid JSON; the parse that follows judges that.
size_t textNestingDepth(const std::string& text, size_t limit) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size() && deepest <= limit; ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

}  // namespace

ManifestDocument::ManifestDocument() : _holder(std::make_unique<Holder>()) {}
ManifestDocument::~ManifestDocument() = default;

std::string ManifestDocument::parse(std::string text) {
    clear();
    if (textNestingDepth(text, kMaxManifestDepth) > kMaxManifestDepth) {
        // Saved indented, every level costs a line's indent, and each level
        // read costs a node of the document: refused before either.
        return "nested deeper than " + std::to_string(kMaxManifestDepth) + " levels";
    }
    // The text goes once it is parsed: the document holds copies of its
    // strings, and the asset map the manifest builds next holds its own.
    const std::string parsed = std::move(text);
    _holder->document.Parse<rapidjson::kParseIterativeFlag>(parsed.c_str(), parsed.size());
    if (_holder->document.HasParseError()) {
        std::string problem = std::string(rapidjson::GetParseError_En(_holder->document.GetParseError())) +
                              " (at byte " + std::to_string(_holder->document.GetErrorOffset()) + ")";
        clear();
        return problem;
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
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    writeWithoutRecursion(_holder->document, writer, kIndentedLevels);
    return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

const void* ManifestDocument::document() const {
    return &_holder->document;
}

}  // namespace extension
}  // namespace lark
