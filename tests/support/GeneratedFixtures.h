// Fixtures the build generates before the tests run (files made by
// independent encoders, see tests/fixtures/): where they are and their
// bytes. A missing file fails the test with its path, never skips it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// $LARK_TEST_FIXTURES (ctest sets it), else the "fixtures" directory beside
// the test binary, where the build writes them.
inline std::string fixtureDirectory() {
    const char* configured = std::getenv("LARK_TEST_FIXTURES");
    if (configured != nullptr && *configured != '\0') {
        return configured;
    }
    std::error_code error;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("fixtures") : (binary.parent_path() / "fixtures").string();
}

// The full path of a generated fixture ("image/png-rgba.png"); a failure
// when there is no such file.
inline std::string fixturePath(const std::string& name) {
    const std::string path = fixtureDirectory() + "/" + name;
    if (!fileExists(path)) {
        ADD_FAILURE() << "generated fixture " << path
                      << " is missing: the build writes it (target <test binary>_fixtures, from "
                         "tests/fixtures/), or set LARK_TEST_FIXTURES to the directory that holds it";
    }
    return path;
}

// The bytes of a generated fixture; empty, with a failure, when it is missing.
inline Bytes readFixture(const std::string& name) {
    return readBytes(fixturePath(name));
}

}  // namespace test
}  // namespace lark
