// What the three armature fuzz targets share: a file read by one reader on
// the caller's thread, either straight into the data manager or, as a
// request read on the loading thread would be, kept by its context and
// committed afterwards; then every record the manager holds is walked and
// checked against what the readers promise (frame positions that never
// fall back, easing parameters that match their count).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lark {
namespace fuzz {

// Input: a byte whose bit 0 asks for the request's path, then the file.
void exerciseArmatureReader(int format, const uint8_t* data, size_t size, const char* target);

}  // namespace fuzz
}  // namespace lark
