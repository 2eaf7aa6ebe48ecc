// A scratch folder of the process for the voice targets, which convert
// files: made once, emptied before every input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lark {
namespace fuzz {

// The folder, emptied; `name` (for example "in.amr") written there with the
// bytes. Returns the folder.
std::string voiceScratchWith(const std::string& name, const uint8_t* data, size_t size);
// The names in the folder.
size_t voiceScratchEntries();

}  // namespace fuzz
}  // namespace lark
