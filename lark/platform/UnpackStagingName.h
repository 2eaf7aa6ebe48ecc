// The names the unpacker keeps for its staging folders. An unpack stages
// its files in a folder named with kZipStagingPrefix inside its target, and
// recovery takes every such folder it finds there for one an unpack left.
// Any folder below a target may be the target of another unpack (the
// updater unpacks each archive into its own folder), so no relative path
// written from downloaded data may hold such a name at any depth: a package
// entry or a manifest path that did could plant a journal where a later
// recovery reads it.
#pragma once

#include <string>

namespace lark {

constexpr const char* kZipStagingPrefix = ".lark-unpack-";

// Whether a name (one path component) starts with kZipStagingPrefix.
inline bool isZipStagingName(const std::string& name) {
    return name.compare(0, std::char_traits<char>::length(kZipStagingPrefix), kZipStagingPrefix) == 0;
}

// Whether any component of the relative path is a staging folder's name:
// "a/.lark-unpack-1/journal" is, "a/b.lark-unpack-1" is not. The path is
// split at "/" and at "\" too, the separator of paths made on Windows,
// which the updater takes as one.
bool pathNamesZipStagingFolder(const std::string& relativePath);

}  // namespace lark
