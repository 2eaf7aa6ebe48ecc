// The application's read-only resources, looked up by name and subdirectory.
//
// Stands in for the application bundle: a resource root directory whose
// default is the "Resources" folder next to the executable when there is
// one, else the current directory (taken once, when the bundle is made).
// Answers are absolute paths when the root is absolute.
#pragma once

#include <string>

namespace lark {

class ResourceBundle {
public:
    ResourceBundle();

    static std::string defaultRootPath();

    const std::string& getRootPath() const { return _rootPath; }
    // Stored without a trailing "/" (except for "/" itself).
    void setRootPath(const std::string& rootPath);

    // root/subdirectory/name when something exists there, else the empty
    // string. The subdirectory may be empty and may end with "/"; an empty
    // name names nothing. Names are not confined to the root: ".." walks out
    // of it like any other path component.
    std::string pathForResource(const std::string& name, const std::string& subdirectory) const;

private:
    std::string _rootPath;
};

}  // namespace lark
