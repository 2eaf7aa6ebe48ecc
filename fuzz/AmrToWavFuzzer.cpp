// AMR files into WAV: any bytes after the magic (the input, behind "#!AMR\n"
// unless its first byte is 'x', then the input as it is) convert to a WAV
// file of exactly one 48-byte header and 320 bytes per frame counted, or
// to nothing at all; no temporary file stays.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/ios/voice/VoiceConverter.h"
#include "fuzz/FuzzChecks.h"
#include "fuzz/VoiceScratch.h"

namespace lark {
namespace fuzz {

void fuzzAmrToWav(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty() || bytes[0] != 'x') {
        bytes = "#!AMR\n" + bytes;
    }
    const std::string folder =
        voiceScratchWith("in.amr", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const int frames = pelu::convertAmrToWav(folder + "/in.amr", folder + "/out.wav");
    struct stat info {};
    const bool made = stat((folder + "/out.wav").c_str(), &info) == 0;
    fuzzCheck(made == (frames > 0), "AmrToWav", "output made exactly when frames were decoded");
    if (made) {
        fuzzCheck(info.st_size == 48 + static_cast<off_t>(frames) * 320, "AmrToWav",
                  "48 + 320 bytes a frame");
        fuzzCheck(static_cast<size_t>(frames) <= bytes.size(), "AmrToWav", "no frame without a byte");
    }
    fuzzCheck(voiceScratchEntries() == (made ? 2u : 1u), "AmrToWav", "no temporary file left");
}

}  // namespace fuzz
}  // namespace lark
