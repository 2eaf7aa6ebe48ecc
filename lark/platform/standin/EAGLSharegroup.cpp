/*
 * Removes a context from its share group; a handle that never joined changes nothing.
 */
#include "lark/platform/standin/EAGLSharegroup.h"

#include <algorithm>

namespace lark {
namespace standin {

void EAGLSharegroup::leave(void* eglContext) {
    _members.erase(std::remove(_members.begin(), _members.end(), eglContext), _members.end());
}

}  // namespace standin
}  // namespace lark
