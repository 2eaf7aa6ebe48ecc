#include "lark/platform/NormalPath.h"

#include <string_view>
#include <vector>

namespace lark {
namespace {

// Whether the path is already in its normal form: no empty, "." or ".."
// component and no trailing "/". Most names are, and pay one scan.
bool isNormal(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view component(path.data() + start, end - start);
        const bool leadingSlash = start == 0 && end == 0 && path.size() > 1;
        if ((component.empty() && !leadingSlash) || component == "." || component == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string lexicallyNormalPath(const std::string& path) {
    if (path.empty() || path == "/" || isNormal(path)) {
        return path;
    }
    const bool absolute = path[0] == '/';
    std::vector<std::string_view> kept;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string_view component(path.data() + start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") {
            continue;
        }
        if (component == "..") {
            if (!kept.empty() && kept.back() != "..") {
                kept.pop_back();
            } else if (!absolute) {
                kept.push_back(component);
            }
            continue;
        }
        kept.push_back(component);
    }
    std::string normal = absolute ? "/" : "";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) {
            normal += '/';
        }
        normal += kept[i];
    }
    if (normal.empty()) {
        return ".";
    }
    return normal;
}

}  // namespace lark
