/*
 * Builds RGBA pixels from 64-bit PVRTC words, each holding modulation bits and two low-resolution
 * colours, A and B. The pixel loop finds the four words whose centres surround a pixel, twiddle
 * turns their coordinates into storage positions, and Neighbourhood keeps them unpacked while the
 * walk stays between the same centres. Both colours are then interpolated across those centres and
 * mixed by the pixel's modulation weight. Size checks come first, because the masking and the word
 * lookups rely on power-of-two sizes and a complete input.
 */
#include "lark/platform/PvrtcDecoder.h"

#include <cstdint>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/platform/ContainerBytes.h"

namespace lark {
namespace {

using container::isPowerOfTwo;
using container::readLE32;

constexpr size_t kWordSize = 8;
// Share of colour B in eighths, indexed by the 2-bit modulation value: 0 is all A, 8 is all B.
constexpr int kWeights[4] = {0, 3, 5, 8};
// Used for 4-bit words with the mode bit set. Values 1 and 2 both mean an even mix, and 2 also
// makes the pixel transparent.
constexpr int kPunchThroughWeights[4] = {0, 4, 4, 8};

// (v - back) mod n for a power-of-two n, never negative: the texture wraps
// at its edges.
inline uint32_t wrapBack(uint32_t v, uint32_t back, uint32_t n) {
    // The unsigned subtraction may wrap below zero, but n divides 2^32, so the mask still gives
    // the right remainder: v = 0, back = 2, n = 8 gives 6.
    return (v - back) & (n - 1);
}

struct Colour {
    int channel[4];  // red, green, blue (5 bits), alpha (4 bits)
};

// Colour A is the low half with bit 0 (the mode bit) cleared, colour B the
// high half; they widen their short blue fields differently.
Colour unpackColour(uint32_t v, bool isColourA) {
    Colour c;
    // Bit 15 set means an opaque colour with 5-bit fields. Colour A lost its lowest blue bit to
    // the mode bit, so the top bit is copied there: 30 becomes 31.
    if (v & 0x8000) {
        c.channel[0] = int((v >> 10) & 0x1F);
        c.channel[1] = int((v >> 5) & 0x1F);
        int blue = int(v & 0x1F);
        if (isColourA) {
            blue |= blue >> 4;
        }
        c.channel[2] = blue;
        c.channel[3] = 15;
    } else {
        // The translucent form has 4-bit red and green. Each is shifted up by one and its top bit
        // copied into the gap, so 15 becomes 30 and then 31.
        int red = int((v >> 7) & 0x1E);
        c.channel[0] = red | (red >> 4);
        int green = int((v >> 3) & 0x1E);
        c.channel[1] = green | (green >> 4);
        int blue = int(v & 0xF) << 1;
        // Colour A has three blue bits here and needs two filled (28 becomes 31); colour B has
        // four and needs one.
        blue |= isColourA ? blue >> 3 : blue >> 4;
        c.channel[2] = blue;
        // Three alpha bits land in bits 1 to 3, so this form reaches 14 at most; 15 comes only
        // from the opaque form.
        c.channel[3] = int((v >> 11) & 0xE);
    }
    return c;
}

// Index of word (wx, wy) in the stored order: coordinate bits interleaved
// (y in even bits) up to the smaller count, the larger coordinate's
// remaining bits above them.
size_t twiddle(uint32_t wx, uint32_t wy, uint32_t across, uint32_t down) {
    // Example for 8 x 4 words: word (5, 2) interleaves two bits of each coordinate into 6, and the
    // remaining wx bit adds 1 << 4, giving index 22.
    const uint32_t smaller = across < down ? across : down;
    size_t index = 0;
    unsigned b = 0;
    for (; (uint64_t(1) << b) < smaller; ++b) {
        index |= size_t((wy >> b) & 1) << (2 * b);
        index |= size_t((wx >> b) & 1) << (2 * b + 1);
    }
    const uint32_t rest = across > down ? wx >> b : wy >> b;
    index |= size_t(rest) << (2 * b);
    return index;
}

// The four words around a pixel, unpacked: colours A and B of P, Q, R, S
// and their modulation spread over an 8 x 16 grid.
struct Neighbourhood {
    // No real index equals SIZE_MAX, so the first comparison fails and the arrays below are filled
    // before they are read.
    size_t words[4] = {SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
    Colour colourA[4];
    Colour colourB[4];
    unsigned char value[8][16];
    unsigned char mode[8][16];

    void unpack(const unsigned char* data, const size_t newWords[4], bool do2bitMode) {
        const int wordWidth = do2bitMode ? 8 : 4;
        for (int n = 0; n < 4; ++n) {
            words[n] = newWords[n];
            const unsigned char* word = data + newWords[n] * kWordSize;
            const uint32_t modulation = readLE32(word);
            const uint32_t colours = readLE32(word + 4);
            const unsigned char wordMode = colours & 1;
            colourA[n] = unpackColour(colours & 0xFFFE, true);
            colourB[n] = unpackColour(colours >> 16, false);

            // P is top left, Q top right, R bottom left and S bottom right. In 4-bit mode only the
            // left 8 columns are filled.
            const int row0 = (n / 2) * 4;
            const int column0 = (n % 2) * wordWidth;
            // Each layout uses up exactly 32 modulation bits: 16 pixels of 2 bits, 32 pixels of 1
            // bit, or 2 bits for every other pixel of 32 in a checkerboard.
            int shift = 0;
            for (int r = 0; r < 4; ++r) {
                for (int c = 0; c < wordWidth; ++c) {
                    mode[row0 + r][column0 + c] = wordMode;
                    if (!do2bitMode) {
                        value[row0 + r][column0 + c] = (modulation >> shift) & 3;
                        shift += 2;
                    } else if (wordMode == 0) {
                        // A single bit can only choose an end: 3 has weight 8 (all B), 0 has
                        // weight 0 (all A).
                        value[row0 + r][column0 + c] = ((modulation >> shift) & 1) ? 3 : 0;
                        shift += 1;
                    } else if (((r + c) & 1) == 0) {
                        value[row0 + r][column0 + c] = (modulation >> shift) & 3;
                        shift += 2;
                    } else {
                        value[row0 + r][column0 + c] = 0;  // filled in from neighbours
                    }
                }
            }
        }
    }
};

}  // namespace

bool pvrtcDecompress(const unsigned char* in, size_t inLength, uint32_t width, uint32_t height,
                     unsigned char* out, bool do2bitMode) {
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height)) {
        log("PVRTC: %u x %u is not a power-of-two size", width, height);
        return false;
    }
    // The data always holds at least 2 x 2 words; a smaller texture is the
    // top-left corner of that one, decoded with its wrap-around.
    const uint32_t wordWidth = do2bitMode ? 8 : 4;
    // A 4 x 4 texture in 4-bit mode is thus treated as 8 x 8: 2 x 2 words, 32 bytes needed.
    const uint32_t fullWidth = width > 2 * wordWidth ? width : 2 * wordWidth;
    const uint32_t fullHeight = height > 8 ? height : 8;
    const uint32_t across = fullWidth / wordWidth;
    const uint32_t down = fullHeight / 4;
    const size_t needed = size_t(across) * down * kWordSize;
    if (in == nullptr || out == nullptr || inLength < needed) {
        log("PVRTC: %zu bytes of words for %u x %u pixels, %zu needed", in ? inLength : 0, width, height,
            needed);
        return false;
    }

    const int scale = do2bitMode ? 8 : 4;
    const uint32_t halfWord = wordWidth / 2;
    const unsigned wordShift = do2bitMode ? 3 : 2;
    Neighbourhood around;
    // Not a possible word coordinate, so the first pixel loads its words.
    uint32_t lastWx0 = UINT32_MAX;
    uint32_t lastWy0 = UINT32_MAX;
    for (uint32_t y = 0; y < height; ++y) {
        // Colours belong to word centres, so the upper word is found half a word back. Row 0 of an
        // 8-row texture wraps to row 6, which is word row 1.
        const uint32_t wy0 = wrapBack(y, 2, fullHeight) >> 2;
        const uint32_t wy1 = (wy0 + 1) % down;
        const uint32_t ym = y % 4;
        // Row within the 8-row grid, from 2 to 5; v is its distance, 0 to 3, below the upper
        // words' centre. Row 0 gives yLocal 4 and v 2, the first row of the lower words.
        const int yLocal = int(ym < 2 ? ym + 4 : ym);
        const int v = yLocal - 2;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t wx0 = wrapBack(x, halfWord, fullWidth) >> wordShift;
            if (wx0 != lastWx0 || wy0 != lastWy0) {
                lastWx0 = wx0;
                lastWy0 = wy0;
                const uint32_t wx1 = (wx0 + 1) % across;
                const size_t words[4] = {twiddle(wx0, wy0, across, down), twiddle(wx1, wy0, across, down),
                                         twiddle(wx0, wy1, across, down), twiddle(wx1, wy1, across, down)};
                if (std::memcmp(words, around.words, sizeof words) != 0) {
                    around.unpack(in, words, do2bitMode);
                }
            }

            int xLocal;
            int u;
            if (do2bitMode) {
                const uint32_t xm = x % 8;
                // Columns run from 4 to 11 here, so u is 0 to 7 and a neighbour on either side is
                // still inside the grid.
                xLocal = int(xm < 4 ? xm + 8 : xm);
                u = xLocal - 4;
            } else {
                const uint32_t xm = x % 4;
                xLocal = int(xm < 2 ? xm + 4 : xm);
                u = xLocal - 2;
            }

            int a[4];
            int b[4];
            for (int ch = 0; ch < 4; ++ch) {
                for (int which = 0; which < 2; ++which) {
                    const Colour* colours = which == 0 ? around.colourA : around.colourB;
                    const int p = colours[0].channel[ch];
                    const int q = colours[1].channel[ch];
                    const int r = colours[2].channel[ch];
                    const int s = colours[3].channel[ch];
                    const int t1 = p * scale + u * (q - p);
                    const int t2 = r * scale + u * (s - r);
                    // Bilinear blend without division: c is now 16 times the channel in 4-bit mode
                    // and 32 times in 2-bit mode.
                    int c = t1 * 4 + v * (t2 - t1);
                    if (ch < 3) {
                        // Brings both modes to 8 times the 5-bit value, then copies the top bits
                        // down to fill a byte: 31 gives 248, plus 7 is 255.
                        c >>= do2bitMode ? 2 : 1;
                        c += c >> 5;
                    } else {
                        if (do2bitMode) {
                            c >>= 1;
                        }
                        // Alpha stands at 16 times its 4-bit value here, so 15 gives 240, plus 15
                        // is 255.
                        c += c >> 4;
                    }
                    (which == 0 ? a : b)[ch] = c;
                }
            }

            const int value = around.value[yLocal][xLocal];
            int m;
            bool transparent = false;
            if (around.mode[yLocal][xLocal] == 0) {
                m = kWeights[value];
            } else if (do2bitMode) {
                if (((x + y) & 1) == 0) {
                    m = kWeights[value];
                } else {
                    // This pixel has no stored value, so it takes the rounded mean of its four
                    // neighbours' weights. They may lie in another word, which is why all four
                    // words are unpacked together.
                    m = (kWeights[around.value[yLocal - 1][xLocal]] +
                         kWeights[around.value[yLocal + 1][xLocal]] +
                         kWeights[around.value[yLocal][xLocal - 1]] +
                         kWeights[around.value[yLocal][xLocal + 1]] + 2) /
                        4;
                }
            } else {
                m = kPunchThroughWeights[value];
                transparent = value == 2;
            }

            // Rows are spaced by the requested width, not fullWidth, so a small texture comes out
            // tightly packed.
            unsigned char* pixel = out + (size_t(y) * width + x) * 4;
            for (int ch = 0; ch < 4; ++ch) {
                // The sum lies between 8 * a and 8 * b, so the result stays within a byte: a = 0,
                // b = 255, m = 3 gives 765 >> 3 = 95.
                pixel[ch] = static_cast<unsigned char>((a[ch] * 8 + m * (b[ch] - a[ch])) >> 3);
            }
            if (transparent) {
                pixel[3] = 0;
            }
        }
    }
    return true;
}

}  // namespace lark
