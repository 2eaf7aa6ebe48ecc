// Engine log: printf-style, one line per call, to standard output.
//
// Every engine and binding message goes through lark::log. Each call writes
// one line (a line feed is always appended) and is then offered to the log
// forwarder, which the debug console installs while it exists.
#pragma once

#include <functional>
#include <string>

namespace lark {

// Longest message written; longer ones are cut to this many characters.
constexpr int kMaxLogLength = 16380;

void log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Same behaviour as log(); kept for older callers such as the game-server
// connection.
void legacyLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The forwarder receives every logged line (with its line feed) from any
// thread. It is called under the forwarder lock, so clearing it with
// setLogForwarder(nullptr) guarantees that no call is in flight afterwards.
// Logging is never allowed to create the console (or the director behind it).
using LogForwarder = std::function<void(const std::string& line)>;
void setLogForwarder(LogForwarder forwarder);

}  // namespace lark
