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

namespace lark {
namespace test {

// A fresh directory under $LARK_TEST_TMP (or the system's temporary
// directory), removed with everything in it at the end of the test.
class TempDir {
public:
    TempDir() {
        const char* base = std::getenv("LARK_TEST_TMP");
        std::string root = base && *base ? base : std::filesystem::temp_directory_path().string();
        std::error_code ignored;
        std::filesystem::create_directories(root, ignored);
        std::string pattern = root + "/files-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data())) _path = std::filesystem::canonical(buffer.data()).string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !_path.empty(); }
    const std::string& path() const { return _path; }
    std::string operator/(const std::string& relative) const { return _path + "/" + relative; }

private:
    std::string _path;
};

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

// Collects every engine log line while it lives.
class LogCapture {
public:
    LogCapture() {
        lark::setLogForwarder([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(_mutex);
            _lines.push_back(line);
        });
    }
    ~LogCapture() { lark::setLogForwarder(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _lines;
    }
    bool contains(const std::string& fragment) const {
        for (const auto& line : lines()) {
            if (line.find(fragment) != std::string::npos) return true;
        }
        return false;
    }
    bool empty() const { return lines().empty(); }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

}  // namespace test
}  // namespace lark
