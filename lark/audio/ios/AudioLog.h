// The audio log line: "E/Tag (number): message", a level letter (E, W, I,
// D), the class that speaks and a number, written through the engine log (so
// to standard output, one line each). The audio engine's lines carry fixed
// numbers in their texts (audioLog); the sound classes' lines carry the
// source line of the call (LARK_SOUND_LOG).
#pragma once

#include "lark/base/Log.h"

namespace lark {
namespace experimental {

// Formats like printf and logs the result; a single trailing line feed of the
// text is dropped, since the engine log ends every line itself.
void audioLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace experimental
}  // namespace lark

#define LARK_SOUND_LOG(level, tag, format, ...) \
    ::lark::log(level "/" tag " (%d): " format, __LINE__, ##__VA_ARGS__)
