/*
 * Finds or makes a program state by program and packed colour. The map owns one reference to each
 * state it holds; stateFor takes it with retain, and dropAll hands it to the autorelease pool
 * before clearing the map.
 */
#include "lark/text/TextColorStateCache.h"

#include <functional>

#include "lark/base/math/Vec4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"

namespace lark {

namespace {

// One byte per channel, red lowest, so different colours never share a key: (255, 128, 0, 255)
// packs to 0xFF0080FF.
uint32_t packColor(const Color4B& color) {
    return static_cast<uint32_t>(color.r) | (static_cast<uint32_t>(color.g) << 8) |
           (static_cast<uint32_t>(color.b) << 16) | (static_cast<uint32_t>(color.a) << 24);
}

}  // namespace

size_t TextColorStateCache::KeyHash::operator()(const Key& key) const {
    return std::hash<const void*>()(key.program) ^ (std::hash<uint32_t>()(key.color) * 31u);
}

TextColorStateCache::~TextColorStateCache() {
    dropAll();
}

void TextColorStateCache::dropAll() {
    for (auto& entry : _states) {
        entry.second->autorelease();
    }
    _states.clear();
}

GLProgramState* TextColorStateCache::stateFor(GLProgram* program, const Color4B& color) {
    if (program == nullptr) {
        return nullptr;
    }
    const Key key{program, packColor(color)};
    auto found = _states.find(key);
    if (found != _states.end()) {
        return found->second;
    }
    // The whole map is emptied, not one entry: a 65th combination leaves the cache holding just
    // that one.
    if (_states.size() >= kMostStates) {
        dropAll();
    }
    GLProgramState* state = GLProgramState::create(program);
    if (state == nullptr) {
        return nullptr;
    }
    // The same floats the label's own drawing hands the program.
    state->setUniformVec4("u_textColor",
                          Vec4(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f));
    state->retain();
    _states.emplace(key, state);
    return state;
}

}  // namespace lark
