// Replays the regression corpus: every input under
// fuzz/regressions/<target>/ once made its target fail; each must now pass
// through the same body the fuzzer runs (fuzz/<target>Fuzzer.cpp) without a
// sanitizer report or a failed check. Also runs every target on a few
// degenerate inputs, so each body is exercised even before it has
// regressions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzTargets.h"

namespace lark {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An unset variable gives an empty path, which callers test for; a path can't be built from a null
// pointer.
fs::path regressionRoot() {
    const char* root = std::getenv("LARK_FUZZ_REGRESSIONS");
    return root != nullptr ? fs::path(root) : fs::path();
}

// Exact comparison, case included; null when no target has the name.
const fuzz::Target* findTarget(const std::string& name) {
    for (const fuzz::Target& target : fuzz::allTargets()) {
        if (name == target.name) return &target;
    }
    return nullptr;
}

struct Regression {
    std::string target;
    fs::path input;
};

// GoogleTest finds this through the argument's namespace, so it must stay beside Regression.
// Without it, a failing parameter would not be shown as target/file.
void PrintTo(const Regression& regression, std::ostream* out) {
    *out << regression.target << "/" << regression.input.filename().string();
}

// Runs while tests are being registered, where no assertion can report a problem, so a missing
// corpus simply yields an empty list. Only files exactly one folder below the root count; those in
// the root itself or nested deeper are ignored.
std::vector<Regression> regressions() {
    std::vector<Regression> found;
    const fs::path root = regressionRoot();
    std::error_code error;
    if (root.empty() || !fs::is_directory(root, error)) return found;
    for (const fs::directory_entry& folder : fs::directory_iterator(root)) {
        if (!folder.is_directory()) continue;
        for (const fs::directory_entry& file : fs::directory_iterator(folder.path())) {
            if (file.is_regular_file()) found.push_back({folder.path().filename().string(), file.path()});
        }
    }
    // Directory order is unspecified. Sorting keeps each input's index, and so its test name, the
    // same from run to run on an unchanged corpus.
    std::sort(found.begin(), found.end(),
              [](const Regression& a, const Regression& b) { return a.input < b.input; });
    return found;
}

Bytes readFile(const fs::path& path) {
    // Binary mode and stream-buffer iterators keep every byte, whitespace included. A file that
    // can't be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A test name of letters, digits and underscores.
std::string testName(const Regression& regression, size_t index) {
    // The index keeps names unique, which GoogleTest requires: "a-b" and "a.b" both turn into
    // "a_b". Target "Json" with file "crash-1f.bin" at index 3 becomes "Json_crash_1f_bin_3".
    std::string name = regression.target + "_" + regression.input.filename().string();
    for (char& c : name) {
        // isalnum() is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name + "_" + std::to_string(index);
}

class RegressionReplayTest : public ::testing::TestWithParam<Regression> {};

TEST_P(RegressionReplayTest, PassesThroughItsTarget) {
    const Regression& regression = GetParam();
    const fuzz::Target* target = findTarget(regression.target);
    ASSERT_NE(target, nullptr) << "fuzz/regressions/" << regression.target << " names no fuzz target";
    const Bytes input = readFile(regression.input);
    // An exact-size copy, as the fuzzer hands it over.
    auto* bytes = static_cast<uint8_t*>(std::malloc(std::max<size_t>(input.size(), 1)));
    std::copy(input.begin(), input.end(), bytes);
    target->body(bytes, input.size());
    std::free(bytes);
    fuzz::checkTextureMemory(target->name);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RegressionReplayTest, ::testing::ValuesIn(regressions()),
                         [](const ::testing::TestParamInfo<Regression>& info) {
                             return testName(info.param, info.index);
                         });
// An empty corpus produces no parameters, which GoogleTest would otherwise report as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(RegressionReplayTest);

// Without a corpus the replay suite has no tests and would pass unnoticed; this test turns that
// into a failure.
TEST(RegressionCorpusTest, TheCorpusIsFound) {
    const fs::path root = regressionRoot();
    ASSERT_FALSE(root.empty()) << "LARK_FUZZ_REGRESSIONS is not set";
    EXPECT_TRUE(fs::is_directory(root)) << root;
}

TEST(RegressionCorpusTest, EveryFolderNamesATarget) {
    const fs::path root = regressionRoot();
    std::error_code error;
    // Skips instead of failing, because TheCorpusIsFound already reports a missing corpus.
    if (!fs::is_directory(root, error)) GTEST_SKIP() << "no corpus";
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.is_directory()) {
            // Catches a misnamed folder even while it is empty; the replay test would notice it
            // only once it held a file.
            EXPECT_NE(findTarget(entry.path().filename().string()), nullptr) << entry.path();
        }
    }
}

TEST(RegressionCorpusTest, EveryTargetTakesDegenerateInputs) {
    // With no targets the loops below would check nothing and still pass.
    ASSERT_FALSE(fuzz::allTargets().empty());
    // Parentheses mean count and value: no bytes, one zero, 64 zeros, 64 bytes of 0xFF and 300 of
    // 0x41. Braces would instead make Bytes{64, 0} a vector of two elements.
    const std::vector<Bytes> inputs = {Bytes(), Bytes(1, 0), Bytes(64, 0), Bytes(64, 0xFF), Bytes(300, 0x41)};
    for (const fuzz::Target& target : fuzz::allTargets()) {
        // Adds the target's name to any failed check inside the body, which is otherwise the same
        // code for all targets.
        SCOPED_TRACE(target.name);
        for (const Bytes& input : inputs) {
            auto* bytes = static_cast<uint8_t*>(std::malloc(std::max<size_t>(input.size(), 1)));
            std::copy(input.begin(), input.end(), bytes);
            target.body(bytes, input.size());
            std::free(bytes);
        }
    }
}

}  // namespace
}  // namespace lark
