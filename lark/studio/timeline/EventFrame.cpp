#include "lark/studio/timeline/EventFrame.h"

#include "lark/studio/timeline/ActionTimeline.h"
#include "lark/studio/timeline/Timeline.h"

namespace larkstudio {
namespace timeline {

EventFrame* EventFrame::create() {
    return lark::createAutoreleased<EventFrame>();
}

bool EventFrame::init() {
    _enterWhenPassed = true;
    return true;
}

void EventFrame::enterKeyframe(Frame* /*nextFrame*/, uint32_t currentFrameIndex) {
    // The action timeline is looked up now, not remembered from the binding:
    // the timeline may have changed hands since, or its player have died.
    if (_node == nullptr || _timeline == nullptr) {
        return;
    }
    const ActionTimeline* player = _timeline->getActionTimeline();
    if (player == nullptr) {
        return;
    }
    const auto index = static_cast<int32_t>(_frameIndex);
    const auto current = static_cast<int32_t>(currentFrameIndex);
    if (player->getStartFrame() <= index && index <= player->getEndFrame() && index <= current) {
        raiseEvent();
    }
}

Frame* EventFrame::clone() {
    EventFrame* copy = cloneShared<EventFrame>();
    copy->setEvent(_event);
    return copy;
}

}  // namespace timeline
}  // namespace larkstudio
