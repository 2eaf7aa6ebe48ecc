// POSIX primitives behind the file utilities: whole writes to a descriptor,
// directory creation with intermediates and depth-first tree removal (whole
// files are written by WholeFileWrite.h).
//
// Kept apart from FileUtils so the portable class and the platform class
// share one careful implementation of each. Every function reports failure
// by its result and never throws; none touches process-wide state.
#pragma once

#include <cstddef>
#include <string>

namespace lark {
namespace posixfs {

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
