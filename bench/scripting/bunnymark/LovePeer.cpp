// LÖVE peer: one bunnymark cell through the love/ game of the workload.
#include "LovePeer.h"

#include <cstdlib>

#include "app/ios/MallocSettings.h"

namespace lark {
namespace bench {

// The shell's exit status is zero only when both lookups succeed; why is written only on failure.
bool lovePeerAvailable(std::string* why) {
    if (std::system("command -v love >/dev/null 2>&1 && command -v xvfb-run >/dev/null 2>&1") != 0) {
        *why = "love or xvfb-run is not installed";
        return false;
    }
    return true;
}

PeerFigures runLovePeer(int count, int size, bool mallocSettings) {
    // Each piece ends in a space, so the next assignment or the program name can follow directly.
    std::string command = "env BM_N=" + std::to_string(count) + " BM_SIZE=" + std::to_string(size) +
                          " BM_MODE=batch LP_NUM_THREADS=4 vblank_mode=0 ";
    if (mallocSettings) {
        // Malloc settings made in this process do not survive exec, and glibc reads its tunables
        // at startup, so they travel in the environment.
        command +=
            "GLIBC_TUNABLES=glibc.malloc.mmap_threshold=" + std::to_string(pelu::kMallocMmapThreshold) +
            ":glibc.malloc.trim_threshold=" + std::to_string(pelu::kMallocTrimThreshold) + " ";
    }
    // With -a, xvfb-run picks a free display number.
    command += "xvfb-run -a -s '-screen 0 1024x768x24' love '" LARK_BUNNYMARK_DIR "/love' 2>/dev/null";
    return parseResult(runForLine(command, "RESULT"));
}

}  // namespace bench
}  // namespace lark
