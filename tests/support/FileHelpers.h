// Helpers shared by the file-utility tests: a private temporary directory,
// small file helpers, log capture and running Python as an independent peer
// (plistlib, zipfile) that writes fixtures into the temporary directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "lark/core/Log.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

// TempDir and LogCapture come from tests/support.

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

inline std::vector<std::string> listDirectory(const std::string& path) {
    std::vector<std::string> names;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path, ignored)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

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
