// WAV files into AMR: the chunk walk over any bytes either refuses (no
// output at all) or finds 16-bit mono 8000 Hz samples, of which every whole
// 160-sample frame inside the file becomes one 32-byte AMR frame.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ios/voice/VoiceConverter.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/VoiceScratch.h"

namespace lark {
namespace fuzz {

void fuzzWavWalk(const uint8_t* data, size_t size) {
    const std::string folder = voiceScratchWith("in.wav", data, size);
    const int frames = pelu::convertWavToAmr(folder + "/in.wav", folder + "/out.amr", 1, 16);
    struct stat info {};
    const bool made = stat((folder + "/out.amr").c_str(), &info) == 0;
    fuzzCheck(frames >= 0, "WavWalk", "a frame count");
    fuzzCheck(made || frames == 0, "WavWalk", "frames only with an output");
    if (made) {
        fuzzCheck(info.st_size == 6 + static_cast<off_t>(frames) * 32, "WavWalk",
                  "magic and 32 bytes a frame");
        fuzzCheck(static_cast<size_t>(frames) * 320 + 44 <= size, "WavWalk",
                  "frames only from samples in the file");
    }
    fuzzCheck(voiceScratchEntries() == (made ? 2u : 1u), "WavWalk", "no temporary file left");
}

}  // namespace fuzz
}  // namespace lark
