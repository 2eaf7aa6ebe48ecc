// A platform font as native widgets hold it: a name and a size in points.
#pragma once

#include <string>

namespace lark {
namespace standin {

struct NativeFont {
    // The name the system font answers.
    static constexpr const char* kSystemFontName = "System";

    std::string name;
    float size = 0.0f;

    static NativeFont systemFont(float size) { return NativeFont{kSystemFontName, size}; }
    bool operator==(const NativeFont& other) const { return name == other.name && size == other.size; }
    bool operator!=(const NativeFont& other) const { return !(*this == other); }
};

}  // namespace standin
}  // namespace lark
