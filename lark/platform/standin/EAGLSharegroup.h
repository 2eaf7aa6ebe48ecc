// A group of rendering contexts that share their GL objects (textures,
// buffers, programs, render buffers) - stand-in for the platform's share
// group.
//
// A context created without a group starts its own; one created with a
// group joins it and shares with any live member. Contexts keep their group
// alive through a shared pointer. Main thread only.
#pragma once

#include <vector>

namespace lark {
namespace standin {

class EAGLSharegroup {
public:
    // A live member's EGL context, or null when the group is empty.
    void* anyMember() const { return _members.empty() ? nullptr : _members.front(); }
    void join(void* eglContext) { _members.push_back(eglContext); }
    void leave(void* eglContext);
    std::size_t getMemberCount() const { return _members.size(); }

private:
    std::vector<void*> _members;
};

}  // namespace standin
}  // namespace lark
