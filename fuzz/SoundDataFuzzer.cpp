// The sound files' PCM readers (readWaveAudioData, readConvertedAudioData)
// over any bytes. Input: a byte whose bit 0 picks the reader (0 wave, 1
// converted), then the file's bytes, handed over as an in-memory file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/audio/ios/SoundDataReader.h"

namespace lark {
namespace fuzz {

// Copies the input into an anonymous in-memory file, passes its path to one of the two PCM readers
// and checks what comes back. A reader that returns nothing ends the run without complaint, while
// a returned clip must have a known format, whole frames and a sample rate in range. The
// descriptor stays open until the reader is done, because the path refers to it.
void fuzzSoundData(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const bool converted = input.flag();
    const Bytes file = input.rest();
    const int fd = memfd_create("sound", 0);
    if (fd < 0) {
        return;
    }
    // An empty input needs no write, as the new file already has length zero. A short write counts
    // as failure and skips the readers.
    const bool written =
        file.empty() || write(fd, file.data(), file.size()) == static_cast<ssize_t>(file.size());
    if (written) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        const std::optional<OpenALAudioData> pcm =
            converted ? readConvertedAudioData(path) : readWaveAudioData(path);
        if (pcm) {
            int frameBytes = 0;
            switch (pcm->format) {
                case AL_FORMAT_MONO8:
                    frameBytes = 1;
                    break;
                case AL_FORMAT_MONO16:
                case AL_FORMAT_STEREO8:
                    frameBytes = 2;
                    break;
                case AL_FORMAT_STEREO16:
                    frameBytes = 4;
                    break;
                default:
                    break;
            }
            // Comes before the whole-frames check, which divides by frameBytes. Six bytes of
            // 16-bit stereo fail there, as 6 % 4 is 2.
            fuzzCheck(frameBytes != 0, "SoundData", "a format OpenAL takes");
            fuzzCheck(!converted || frameBytes % 2 == 0, "SoundData", "converted samples are 16-bit");
            fuzzCheck(pcm->size() > 0 && pcm->size() % frameBytes == 0, "SoundData", "whole frames");
            fuzzCheck(pcm->frequency >= 1 && pcm->frequency <= 384000, "SoundData", "a sample rate in range");
            touch(pcm->bytes.data(), pcm->bytes.size());
        }
    }
    close(fd);
}

}  // namespace fuzz
}  // namespace lark
