// Recovery of staging folders no unpack wrote, the sizes that once cost
// minutes, each beside a reference in the same run: a look at every path
// the journals name (one lstat each from the target, the least any
// recovery of them could do), or for many folders, removing as many
// folders of the same contents.
// - the planted package: a zip whose entries make a chain of 1,000 folders
//   and a journal of 30,000 paths up to 1,000 folders deep in "res" (of the
//   earlier format, as a package could plant it). The unpacker now refuses
//   the package; laid as an earlier version let it through (Python's
//   zipfile), the journal's recovery is timed;
// - the same 30,000 paths in a journal naming its staging folder's inode,
//   as only an unpack could write it: recovery walks every path;
// - a 46 MB journal of that kind (paths 760 folders deep);
// - 10,000 staging folders, each with a journal of one file.
// Printed: the medians and the ratios. Target: every recovery under 10 s.
//
//   lark_unpack_recovery_bench [rounds]
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "lark/platform/UnpackJournal.h"
#include "lark/platform/UnpackStagingName.h"
#include "lark/platform/ZipUnpacker.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr size_t kDepth = 1000;
constexpr size_t kPlantedFiles = 30000;

// The package: the chain of folders "res/d/.../d/" and, beside it, the
// journal of the earlier format; argv: archive, the journal file.
const char* const kMakePlantedPackage = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("res/" + "d/" * 999, b"")
    z.write(sys.argv[2], "res/.lark-unpack-1/journal")
)PY";

// zipfile makes each folder's parents recursively.
const char* const kExtract = R"PY(
import sys, zipfile
sys.setrecursionlimit(10000)
zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])
)PY";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsOf(const std::function<void()>& run) {
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

bool runPython(const std::string& work, const char* script, const std::string& arguments) {
    const std::string path = work + "/script.py";
    std::ofstream(path) << script;
    return std::system(("python3 " + path + " " + arguments).c_str()) == 0;
}

std::string chain(size_t depth) {
    std::string path;
    for (size_t i = 0; i < depth; ++i) path += "d/";
    return path;
}

// File i of the planted journal lies 1 + i % kDepth folders deep.
lark::UnpackJournal plantedJournal(uint32_t format, size_t files, size_t depth) {
    lark::UnpackJournal journal;
    journal.format = format;
    const std::string deepest = chain(depth - 1);
    for (size_t i = 0; i < files; ++i) {
        const size_t at = 2 * (i % depth);
        journal.files.push_back({i, 1000000 + i, false, deepest.substr(0, at) + "f" + std::to_string(i)});
    }
    return journal;
}

uint64_t inodeOf(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Lays the staging folder with the journal in the target (the chain of
// folders being there); in the later format it names the folder's inode.
void plant(const std::string& target, const std::string& name, lark::UnpackJournal journal) {
    const std::string folder = target + "/" + lark::kZipStagingPrefix + name;
    fs::create_directories(folder);
    if (journal.format >= 2) journal.stagingInode = inodeOf(folder);
    std::ofstream(folder + "/journal", std::ios::binary) << lark::unpackjournal::encode(journal);
}

// An lstat of every path the journal names, from the target.
double lookAtEveryPath(const std::string& target, const lark::UnpackJournal& journal) {
    return secondsOf([&] {
        struct stat st;
        for (const lark::UnpackJournalFile& file : journal.files)
            ::lstat((target + "/" + file.path).c_str(), &st);
    });
}

void report(const char* what, const std::vector<double>& ours, const std::vector<double>& reference,
            const char* referenceName) {
    const double a = median(ours), b = median(reference);
    std::printf(
        "%s\n  recovery            median %.3f s over %zu rounds\n  %-19s median %.3f s   ratio %.1fx\n",
        what, a, ours.size(), referenceName, b, a / b);
}

bool benchJournal(const std::string& work, const char* what, const lark::UnpackJournal& journal, size_t depth,
                  int rounds) {
    std::vector<double> ours, reference;
    const std::string target = work + "/target";
    for (int round = 0; round < rounds; ++round) {
        std::error_code error;
        fs::remove_all(target, error);
        fs::create_directories(target + "/" + chain(depth - 1), error);
        plant(target, "planted", journal);
        reference.push_back(lookAtEveryPath(target, journal));
        bool whole = false;
        ours.push_back(secondsOf([&] { whole = lark::ZipUnpacker::recoverInterrupted(target); }));
        if (!whole || fs::exists(target + "/" + lark::kZipStagingPrefix + "planted")) return false;
    }
    std::printf("(%.1f MB journal) ", double(lark::unpackjournal::encode(journal).size()) / 1e6);
    report(what, ours, reference, "an lstat a path");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::string work = (fs::temp_directory_path() / "lark-recovery-bench-XXXXXX").string();
    if (::mkdtemp(work.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    bool ok = true;

    // The planted package, refused, then laid as an earlier version let it.
    const lark::UnpackJournal earlier = plantedJournal(1, kPlantedFiles, kDepth);
    const std::string journalFile = work + "/journal", archive = work + "/planted.zip";
    std::ofstream(journalFile, std::ios::binary) << lark::unpackjournal::encode(earlier);
    ok = runPython(work, kMakePlantedPackage, archive + " " + journalFile);
    std::error_code error;
    std::printf("the planted package: %.0f KB\n", double(fs::file_size(archive, error)) / 1e3);
    const std::string storage = work + "/storage";
    fs::create_directories(storage, error);
    lark::ZipUnpacker unpacker;
    if (ok && unpacker.unpack(archive, storage)) {
        std::fprintf(stderr, "the planted package was unpacked\n");
        ok = false;
    }
    std::vector<double> planted, plantedReference;
    for (int round = 0; round < rounds && ok; ++round) {
        fs::remove_all(storage, error);
        ok = runPython(work, kExtract, archive + " " + storage);
        plantedReference.push_back(lookAtEveryPath(storage + "/res", earlier));
        planted.push_back(
            secondsOf([&] { ok = ok && lark::ZipUnpacker::recoverInterrupted(storage + "/res"); }));
    }
    if (ok) report("its journal's recovery (earlier format)", planted, plantedReference, "an lstat a path");

    // Journals only an unpack could write: every path is walked.
    ok = ok && benchJournal(work, "30,000 paths up to 1,000 folders deep, the staging folder's inode",
                            plantedJournal(2, kPlantedFiles, kDepth), kDepth, rounds);
    lark::UnpackJournal large = plantedJournal(2, 30000, 760);
    for (lark::UnpackJournalFile& file : large.files)
        file.path = chain(759) + "f" + std::to_string(file.index);
    ok = ok && benchJournal(work, "30,000 paths 760 folders deep", large, 760, rounds);

    // Many folders.
    std::vector<double> many, manyReference;
    const std::string target = work + "/many";
    for (int round = 0; round < rounds && ok; ++round) {
        auto lay = [&] {
            fs::remove_all(target, error);
            fs::create_directories(target, error);
            for (int i = 0; i < 10000; ++i) {
                lark::UnpackJournal one;
                one.files = {{0, 1, false, "gone-" + std::to_string(i)}};
                plant(target, std::to_string(i), one);
            }
        };
        lay();
        manyReference.push_back(secondsOf([&] {
            for (int i = 0; i < 10000; ++i) {
                fs::remove_all(target + "/" + lark::kZipStagingPrefix + std::to_string(i), error);
            }
        }));
        lay();
        many.push_back(secondsOf([&] { ok = lark::ZipUnpacker::recoverInterrupted(target); }));
    }
    if (ok) report("10,000 staging folders", many, manyReference, "removing them");

    fs::remove_all(work, error);
    if (!ok) std::fprintf(stderr, "a recovery did not end whole\n");
    return ok ? 0 : 1;
}
