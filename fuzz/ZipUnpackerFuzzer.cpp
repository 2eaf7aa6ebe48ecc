// ZipUnpacker::unpack of an archive file of the input's bytes into a target
// folder inside a scratch folder of the process. Input: a byte choosing the
// size cap (2^(byte mod 28) bytes), then the archive.
//
// The scratch folder holds the archive, an "outside" folder with one file,
// and the target with one file and a link into "outside". Whatever the
// archive, nothing may change outside the target; a refused archive leaves
// the target as it was; no staging folder is ever left behind; an unpacked
// archive wrote no more than its bytes may inflate to (ZipArchivePlan.h).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFiles.h"
#include "lark/platform/UnpackStagingName.h"
#include "lark/platform/ZipArchivePlan.h"
#include "lark/platform/ZipUnpacker.h"

namespace lark {
namespace fuzz {
namespace {

namespace fs = std::filesystem;

const char* const kUnpackTarget = "ZipUnpacker";
// The target's own file.
constexpr size_t kKeptBytes = 4;

struct UnpackScratch {
    std::string root, archive, target, outside;
};

// One scratch folder per process, made once.
const UnpackScratch& unpackScratch() {
    static const UnpackScratch scratch = [] {
        UnpackScratch made;
        made.root = (fs::temp_directory_path() / ("lark-fuzz-unpack-" + std::to_string(getpid()))).string();
        made.archive = made.root + "/package.zip";
        made.target = made.root + "/target";
        made.outside = made.root + "/outside";
        return made;
    }();
    return scratch;
}

void resetUnpackScratch(const UnpackScratch& scratch) {
    std::error_code ignored;
    fs::remove_all(scratch.root, ignored);
    fs::create_directories(scratch.target, ignored);
    fs::create_directories(scratch.outside, ignored);
    fuzzCheck(writeScratchFile(scratch.outside + "/victim", "victim"), kUnpackTarget,
              "the scratch folder can be written");
    fuzzCheck(writeScratchFile(scratch.target + "/keep", std::string("keep", kKeptBytes)), kUnpackTarget,
              "the target can be written");
    fuzzCheck(::symlink("../outside", (scratch.target + "/link").c_str()) == 0, kUnpackTarget,
              "the planted link can be made");
}

}  // namespace

void fuzzZipUnpacker(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint64_t cap = uint64_t(1) << (input.byte() % 28);
    const UnpackScratch& scratch = unpackScratch();
    resetUnpackScratch(scratch);
    const uint64_t archiveBytes = input.remaining();
    fuzzCheck(writeScratchFile(scratch.archive, input.restInPlace(), archiveBytes), kUnpackTarget,
              "the archive file can be written");
    const auto targetBefore = listBelow(scratch.target, Listed::Sizes);

    ZipUnpacker unpacker;
    unpacker.setMaxTotalBytes(cap);
    const bool unpacked = unpacker.unpack(scratch.archive, scratch.target);

    const auto after = listBelow(scratch.root, Listed::Sizes);
    for (const auto& [path, kind] : after) {
        fuzzCheck(path == "package.zip" || path == "outside" || path == "target" ||
                      path.rfind("target/", 0) == 0 || path == "outside/victim",
                  kUnpackTarget, "nothing is written outside the target");
        fuzzCheck(path.find(kZipStagingPrefix) == std::string::npos, kUnpackTarget,
                  "no staging folder is left");
    }
    fuzzCheck(after.at("outside/victim") == "6", kUnpackTarget, "the file outside the target is untouched");
    if (!unpacked) {
        fuzzCheck(listBelow(scratch.target, Listed::Sizes) == targetBefore, kUnpackTarget,
                  "a refused archive changes nothing");
    } else {
        uint64_t written = 0;
        for (const auto& [path, kind] : after) {
            if (path.rfind("target/", 0) == 0 && kind[0] != '<') written += std::stoull(kind);
        }
        fuzzCheck(written <= zipInflationBound(archiveBytes) + kKeptBytes, kUnpackTarget,
                  "no more is written than the archive holds");
    }
    std::error_code ignored;
    fs::remove_all(scratch.root, ignored);
}

}  // namespace fuzz
}  // namespace lark
