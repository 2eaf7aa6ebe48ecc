// Fixtures shared by the settings, property-file and SAX tests: a private
// temporary directory and log capture.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/core/Log.h"

namespace lark {
namespace settings_test {

// A fresh directory under $LARK_TEST_TMP (or the system's temporary
// directory), removed with its contents when the fixture ends.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = std::getenv("LARK_TEST_TMP");
        const std::string root =
            base != nullptr && *base != '\0' ? base : std::filesystem::temp_directory_path().string();
        std::error_code ignored;
        std::filesystem::create_directories(root, ignored);
        std::string pattern = root + "/settings-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) != nullptr) {
            _path = buffer.data();
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!_path.empty()) {
            std::filesystem::remove_all(_path, ignored);
        }
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return _path; }

    // Writes the bytes to name inside the directory; returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string full = _path + "/" + name;
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

private:
    std::string _path;
};

class LogCapture {
public:
    LogCapture() {
        setLogForwarder([this](const std::string& line) { lines.push_back(line); });
    }
    ~LogCapture() { setLogForwarder(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& fragment) const {
        for (const std::string& line : lines) {
            if (line.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> lines;
};

}  // namespace settings_test
}  // namespace lark
