// RESULT lines: reading them from a peer's output.
#include "ResultLine.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lark {
namespace bench {

// Runs a peer through the shell, keeps the last output line with the wanted prefix and turns its
// key=value fields into figures. parseResult reads each field through resultField, whose search
// tag starts with a space so that cpu_ms does not match inside main_cpu_ms.
std::string resultField(const std::string& line, const char* key) {
    const std::string tag = std::string(" ") + key + "=";
    const size_t at = line.find(tag);
    if (at == std::string::npos) {
        return {};
    }
    const size_t from = at + tag.size();
    // For the last field on the line find gives npos; the huge count that remains is clamped by
    // substr to the end of the line.
    return line.substr(from, line.find(' ', from) - from);
}

std::string runForLine(const std::string& command, const char* prefix) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return {};
    }
    std::string found;
    char buffer[1024];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        if (std::strncmp(buffer, prefix, std::strlen(prefix)) == 0) {
            found = buffer;
            while (!found.empty() && (found.back() == '\n' || found.back() == '\r')) {
                found.pop_back();
            }
        }
    }
    pclose(pipe);
    return found;
}

std::string selfPath() {
    char path[4096];
    // readlink adds no terminator, so one byte is held back for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return {};
    }
    path[length] = '\0';
    return path;
}

PeerFigures parseResult(const std::string& line) {
    PeerFigures f;
    if (line.empty()) {
        return f;
    }
    f.medianMs = std::atof(resultField(line, "median_ms").c_str());
    f.mainCpuMs = std::atof(resultField(line, "main_cpu_ms").c_str());
    f.cpuMs = std::atof(resultField(line, "cpu_ms").c_str());
    f.chk = resultField(line, "chk");
    // atof gives 0 for an absent field, so a missing median leaves ok false.
    f.ok = f.medianMs > 0.0;
    return f;
}

}  // namespace bench
}  // namespace lark
