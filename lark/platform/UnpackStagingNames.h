// Whether a relative path taken from downloaded data (a manifest's asset or
// search path) names an unpack staging folder: the unpacker stages files in
// folders named with kZipStagingPrefix inside its target and recovers what
// it finds there, so no downloaded name may reach one, at any depth.
#pragma once

#include <string>

namespace lark {

// True when a component of the path, split at "/" and at "\" (the separator
// of paths made on Windows), starts with kZipStagingPrefix.
bool namesUnpackStaging(const std::string& relativePath);

}  // namespace lark
