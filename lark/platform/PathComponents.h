// The "/"-separated components of a path, walked in place: the one walk the
// path checks and normal forms share.
#pragma once

#include <string_view>

namespace lark {

// Calls visit(component, isFirst) for each component, empty ones included
// ("/a//b/" gives "", "a", "", "b", ""), until visit answers false. True
// when every component was visited.
template <class Visit>
bool forEachPathComponent(std::string_view path, Visit visit) {
    for (std::size_t start = 0; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        if (!visit(path.substr(start, end - start), start == 0)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

}  // namespace lark
