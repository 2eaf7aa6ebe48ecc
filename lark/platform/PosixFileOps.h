// POSIX primitives behind the file utilities: atomic whole-file writes,
// directory creation with intermediates and depth-first tree removal.
//
// Kept apart from FileUtils so the portable class and the platform class
// share one careful implementation of each. Every function reports failure
// by its result and never throws; none touches process-wide state.
#pragma once

#include <cstddef>
#include <string>

namespace lark {
namespace posixfs {

// Writes the bytes to a temporary file in the target's directory and renames
// it over the target, so readers see either the old file or the complete new
// one, never a truncated mix. A symbolic link at the target is written
// through to the file it names. New files get the usual 0666 & ~umask mode;
// an existing target keeps its mode. Failures are logged with their reason;
// no temporary file is left behind.
bool writeFileAtomically(const std::string& path, const void* bytes, std::size_t size);

// Writes all the bytes to the descriptor, again after an interrupted or
// partial write; false (errno set) on the first failing write.
bool writeAll(int fd, const void* bytes, std::size_t size);

// True when the path names something the process can stat (file, directory
// or anything else).
bool exists(const std::string& path);

// True when the path can be stat'ed and is a directory.
bool isDirectory(const std::string& path);

// mkdir -p: creates each missing directory along the path, splitting only at
// "/". True when the whole path exists as a directory afterwards.
bool makeDirectories(const std::string& path);

// How a failed removal is reported while removing a tree.
enum class RemovalReport {
    EngineLog,     // "Fail to remove: %s " through lark::log
    StandardError  // the path on stderr
};

// Removes the path and everything below it, children before their
// directory, without following symbolic links and with at most 64 directory
// handles open. The first removal that fails is reported and ends the walk
// with false; entries removed before it stay removed.
bool removeTree(const std::string& path, RemovalReport report);

}  // namespace posixfs
}  // namespace lark
