// Files in a fuzz target's scratch folder: written whole, and the tree
// below a folder listed for before-and-after comparisons.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace lark {
namespace fuzz {

// False when the file cannot be written whole.
bool writeScratchFile(const std::string& path, const uint8_t* bytes, size_t size);
bool writeScratchFile(const std::string& path, const std::string& bytes);

enum class Listed { Sizes, Bytes };

// Every entry below the folder by relative path (links not followed):
// "<folder>", "<link>", or the file's size or its first 64 bytes.
std::map<std::string, std::string> listBelow(const std::string& folder, Listed files);

}  // namespace fuzz
}  // namespace lark
