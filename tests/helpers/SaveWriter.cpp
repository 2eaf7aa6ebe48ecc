// Saves a file as a game does, in a process of its own, for the tests that
// kill a save at any step (under strace, tests/support/UnpackInterrupter.h)
// or cut it short while its bytes are written.
//
//   lark_save_writer <path> <bytes> <byte> [kill-midway|stop-midway]
//
// Writes <bytes> bytes of the value <byte> (0-255) to <path> through the
// file utilities. With kill-midway it sends itself SIGKILL once half the
// bytes are written into the temporary; with stop-midway SIGSTOP (a copy of
// the game stopped in the middle of a save, holding its temporary), and it
// finishes the save when continued. Exit 0 when the save succeeded, 1 when
// it failed, 2 for bad arguments.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lark/base/Data.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/WholeFileWrite.h"

int main(int argc, char** argv) {
    const bool stop = argc == 5 && std::strcmp(argv[4], "stop-midway") == 0;
    const bool midway = (argc == 5 && std::strcmp(argv[4], "kill-midway") == 0) || stop;
    if (argc != 4 && !midway) {
        std::fprintf(stderr, "usage: %s <path> <bytes> <byte> [kill-midway|stop-midway]\n", argv[0]);
        return 2;
    }
    const size_t size = std::strtoull(argv[2], nullptr, 10);
    const std::string bytes(size, static_cast<char>(std::atoi(argv[3])));
    if (midway) {
        const bool saved = lark::posixfs::writeFileAtomically(argv[1], [&bytes, stop](int fd) {
            const size_t half = bytes.size() / 2;
            if (!lark::posixfs::writeAll(fd, bytes.data(), half)) return false;
            ::raise(stop ? SIGSTOP : SIGKILL);
            return lark::posixfs::writeAll(fd, bytes.data() + half, bytes.size() - half);
        });
        return saved ? 0 : 1;
    }
    lark::FileUtils* files = lark::FileUtils::getInstance();
    return files != nullptr && files->writeStringToFile(bytes, argv[1]) ? 0 : 1;
}
