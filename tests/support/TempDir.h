// A private temporary directory for tests: a fresh directory made with
// mkdtemp under $LARK_TEST_TMP (or the system's temporary directory), removed
// with everything in it when the object goes away.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

namespace lark {
namespace test {

class TempDir {
public:
    // The directory is named <prefix>-XXXXXX.
    explicit TempDir(const std::string& prefix = "lark") {
        const char* base = std::getenv("LARK_TEST_TMP");
        const std::string root =
            base != nullptr && *base != '\0' ? base : std::filesystem::temp_directory_path().string();
        std::error_code ignored;
        std::filesystem::create_directories(root, ignored);
        std::string pattern = root + "/" + prefix + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (::mkdtemp(buffer.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed under " << root;
            return;
        }
        // The canonical form, so that paths the engine reports compare equal.
        std::error_code error;
        const std::filesystem::path canonical = std::filesystem::canonical(buffer.data(), error);
        _path = error ? std::string(buffer.data()) : canonical.string();
    }
    ~TempDir() {
        std::error_code ignored;
        if (!_path.empty()) {
            std::filesystem::remove_all(_path, ignored);
        }
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // False when the directory could not be made.
    bool ok() const { return !_path.empty(); }
    const std::string& path() const { return _path; }

    // The full path of relative inside the directory.
    std::string operator/(const std::string& relative) const { return _path + "/" + relative; }
    std::string file(const std::string& name) const { return *this / name; }

    // Writes the bytes to name inside the directory; returns the full path.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string full = *this / name;
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

private:
    std::string _path;
};

}  // namespace test
}  // namespace lark
