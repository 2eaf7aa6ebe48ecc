// The component editor data attaches to a node for what the scene graph has
// no place for: the node's action tag, which binds it to the timelines of an
// action timeline, and a free custom property text.
//
// Named "ComExtensionData" (the name action timelines look it up by) and
// registered with the object factory under the same text. Its life-cycle
// hooks do nothing. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/scene/Component.h"

namespace larkstudio {

namespace timeline {
class ActionTimelineData;
}

class ComExtensionData : public lark::Component {
public:
    static const char* const kComponentName;

    static ComExtensionData* create();
    // The object factory's creator.
    static lark::Ref* createInstance();

    ComExtensionData();
    ~ComExtensionData() override;

    // Creates the action-tag record with tag 0.
    bool init() override;
    void onEnter() override {}
    void onExit() override {}
    void onAdd() override {}
    void onRemove() override {}

    virtual void setCustomProperty(const std::string& customProperty) { _customProperty = customProperty; }
    virtual std::string getCustomProperty() const { return _customProperty; }
    virtual void setActionTag(int32_t actionTag);
    virtual int32_t getActionTag() const;

private:
    std::string _customProperty;
    timeline::ActionTimelineData* _timelineData = nullptr;
};

}  // namespace larkstudio
