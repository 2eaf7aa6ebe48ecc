// GLProgramStateCache: the shared program state of each program.
//
// One state per program pointer, created on first request and held (one
// reference each) until the cache is destroyed, which the director's reset
// does. A plain singleton, not reference counted. Main thread only.
#pragma once

#include <unordered_map>

namespace lark {

class GLProgram;
class GLProgramState;

class GLProgramStateCache {
public:
    // Null only when the cache cannot be allocated.
    static GLProgramStateCache* getInstance();
    // Releases every state.
    static void destroyInstance();

    // The program's shared state, not autoreleased; null for a null program
    // or a failed allocation.
    GLProgramState* getGLProgramState(GLProgram* program);

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

private:
    GLProgramStateCache() = default;
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

}  // namespace lark
