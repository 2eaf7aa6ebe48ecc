/*
 * Rewrites a path to a single spelling from its text alone. A path that isNormal accepts is
 * returned as it is; otherwise its components are collected on a stack and joined again.
 */
#include "lark/platform/NormalPath.h"

#include <string_view>
#include <vector>

#include "lark/platform/PathComponents.h"

namespace lark {
namespace {

// Whether the path is already in its normal form: no empty, "." or ".."
// component and no trailing "/". Most names are, and pay one scan.
bool isNormal(const std::string& path) {
    return forEachPathComponent(path, [&](std::string_view component, bool first) {
        // A leading "/" yields an empty first component, the one empty component that is allowed.
        const bool leadingSlash = first && component.empty() && path.size() > 1;
        return !((component.empty() && !leadingSlash) || component == "." || component == "..");
    });
}

}  // namespace

std::string lexicallyNormalPath(const std::string& path) {
    if (path.empty() || path == "/" || isNormal(path)) {
        return path;
    }
    const bool absolute = path[0] == '/';
    // The views point into path, which must stay unchanged until they are joined.
    std::vector<std::string_view> kept;
    forEachPathComponent(path, [&](std::string_view component, bool) {
        if (component.empty() || component == ".") {
            return true;
        }
        // "a/../../b" pushes "a", pops it, keeps the second ".." and gives "../b"; "/../b" drops
        // the ".." and gives "/b".
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (component != ".." || !absolute) {
            kept.push_back(component);
        }
        return true;
    });
    std::string normal = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            normal += '/';
        }
        normal += kept[i];
    }
    // Reached by relative paths that cancel out, such as "a/..".
    if (normal.empty()) {
        return ".";
    }
    return normal;
}

}  // namespace lark
