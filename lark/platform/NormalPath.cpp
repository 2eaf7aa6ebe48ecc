#include "lark/platform/NormalPath.h"

#include <string_view>
#include <vector>

namespace lark {
namespace {

// Calls visit(component, isFirst) for each "/"-separated component, empty
// ones included.
template <class Visit>
void forEachComponent(const std::string& path, Visit visit) {
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        visit(std::string_view(path.data() + start, end - start), start == 0);
        start = end + 1;
    }
}

// Whether the path is already in its normal form: no empty, "." or ".."
// component and no trailing "/". Most names are, and pay one scan.
bool isNormal(const std::string& path) {
    bool normal = true;
    forEachComponent(path, [&](std::string_view component, bool first) {
        const bool leadingSlash = first && component.empty() && path.size() > 1;
        if ((component.empty() && !leadingSlash) || component == "." || component == "..") {
            normal = false;
        }
    });
    return normal;
}

}  // namespace

std::string lexicallyNormalPath(const std::string& path) {
    if (path.empty() || path == "/" || isNormal(path)) {
        return path;
    }
    const bool absolute = path[0] == '/';
    std::vector<std::string_view> kept;
    forEachComponent(path, [&](std::string_view component, bool) {
        if (component.empty() || component == ".") {
            return;
        }
        if (component == ".." && !kept.empty() && kept.back() != "..") {
            kept.pop_back();
        } else if (component != ".." || !absolute) {
            kept.push_back(component);
        }
    });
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
