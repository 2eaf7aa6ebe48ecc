#include "fuzz/PlistRoundTrip.h"

#include <cmath>
#include <cstring>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "lark/platform/PlistReader.h"
#include "lark/platform/PlistWriter.h"

namespace lark {
namespace fuzz {
namespace {

bool sameReal(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// Equal as a property list holds them: a single-precision real is written
// as the shortest text that reads back to the same float, and reads back as
// a double that rounds to it.
bool sameTree(const Value& a, const Value& b) {
    using Type = Value::Type;
    const bool aReal = a.getType() == Type::FLOAT || a.getType() == Type::DOUBLE;
    const bool bReal = b.getType() == Type::FLOAT || b.getType() == Type::DOUBLE;
    if (aReal || bReal) {
        if (!aReal || !bReal) return false;
        if (a.getType() == Type::FLOAT || b.getType() == Type::FLOAT) {
            return sameReal(double(a.asFloat()), double(b.asFloat()));
        }
        return sameReal(a.asDouble(), b.asDouble());
    }
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
        case Type::INTEGER:
            return a.asInt() == b.asInt();
        case Type::BOOLEAN:
            return a.asBool() == b.asBool();
        case Type::STRING:
            return a.asString() == b.asString();
        case Type::VECTOR: {
            const ValueVector& va = a.asValueVector();
            const ValueVector& vb = b.asValueVector();
            if (va.size() != vb.size()) return false;
            for (size_t i = 0; i < va.size(); ++i)
                if (!sameTree(va[i], vb[i])) return false;
            return true;
        }
        case Type::MAP: {
            const ValueMap& ma = a.asValueMap();
            const ValueMap& mb = b.asValueMap();
            if (ma.size() != mb.size()) return false;
            for (const auto& entry : ma) {
                const auto found = mb.find(entry.first);
                if (found == mb.end() || !sameTree(entry.second, found->second)) return false;
            }
            return true;
        }
        default:
            return false;
    }
}

bool write(const Value& root, std::string& text) {
    if (root.getType() == Value::Type::MAP) return PlistWriter::write(root.asValueMap(), text);
    return PlistWriter::write(root.asValueVector(), text);
}

}  // namespace

void checkPlistRoundTrip(const Value& root, const char* target) {
    if (root.getType() != Value::Type::MAP && root.getType() != Value::Type::VECTOR) return;
    std::string text;
    if (!write(root, text)) return;  // a tree holding a value no property list can hold
    Value back;
    // XML, or binary for a tree holding a text XML cannot carry.
    fuzzCheck(PlistReader::parse(text.data(), text.size(), back), target,
              "what the writer writes reads back");
    fuzzCheck(sameTree(root, back), target, "what the writer writes reads back equal");
    std::string again;
    fuzzCheck(write(back, again), target, "a tree read back can be written again");
    fuzzCheck(again == text, target, "writing what was read back gives the same text");
}

}  // namespace fuzz
}  // namespace lark
