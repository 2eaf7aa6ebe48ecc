// ZipEntryReader::read: an archive file of the input's bytes. Input: a byte
// giving the entry name's length (modulo 32), the name, a byte choosing the
// size cap (2^(byte mod 21) bytes), then the archive.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFiles.h"
#include "lark/platform/ZipEntryReader.h"

namespace lark {
namespace fuzz {
namespace {

// One file per process, written again for every input.
std::string archivePath() {
    return (std::filesystem::temp_directory_path() / ("lark-fuzz-" + std::to_string(getpid()) + ".zip"))
        .string();
}

}  // namespace

void fuzzZipEntry(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::string name = input.takeText(input.byte() % 32);
    const size_t cap = size_t(1) << (input.byte() % 21);
    const Bytes archive = input.rest();
    const std::string path = archivePath();
    fuzzCheck(writeScratchFile(path, archive.data(), archive.size()), "ZipEntry",
              "the archive file can be written");

    ssize_t length = -1;
    unsigned char* entry = ZipEntryReader::read(path, name, &length, cap);
    if (entry != nullptr) {
        fuzzCheck(length >= 0 && size_t(length) <= cap, "ZipEntry", "an entry read stays within the cap");
        touch(entry, size_t(length));
    } else {
        fuzzCheck(length == 0, "ZipEntry", "a failure reports size 0");
    }
    std::free(entry);
    std::remove(path.c_str());
}

}  // namespace fuzz
}  // namespace lark
