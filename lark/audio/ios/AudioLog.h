// The audio back end's log lines: fixed texts of the form
// "E/AudioCache (220): message", a level letter, a tag and a number, written
// through the engine log (so to standard output, one line each).
#pragma once

namespace lark {
namespace experimental {

// Formats like printf and logs the result; a single trailing line feed of the
// text is dropped, since the engine log ends every line itself.
void audioLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace experimental
}  // namespace lark
