// Engine log: printf-style, one line per call, to standard output.
//
// Every engine and binding message goes through lark::log. Each call writes
// one line (a line feed is always appended) and is then offered to the log
// forwarder, which the debug console installs while it exists.
//
// Included almost everywhere, so it declares the calls and nothing more:
// the forwarder that the console installs lives in LogForwarder.h.
#pragma once

namespace lark {

// Longest message written; longer ones are cut to this many characters.
constexpr int kMaxLogLength = 16380;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Same behaviour as log(); kept for older callers such as the game-server
// connection.
void legacyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace lark
