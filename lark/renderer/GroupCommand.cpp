// Group command: a render-queue id held for the command's life.
#include "lark/renderer/GroupCommand.h"

#include "lark/base/Log.h"
#include "lark/renderer/FrameDriver.h"
#include "lark/renderer/GroupCommandManager.h"
#include "lark/renderer/Renderer.h"

namespace lark {

namespace {

// Looked up on each use rather than stored, so a command that outlives the renderer gets null
// instead of a dangling pointer.
GroupCommandManager* installedManager() {
    Renderer* renderer = FrameDriver::installedRenderer();
    return renderer != nullptr ? renderer->getGroupCommandManager() : nullptr;
}

}  // namespace

GroupCommand::GroupCommand() : _renderQueueID(-1) {
    _type = Type::GROUP;
    if (GroupCommandManager* manager = installedManager()) {
        _renderQueueID = manager->acquireQueueId();
    } else {
        log("GroupCommand: no renderer is installed; the group draws nothing");
    }
}

GroupCommand::~GroupCommand() {
    // A negative id was never acquired, and releasing it would put -1 on the stack for another
    // group to receive.
    if (_renderQueueID < 0) {
        return;
    }
    if (GroupCommandManager* manager = installedManager()) {
        manager->releaseQueueId(_renderQueueID);
    }
}

// Also gives an id to a command constructed before a renderer was installed.
void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    GroupCommandManager* manager = installedManager();
    if (manager == nullptr) {
        return;
    }
    // Release must precede acquire: with id 3 held, 3 is pushed and then popped straight back.
    if (_renderQueueID >= 0) {
        manager->releaseQueueId(_renderQueueID);
    }
    _renderQueueID = manager->acquireQueueId();
}

}  // namespace lark
