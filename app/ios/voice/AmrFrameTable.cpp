#include "app/ios/voice/AmrFrameTable.h"

namespace pelu {

int amrFrameSize(uint8_t headerByte) {
    // size = round-half-up(rate / 50 / 8) + 1 for the speech modes; the
    // comfort-noise frame holds 39 bits; "no data" only its header.
    static constexpr int kSizes[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    return kSizes[(headerByte >> 3) & 0x0F];
}

}  // namespace pelu
