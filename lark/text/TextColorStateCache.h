// The program states that TrueType labels of one font atlas share when
// they draw through quad commands: one per program and text colour, with
// the colour held as the "u_textColor" uniform value. Labels of one font,
// program and colour then hand the renderer one material and batch.
//
// Owned by the font atlas and released with it. Labels look a state up on
// every draw and keep no pointer to it, so the cache may drop its states:
// it does so when it would hold more than kMostStates (a label whose colour
// is animated would otherwise grow it without end). Dropped states are
// autoreleased, not released, because commands queued this frame may still
// point at them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "lark/base/math/Color.h"

namespace lark {

class GLProgram;
class GLProgramState;

class TextColorStateCache {
public:
    static constexpr size_t kMostStates = 64;

    TextColorStateCache() = default;
    ~TextColorStateCache();

    TextColorStateCache(const TextColorStateCache&) = delete;
    TextColorStateCache& operator=(const TextColorStateCache&) = delete;

    // The shared state of the program with "u_textColor" set to the colour
    // (bytes / 255); null for a null program or a failed allocation.
    GLProgramState* stateFor(GLProgram* program, const Color4B& color);

    size_t size() const { return _states.size(); }

private:
    struct Key {
        GLProgram* program;
        uint32_t color;
        bool operator==(const Key& other) const { return program == other.program && color == other.color; }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const;
    };

    void dropAll();

    std::unordered_map<Key, GLProgramState*, KeyHash> _states;
};

}  // namespace lark
