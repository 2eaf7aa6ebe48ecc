/*
 * Gives each process one folder under the system's temporary directory, refilled with a single
 * file per input and later counted to show what a conversion left there.
 */
#include "fuzz/VoiceScratch.h"

#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <system_error>

#include "fuzz/FuzzChecks.h"
#include "fuzz/ScratchFiles.h"

namespace lark {
namespace fuzz {

namespace {

const std::string& voiceScratchRoot() {
    // The process id keeps fuzzers running side by side out of each other's folder.
    static const std::string root =
        (std::filesystem::temp_directory_path() / ("lark-fuzz-voice-" + std::to_string(getpid()))).string();
    return root;
}

}  // namespace

std::string voiceScratchWith(const std::string& name, const uint8_t* data, size_t size) {
    const std::string& root = voiceScratchRoot();
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    std::filesystem::create_directories(root, ignored);
    fuzzCheck(writeScratchFile(root + "/" + name, data, size), "Voice", "scratch file written");
    return root;
}

size_t voiceScratchEntries() {
    std::error_code ignored;
    // A folder that cannot be opened yields the end iterator here, so the count is 0.
    const std::filesystem::directory_iterator entries(voiceScratchRoot(), ignored);
    return static_cast<size_t>(std::distance(std::filesystem::begin(entries), std::filesystem::end(entries)));
}

}  // namespace fuzz
}  // namespace lark
