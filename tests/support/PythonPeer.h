// Python as an independent peer of a test: a script (plistlib, zipfile, ...)
// that writes what the engine must read, or reads what the engine wrote.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/FileHelpers.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

inline std::string shellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

// Looks for python3 on the PATH without starting it (starting Python is slow
// on a loaded machine); runPython then fails loudly if it cannot do its job.
inline bool havePython() {
    const char* path = std::getenv("PATH");
    std::stringstream directories(path ? path : "");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        if (!directory.empty() && ::access((directory + "/python3").c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Writes the script into dir and runs it with python3 and the arguments;
// true when it exits with 0.
inline bool runPython(const TempDir& dir, const std::string& script,
                      const std::vector<std::string>& args = {}) {
    const std::string scriptPath = dir / "fixture.py";
    writeFile(scriptPath, script);
    std::string command = "python3 " + shellQuote(scriptPath);
    for (const auto& arg : args) command += " " + shellQuote(arg);
    return std::system(command.c_str()) == 0;
}

}  // namespace test
}  // namespace lark
