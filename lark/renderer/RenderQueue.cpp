// Render queue: grouping, sorting and GL state save/restore.
#include "lark/renderer/RenderQueue.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "lark/gl/GLCalls.h"
#include "lark/renderer/RenderCommand.h"
#include "lark/renderer/RenderStateBlock.h"

namespace lark {

// A non-zero order outranks the 3D flag: a 3D command of order 2 goes to GLOBALZ_POS and is sorted
// there by order, not by depth.
RenderQueue::QueueGroup RenderQueue::groupOf(const RenderCommand& command) {
    const float order = command.getGlobalOrder();
    // NaN is neither below nor above 0, so it lands with the zeros.
    if (order < 0.0f) {
        return GLOBALZ_NEG;
    }
    if (order > 0.0f) {
        return GLOBALZ_POS;
    }
    if (command.is3D()) {
        return command.isTransparent() ? TRANSPARENT_3D : OPAQUE_3D;
    }
    return GLOBALZ_ZERO;
}

// The group is chosen from the command's state at this moment. Changing its order or flags
// afterwards does not move it, so init() has to come first.
void RenderQueue::push(RenderCommand* command) {
    _commands[groupOf(*command)].push_back(command);
}

// OPAQUE_3D and GLOBALZ_ZERO are left untouched, which keeps the 2D indices that QuadStream
// recorded while queueing valid. NaN orders cannot reach the two groups compared by order, where
// they would break the ordering std::sort requires.
void RenderQueue::sort() {
    std::sort(_commands[TRANSPARENT_3D].begin(), _commands[TRANSPARENT_3D].end(),
              [](const RenderCommand* a, const RenderCommand* b) { return a->getDepth() > b->getDepth(); });
    auto byGlobalOrder = [](const RenderCommand* a, const RenderCommand* b) {
        return a->getGlobalOrder() < b->getGlobalOrder();
    };
    std::sort(_commands[GLOBALZ_NEG].begin(), _commands[GLOBALZ_NEG].end(), byGlobalOrder);
    std::sort(_commands[GLOBALZ_POS].begin(), _commands[GLOBALZ_POS].end(), byGlobalOrder);
}

// Drops the pointers only; the commands belong to their owners.
void RenderQueue::clear() {
    for (std::vector<RenderCommand*>& group : _commands) {
        group.clear();
    }
}

size_t RenderQueue::size() const {
    size_t total = 0;
    for (const std::vector<RenderCommand*>& group : _commands) {
        total += group.size();
    }
    return total;
}

// Asks GL itself, not the default state block. There is one set of saved values, so a second save
// before the restore replaces the first.
void RenderQueue::saveGLState() {
    _isDepthEnabled = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    _isCullEnabled = glIsEnabled(GL_CULL_FACE) == GL_TRUE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    _isDepthWrite = depthWrite == GL_TRUE;
}

// GL and the default block must change together, because applyNoRestore skips a GL call when the
// block already holds the wanted value. The setters also update the override bits: restoring depth
// test off sets RS_DEPTH_TEST, so a later restoreDefaults knows to turn it on again. Without a
// default block only GL is restored.
void RenderQueue::restoreGLState() {
    RenderState::StateBlock* defaults = RenderState::getDefaultStateBlock();
    gl::setEnabled(GL_CULL_FACE, _isCullEnabled);
    if (defaults != nullptr) {
        defaults->setCullFace(_isCullEnabled);
    }
    gl::setEnabled(GL_DEPTH_TEST, _isDepthEnabled);
    if (defaults != nullptr) {
        defaults->setDepthTest(_isDepthEnabled);
    }
    glDepthMask(_isDepthWrite ? GL_TRUE : GL_FALSE);
    if (defaults != nullptr) {
        defaults->setDepthWrite(_isDepthWrite);
    }
}

}  // namespace lark
