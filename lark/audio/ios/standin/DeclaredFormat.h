// What a sound file's header declares where libsndfile reports something
// else. libsndfile reads every AIFF rate below 1 Hz, 0 included, as 1 Hz
// (so a broken header becomes a sound hours long), and widens WAV samples
// narrower than a byte to 8 bits (so 7-bit data decodes as 8-bit data). The
// platform's audio-file service reports the header's own values; the readers
// check those.
#pragma once

#include <sndfile.h>

namespace lark {
namespace standin {

struct DeclaredFormat {
    // libsndfile's rate, but where it reads an AIFF rate below 1 Hz as 1 Hz,
    // the one the header states (its 80-bit float).
    double sampleRate = 0.0;
    // The width the header states for samples libsndfile reads as 8-bit
    // ones (WAV, RF64, AIFF); 0 for any other data.
    int bitsPerSample = 0;

    // Samples narrower than a byte: libsndfile would read them as 8-bit ones.
    bool narrowerThanAByte() const { return bitsPerSample > 0 && bitsPerSample < 8; }
};

// Reads the header's format chunk through libsndfile's chunk interface; the
// read position of the file is left where it was. Where a header holds more
// than one such chunk (libsndfile takes the last, the interface gives the
// first), libsndfile's values stand, so a check of these never lets through
// what a check of libsndfile's would refuse.
DeclaredFormat declaredFormatOf(SNDFILE* file, const SF_INFO& info);

}  // namespace standin
}  // namespace lark
