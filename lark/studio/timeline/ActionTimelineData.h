// The action tag an editor node carries in its extension-data component:
// the tag that ties the node to the timelines of an action timeline.
#pragma once

#include <cstdint>

#include "lark/base/Ref.h"

namespace larkstudio {
namespace timeline {

class ActionTimelineData : public lark::Ref {
public:
    static ActionTimelineData* create(int32_t actionTag);

    ActionTimelineData() = default;

    virtual void setActionTag(int32_t actionTag) { _actionTag = actionTag; }
    virtual int32_t getActionTag() const { return _actionTag; }
    virtual bool init(int32_t actionTag);

protected:
    int32_t _actionTag = 0;
};

}  // namespace timeline
}  // namespace larkstudio
