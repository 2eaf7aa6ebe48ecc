// The zip unpacker against `unzip -q -o` in one run, on archives written by
// Python's zipfile:
// - 2,000 files, half text and half random bytes, about 19 MiB packed: the
//   cost of inflating and writing;
// - 10,000 and 160,000 empty files in 400 folders: the cost of each entry
//   (names checked, staged, moved, kept until all are in place), which must
//   grow with the count alone, as unzip's does: the two ratios stay close.
// Each round unpacks into a fresh empty folder with both, alternating which
// goes first; the medians and their ratio are printed. The unpacker checks
// every name, stages each file and renames it into place; unzip writes
// straight into the folder. The unpacker also waits for what it wrote to
// reach the disk before it reports success (a power cut must leave a target
// it can put back), which unzip never does: the second reference is unzip
// followed by a sync of the file system, the same promise made the plain way.
//
//   lark_unpack_bench [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "lark/platform/ZipUnpacker.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const char* const kMakeFilesArchive = R"PY(
import random, sys, zipfile
rng = random.Random(37)
words = ("sprite node action layer texture scene label button scroll cache frame batch "
         "update manifest asset version search path package").split()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for i in range(1000):
        text = " ".join(rng.choice(words) for _ in range(3300)).encode()
        z.writestr("res/text/%02d/file%04d.txt" % (i % 40, i), text)
        z.writestr("res/bin/%02d/blob%04d.bin" % (i % 40, i), rng.randbytes(16400))
)PY";

const char* const kMakeEntriesArchive = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for i in range(int(sys.argv[2])):
        z.writestr("e/%03d/%06d.txt" % (i * 400 // int(sys.argv[2]), i), b"")
)PY";

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double seconds(Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
}

bool makeArchive(const std::string& work, const char* script, const std::string& archive,
                 const std::string& argument = "") {
    const std::string path = work + "/make.py";
    FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) return false;
    std::fputs(script, file);
    std::fclose(file);
    return std::system(("python3 " + path + " " + archive + " " + argument).c_str()) == 0;
}

// Unpacks the archive with both, `rounds` times; prints the medians and
// their ratio. False when an unpack failed.
bool compareWithUnzip(const std::string& work, const std::string& what, const std::string& archive,
                      int rounds) {
    std::error_code error;
    std::printf("%s, %.1f MiB packed\n", what.c_str(), double(fs::file_size(archive, error)) / (1 << 20));
    lark::ZipUnpacker unpacker;
    std::vector<double> ours, theirs, theirsSynced;
    bool ok = true;
    for (int round = 0; round < rounds && ok; ++round) {
        const std::string intoOurs = work + "/ours-" + std::to_string(round);
        const std::string intoTheirs = work + "/unzip-" + std::to_string(round);
        const std::string intoTheirsSynced = work + "/unzip-synced-" + std::to_string(round);
        for (const std::string& folder : {intoOurs, intoTheirs, intoTheirsSynced})
            fs::create_directories(folder, error);
        // Nothing another run left unwritten is charged to the first turn.
        ok &= std::system(("sync -f " + work).c_str()) == 0;
        for (int turn = 0; turn < 3; ++turn) {
            const auto start = Clock::now();
            switch ((round + turn) % 3) {
                case 0:
                    ok &= unpacker.unpack(archive, intoOurs);
                    ours.push_back(seconds(start));
                    break;
                case 1:
                    ok &= std::system(("unzip -q -o " + archive + " -d " + intoTheirs).c_str()) == 0;
                    theirs.push_back(seconds(start));
                    break;
                default:
                    ok &= std::system(("unzip -q -o " + archive + " -d " + intoTheirsSynced + " && sync -f " +
                                       intoTheirsSynced)
                                          .c_str()) == 0;
                    theirsSynced.push_back(seconds(start));
                    break;
            }
        }
        for (const std::string& folder : {intoOurs, intoTheirs, intoTheirsSynced})
            fs::remove_all(folder, error);
    }
    if (!ok) {
        std::fprintf(stderr, "an unpack failed\n");
        return false;
    }
    const double a = median(ours), b = median(theirs), c = median(theirsSynced);
    std::printf("  ZipUnpacker         median %.3f s over %d rounds\n", a, rounds);
    std::printf("  unzip -q -o         median %.3f s   ratio %.2fx\n", b, a / b);
    std::printf("  unzip, then sync -f median %.3f s   ratio %.2fx\n", c, a / c);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string work = (fs::temp_directory_path() / "lark-unpack-bench-XXXXXX").string();
    if (::mkdtemp(work.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string files = work + "/files.zip";
    bool ok = makeArchive(work, kMakeFilesArchive, files) &&
              compareWithUnzip(work, "2,000 files (target: at most 1.2x)", files, rounds);
    for (int entries : {10000, 160000}) {
        const std::string archive = work + "/entries-" + std::to_string(entries) + ".zip";
        ok = ok && makeArchive(work, kMakeEntriesArchive, archive, std::to_string(entries)) &&
             compareWithUnzip(work, std::to_string(entries) + " empty files", archive, rounds);
    }
    std::error_code error;
    fs::remove_all(work, error);
    if (!ok) std::fprintf(stderr, "an archive could not be written or unpacked\n");
    return ok ? 0 : 1;
}
