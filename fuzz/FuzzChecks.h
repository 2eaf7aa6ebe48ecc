// What every fuzz target asserts besides "no sanitizer report": contracts of
// the entry point that a wrong result would break, and a read of every byte
// a decoder hands back, so that a block shorter than it claims (or already
// freed) is reported at the entry point that returned it.
#pragma once

#include <cstddef>

namespace lark {
class Image;
class ImagePixels;

namespace fuzz {

// Prints "fuzz check failed in TARGET: WHAT" and aborts, so that the fuzzer
// keeps the input and the replay test fails on it.
void fuzzCheck(bool holds, const char* target, const char* what);

// Reads `size` bytes at `bytes` (nothing for a null pointer or size 0).
void touch(const void* bytes, size_t size);

// Reads the decoded block and every mipmap level, and checks what a
// successful decode promises: a size within the limits and a block.
void touchDecoded(const ImagePixels& pixels, const char* target);
void touchDecoded(Image& image, const char* target);

// What every target leaves: the engine's textures hold no more than their
// limit (TextureMemory), whatever the input made. Run after each input.
void checkTextureMemory(const char* target);

}  // namespace fuzz
}  // namespace lark
