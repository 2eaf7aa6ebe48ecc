/*
 * Locates resource files on disk under one root directory. The constructor picks the root, a
 * Resources folder beside the executable or else the current directory, and every later lookup
 * joins onto it. setRootPath keeps the root non-empty, which pathForResource relies on when it
 * reads the last character.
 */
#include "lark/platform/ios/ResourceBundle.h"

#include <unistd.h>

#include <climits>
#include <string>

#include "lark/platform/PosixFileOps.h"

namespace lark {

namespace {

std::string executableDirectory() {
    char buffer[PATH_MAX];
    // readlink adds no terminating zero, so the string is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0) return "";
    std::string path(buffer, static_cast<size_t>(length));
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

std::string currentDirectory() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string(".");
}

}  // namespace

ResourceBundle::ResourceBundle() {
    setRootPath(defaultRootPath());
}

std::string ResourceBundle::defaultRootPath() {
    const std::string executableDir = executableDirectory();
    if (!executableDir.empty()) {
        std::string resources = executableDir + "/Resources";
        if (posixfs::isDirectory(resources)) return resources;
    }
    return currentDirectory();
}

void ResourceBundle::setRootPath(const std::string& rootPath) {
    // Stripping stops at one character: "/a//" becomes "/a", while "//" becomes "/" and not an
    // empty string.
    _rootPath = rootPath.empty() ? currentDirectory() : rootPath;
    while (_rootPath.size() > 1 && _rootPath.back() == '/') _rootPath.pop_back();
}

std::string ResourceBundle::pathForResource(const std::string& name, const std::string& subdirectory) const {
    if (name.empty()) return "";
    std::string path = _rootPath;
    // Only the root "/" already ends in a slash here.
    if (path.back() != '/') path += '/';
    if (!subdirectory.empty()) {
        path += subdirectory;
        if (path.back() != '/') path += '/';
    }
    path += name;
    return posixfs::exists(path) ? path : "";
}

}  // namespace lark
