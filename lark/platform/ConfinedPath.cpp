/*
 * Checks relative paths component by component before they are joined to a folder, working on the
 * text alone and never asking the file system. split rebuilds the path as a list of clean
 * components, while isJoinedBelow applies the same refusals but also demands that nothing needed
 * cleaning. Both take their per-component rule from componentRefusal, so the two cannot drift
 * apart on what is refused.
 */
#include "lark/platform/ConfinedPath.h"

#include <climits>

#include "lark/platform/PathComponents.h"

namespace lark {
namespace confinedpath {
namespace {

// Why a component cannot stand in a path joined to one of our folders, or
// null when it can.
const char* componentRefusal(std::string_view part) {
    // Refused wherever it stands, even in "a/../b", which would stay inside the folder.
    if (part == "..") return "it climbs out with \"..\"";
    if (part.size() > NAME_MAX) return "a component is longer than the file-name limit";
    return nullptr;
}

}  // namespace

bool split(const std::string& path, std::vector<std::string>* components, std::string* reason) {
    std::vector<std::string> parts;
    auto refuse = [reason](const char* why) {
        if (reason != nullptr) *reason = why;
        return false;
    };
    if (path.find('\0') != std::string::npos) return refuse("it holds a NUL byte");
    if (!path.empty() && path[0] == '/') return refuse("it is absolute");
    const char* why = nullptr;
    forEachPathComponent(path, [&](std::string_view part, bool) {
        // Each call overwrites why, so the result must turn false at the first refusal for its
        // reason to be kept.
        why = componentRefusal(part);
        if (why == nullptr && !part.empty() && part != ".") parts.emplace_back(part);
        return why == nullptr;
    });
    if (why != nullptr) return refuse(why);
    // Reached only on success: a refused path leaves the caller's vector as it was.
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
    const char* why = nullptr;
    forEachPathComponent(path, [&](std::string_view part, bool) {
        why = componentRefusal(part);
        // The walk goes on after this, so "a//.." is reported as climbing out and not merely as
        // unjoined.
        if (part.empty() || part == ".") joined = false;
        return why == nullptr;
    });
    if (why != nullptr) return refuse(why);
    return joined || refuse("it is not in its joined form");
}

// "a/b/c" gives "a/b". The result is a view into the caller's characters and must not outlive
// them.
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
