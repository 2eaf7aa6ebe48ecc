// Relative paths taken from downloaded data (archive entry names, manifest
// asset and search paths) that are joined to a folder of ours: they must
// name something below that folder and nothing outside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lark {
namespace confinedpath {

// Splits the path at "/" into its components, dropping empty and "." ones
// ("a//./b" gives a, b; "" and "./" give none). False, with the reason, when
// joining the path to a folder could reach outside it or cannot name a file:
// a NUL byte, an absolute path, a ".." component, or a component longer than
// the file-name limit.
bool split(const std::string& path, std::vector<std::string>* components, std::string* reason);

// The components joined with "/" (no leading or trailing "/").
std::string join(const std::vector<std::string>& components);

// True when the path splits and names something below the folder (at least
// one component).
bool namesEntryBelow(const std::string& path);

// True when the path is in the form join gives and split takes whole: at
// least one component, none empty, "." or "..", no NUL, not absolute, each
// within the file-name limit. False, with the reason, otherwise. One pass,
// nothing allocated: journals read back hold millions of paths.
bool isJoinedBelow(std::string_view path, std::string* reason);

// Of a path in its joined form: the folder it lies in ("" at the top), and
// its last component.
std::string_view folderOf(std::string_view path);
std::string_view lastComponentOf(std::string_view path);

}  // namespace confinedpath
}  // namespace lark
