/*
 * Derives a key stream from the current key when first needed, caches it, and XORs it over the
 * caller's buffer. The lock covers the key and the cached pointer; decipher then works unlocked on
 * its own shared reference, so a key change does not disturb a buffer in progress.
 */
#include "lark/base/LkzCipher.h"

#include <memory>
#include <mutex>

namespace lark {
namespace {

using KeyStream = std::array<uint32_t, LkzCipher::kKeyStreamWords>;

struct CipherState {
    std::mutex lock;
    // Zero until set: the key of containers made by the engine's tools.
    LkzCipher::Key key{};
    // Null means not yet derived for the current key. The words never change once stored here, so
    // readers need no lock.
    std::shared_ptr<const KeyStream> stream;
};

CipherState& cipherState() {
    static CipherState state;
    return state;
}

// XXTEA (corrected Block TEA) encipherment of `v` in place.
void xxteaEncipher(uint32_t* v, std::size_t n, const LkzCipher::Key& key) {
    constexpr uint32_t kDelta = 0x9e3779b9;
    // Needs n of at least 2. For the 1024-word block 52 / n is 0, which leaves 6 rounds.
    unsigned rounds = 6 + static_cast<unsigned>(52 / n);
    uint32_t sum = 0;
    uint32_t z = v[n - 1];
    uint32_t y;
    do {
        sum += kDelta;
        const uint32_t e = (sum >> 2) & 3;
        // Declared outside the loop because the last word's step still uses it, as n - 1; that
        // word's right neighbour wraps round to v[0].
        std::size_t p;
        for (p = 0; p < n - 1; ++p) {
            y = v[p + 1];
            v[p] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
            z = v[p];
        }
        y = v[0];
        v[n - 1] += (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((sum ^ y) + (key[(p & 3) ^ e] ^ z));
        z = v[n - 1];
    } while (--rounds);
}

std::shared_ptr<const KeyStream> currentKeyStream() {
    CipherState& state = cipherState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.stream) {
        auto stream = std::make_shared<KeyStream>();
        stream->fill(0);
        xxteaEncipher(stream->data(), stream->size(), state.key);
        state.stream = std::move(stream);
    }
    return state.stream;
}

}  // namespace

void LkzCipher::setKey(const Key& key) {
    CipherState& state = cipherState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.key == key && state.stream) return;
    state.key = key;
    // Drops only this reference; a decipher still running keeps the old stream alive.
    state.stream.reset();
}

void LkzCipher::decipher(unsigned char* bytes, std::size_t length) {
    const std::size_t words = length / 4;
    if (words == 0) return;
    const std::shared_ptr<const KeyStream> stream = currentKeyStream();
    std::size_t k = 0;
    auto xorWord = [&](std::size_t i) {
        unsigned char* word = bytes + i * 4;
        const uint32_t mask = (*stream)[k];
        word[0] ^= static_cast<unsigned char>(mask);
        word[1] ^= static_cast<unsigned char>(mask >> 8);
        word[2] ^= static_cast<unsigned char>(mask >> 16);
        word[3] ^= static_cast<unsigned char>(mask >> 24);
        // Advances per word touched, not per word index.
        k = (k + 1) % kKeyStreamWords;
    };
    std::size_t i = 0;
    for (; i < words && i < kDenseWords; ++i) xorWord(i);
    // Continues with the stream position reached above: words 512, 576 and 640 take stream words
    // 512, 513 and 514. A buffer of 700 words has 515 changed.
    for (; i < words; i += kSparseStride) xorWord(i);
}

}  // namespace lark
