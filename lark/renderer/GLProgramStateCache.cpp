/*
 * Maps a program pointer to a single state object, so callers asking for the same program share
 * the same uniform values and attribute pointers. A lookup either returns the stored state or
 * builds, initializes and stores a new one. The map owns one reference to each state until the
 * cache is deleted.
 */
#include "lark/renderer/GLProgramStateCache.h"

#include <new>

#include "lark/base/Log.h"
#include "lark/renderer/GLProgramState.h"

namespace lark {
namespace {

GLProgramStateCache* s_instance = nullptr;

}  // namespace

GLProgramStateCache* GLProgramStateCache::getInstance() {
    if (s_instance == nullptr) {
        s_instance = new (std::nothrow) GLProgramStateCache();
    }
    return s_instance;
}

// A later getInstance() starts again with an empty map, so pointers obtained earlier must not be
// used unless they were retained.
void GLProgramStateCache::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

GLProgramStateCache::~GLProgramStateCache() {
    for (auto& entry : _glProgramStates) {
        entry.second->release();
    }
    _glProgramStates.clear();
}

GLProgramState* GLProgramStateCache::getGLProgramState(GLProgram* program) {
    if (program == nullptr) {
        log("GLProgramStateCache::getGLProgramState: program is nullptr");
        return nullptr;
    }
    auto found = _glProgramStates.find(program);
    if (found != _glProgramStates.end()) {
        return found->second;
    }
    GLProgramState* state = new (std::nothrow) GLProgramState();
    if (state == nullptr) {
        return nullptr;
    }
    if (!state->init(program)) {
        // Drops the creation reference; nothing was stored, so the next request for this program
        // tries again.
        state->release();
        return nullptr;
    }
    // The cache's reference is the creation reference.
    _glProgramStates[program] = state;
    return state;
}

}  // namespace lark
