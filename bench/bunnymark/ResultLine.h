// The RESULT lines every bunnymark peer prints, and running a peer for one.
#pragma once

#include <string>

namespace lark {
namespace bench {

struct PeerFigures {
    bool ok = false;
    double medianMs = 0.0;
    double mainCpuMs = 0.0;
    double cpuMs = 0.0;
    std::string chk;
};

// The value after "key=" in a RESULT line; empty when absent.
std::string resultField(const std::string& line, const char* key);

// Runs a shell command; the last line of its output starting with prefix,
// or empty.
std::string runForLine(const std::string& command, const char* prefix);

// This program's own path, for running it again as a peer; empty when it
// cannot be read.
std::string selfPath();

// The figures of a RESULT line (not ok when it is empty or has no median).
PeerFigures parseResult(const std::string& line);

}  // namespace bench
}  // namespace lark
