#include "lark/platform/ConfinedPath.h"

#include <climits>

namespace lark {
namespace confinedpath {

bool split(const std::string& path, std::vector<std::string>* components, std::string* reason) {
    std::vector<std::string> parts;
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    if (path.find('\0') != std::string::npos) return refuse("it holds a NUL byte");
    if (!path.empty() && path[0] == '/') return refuse("it is absolute");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "..") return refuse("it climbs out with \"..\"");
        if (part.size() > NAME_MAX) return refuse("a component is longer than the file-name limit");
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    if (components != nullptr) *components = std::move(parts);
    return true;
}

std::string join(const std::vector<std::string>& components) {
    std::string joined;
    for (const std::string& part : components) {
        if (!joined.empty()) joined += '/';
        joined += part;
    }
    return joined;
}

bool namesEntryBelow(const std::string& path) {
    std::vector<std::string> components;
    return split(path, &components, nullptr) && !components.empty();
}

bool isJoinedBelow(std::string_view path, std::string* reason) {
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    if (path.find('\0') != std::string_view::npos) return refuse("it holds a NUL byte");
    if (!path.empty() && path[0] == '/') return refuse("it is absolute");
    bool joined = !path.empty();
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part == "..") return refuse("it climbs out with \"..\"");
        if (part.size() > NAME_MAX) return refuse("a component is longer than the file-name limit");
        if (part.empty() || part == ".") joined = false;
        start = end + 1;
    }
    return joined || refuse("it is not in its joined form");
}

std::string_view folderOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

std::string_view lastComponentOf(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace confinedpath
}  // namespace lark
