/*
 * Creates the small autoreleased object that holds one action tag; create hands the tag to init,
 * which always succeeds.
 */
#include "lark/studio/timeline/ActionTimelineData.h"

namespace larkstudio {
namespace timeline {

ActionTimelineData* ActionTimelineData::create(int32_t actionTag) {
    return lark::createAutoreleased<ActionTimelineData>(&ActionTimelineData::init, actionTag);
}

bool ActionTimelineData::init(int32_t actionTag) {
    _actionTag = actionTag;
    return true;
}

}  // namespace timeline
}  // namespace larkstudio
