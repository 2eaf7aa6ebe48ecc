// ZipUnpacker::recoverInterrupted over a staging folder left in a target,
// its journal from the input. Input: a byte laying the staging folder's
// files (bits 0-2: how many of "0", "1", ... it holds; bit 3: "0.was"; bit
// 4: the "placed" mark), then the journal's bytes.
//
// The scratch folder holds an "outside" folder with one file, and the target
// with a file, a folder with a file, an empty folder and a link into
// "outside". A journal that decodes has the inodes it names below 8
// replaced by those of the scratch's: a file's 0 the target's file, 1 the
// folder's file, 2 the file outside, 3 to 7 the staging folder's "0" to
// "4", so that files count as placed or staged; a made folder's 0 the
// folder with a file, 1 the empty one; the staging folder's own any below 8
// its own, so that the journal reads as the unpack's. Whatever the journal:
// nothing outside the target changes or appears; a journal the reader
// refuses leaves the target as it was; a journal naming inodes leaves the
// empty folder unless it names that folder's; a recovery that reports the
// target whole leaves no staging folder.
#include <sys/stat.h>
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
#include "lark/platform/ConfinedPath.h"
#include "lark/platform/UnpackJournal.h"
#include "lark/platform/UnpackStagingName.h"
#include "lark/platform/ZipUnpacker.h"

namespace lark {
namespace fuzz {
namespace {

namespace fs = std::filesystem;

const char* const kRecoveryTarget = "UnpackRecovery";

struct RecoveryScratch {
    std::string root, target, outside, staging;
};

const RecoveryScratch& recoveryScratch() {
    static const RecoveryScratch scratch = [] {
        RecoveryScratch made;
        made.root = (fs::temp_directory_path() / ("lark-fuzz-recovery-" + std::to_string(getpid()))).string();
        made.target = made.root + "/target";
        made.outside = made.root + "/outside";
        made.staging = made.target + "/" + kZipStagingPrefix + "fuzz";
        return made;
    }();
    return scratch;
}

uint64_t inodeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

}  // namespace

void fuzzUnpackRecovery(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const uint8_t layout = input.byte();
    const RecoveryScratch& scratch = recoveryScratch();
    std::error_code ignored;
    fs::remove_all(scratch.root, ignored);
    fs::create_directories(scratch.outside, ignored);
    fs::create_directories(scratch.target + "/res", ignored);
    fs::create_directories(scratch.target + "/empty", ignored);
    fs::create_directories(scratch.staging, ignored);
    auto writeText = [](const std::string& path, const std::string& text) {
        fuzzCheck(writeScratchFile(path, text), kRecoveryTarget, "the scratch folder can be written");
    };
    writeText(scratch.outside + "/victim", "victim");
    writeText(scratch.target + "/keep", "keep");
    writeText(scratch.target + "/res/a", "old a");
    fuzzCheck(::symlink("../outside", (scratch.target + "/link").c_str()) == 0, kRecoveryTarget,
              "the planted link can be made");
    const size_t held = layout & 7;
    for (size_t i = 0; i < held; ++i)
        writeText(scratch.staging + "/" + std::to_string(i), "held " + std::to_string(i));
    if (layout & 8) writeText(scratch.staging + "/0.was", "set aside");
    if (layout & 16) writeText(scratch.staging + "/placed", "");

    const std::string bytes(reinterpret_cast<const char*>(input.restInPlace()), input.remaining());
    UnpackJournal journal;
    std::string reason;
    const bool decodes = unpackjournal::decode(bytes, &journal, &reason);
    bool namesEmptyFolder = false;
    if (decodes) {
        const uint64_t known[] = {inodeOf(scratch.target + "/keep"),    inodeOf(scratch.target + "/res/a"),
                                  inodeOf(scratch.outside + "/victim"), inodeOf(scratch.staging + "/0"),
                                  inodeOf(scratch.staging + "/1"),      inodeOf(scratch.staging + "/2"),
                                  inodeOf(scratch.staging + "/3"),      inodeOf(scratch.staging + "/4")};
        for (UnpackJournalFile& file : journal.files) {
            if (file.inode < 8) file.inode = known[file.inode];
            fuzzCheck(confinedpath::namesEntryBelow(file.path) && !pathNamesZipStagingFolder(file.path),
                      kRecoveryTarget, "a decoded path is confined");
        }
        const uint64_t folders[] = {inodeOf(scratch.target + "/res"), inodeOf(scratch.target + "/empty")};
        for (UnpackJournalFolder& folder : journal.madeFolders) {
            if (folder.inode < 2) folder.inode = folders[folder.inode];
            namesEmptyFolder = namesEmptyFolder || folder.inode == folders[1];
            fuzzCheck(confinedpath::namesEntryBelow(folder.path) && !pathNamesZipStagingFolder(folder.path),
                      kRecoveryTarget, "a decoded folder is confined");
        }
        if (journal.stagingInode < 8) journal.stagingInode = inodeOf(scratch.staging);
    }
    writeText(scratch.staging + "/journal", decodes ? unpackjournal::encode(journal) : bytes);
    const auto targetBefore = listBelow(scratch.target, Listed::Bytes);
    const auto outsideBefore = listBelow(scratch.outside, Listed::Bytes);

    const bool whole = ZipUnpacker::recoverInterrupted(scratch.target);

    for (const auto& [path, kind] : listBelow(scratch.root, Listed::Bytes)) {
        fuzzCheck(path == "outside" || path == "target" || path.rfind("target/", 0) == 0 ||
                      path.rfind("outside/", 0) == 0,
                  kRecoveryTarget, "nothing appears outside the target");
    }
    fuzzCheck(listBelow(scratch.outside, Listed::Bytes) == outsideBefore, kRecoveryTarget,
              "nothing outside the target changes");
    if (!decodes) {
        fuzzCheck(listBelow(scratch.target, Listed::Bytes) == targetBefore, kRecoveryTarget,
                  "a refused journal leaves the target as it was");
    }
    if (decodes && journal.format >= 2 && !namesEmptyFolder) {
        fuzzCheck(fs::is_directory(scratch.target + "/empty"), kRecoveryTarget,
                  "a folder the journal does not name by its inode stays");
    }
    if (whole) {
        fuzzCheck(!fs::exists(fs::symlink_status(scratch.staging)), kRecoveryTarget,
                  "a target reported whole holds no staging folder");
    }
    fs::remove_all(scratch.root, ignored);
}

}  // namespace fuzz
}  // namespace lark
