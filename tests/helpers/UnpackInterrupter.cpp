// Unpacks an archive and stops itself at a seam, as a kill would: the
// tests' way to leave an unpack cut short at a known point, never by a
// timed race. Or recovers a target, as an updater starting on it does: the
// tests run either under strace to kill it or fail a call at any step.
//
//   lark_unpack_interrupter <archive> <target> staged|placed <count> kill|stop
//   lark_unpack_interrupter recover <target>
//
// Once `count` entries are staged (inflated, before anything moves) or
// placed, it sends itself SIGKILL, or SIGSTOP (the test continues it). Exit
// 0 when the unpack (or recovery) ran to its end and succeeded, 1 when it
// failed, 2 for bad arguments.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lark/platform/ZipUnpacker.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "recover") == 0) {
        return lark::ZipUnpacker::recoverInterrupted(argv[2]) ? 0 : 1;
    }
    if (argc != 6 || (std::strcmp(argv[3], "staged") != 0 && std::strcmp(argv[3], "placed") != 0) ||
        (std::strcmp(argv[5], "kill") != 0 && std::strcmp(argv[5], "stop") != 0)) {
        std::fprintf(stderr,
                     "usage: %s <archive> <target> staged|placed <count> kill|stop | recover <target>\n",
                     argv[0]);
        return 2;
    }
    const size_t count = std::strtoul(argv[4], nullptr, 10);
    const int signal = std::strcmp(argv[5], "kill") == 0 ? SIGKILL : SIGSTOP;
    size_t seen = 0;
    auto seam = [&seen, count, signal](const std::string&) {
        if (++seen == count) ::raise(signal);
    };
    lark::ZipUnpacker unpacker;
    if (std::strcmp(argv[3], "staged") == 0) {
        unpacker.setEntryStaged(seam);
    } else {
        unpacker.setEntryPlaced(seam);
    }
    return unpacker.unpack(argv[1], argv[2]) ? 0 : 1;
}
