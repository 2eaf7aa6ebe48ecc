// Where every logged line goes after standard output: the debug console
// installs a forwarder while it exists, tests install one to read the log.
#pragma once

#include <functional>
#include <string>

namespace lark {

// The forwarder receives every logged line (with its line feed) from any
// thread. It is called under the forwarder lock, so clearing it with
// setLogForwarder(nullptr) guarantees that no call is in flight afterwards.
// Logging is never allowed to create the console (or the director behind it).
using LogForwarder = std::function<void(const std::string& line)>;
void setLogForwarder(LogForwarder forwarder);

}  // namespace lark
