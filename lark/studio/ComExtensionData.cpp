/*
 * Stores a node's action tag in a separate ActionTimelineData record that init() creates and the
 * destructor releases.
 */
#include "lark/studio/ComExtensionData.h"

#include "lark/studio/timeline/ActionTimelineData.h"

namespace larkstudio {

const char* const ComExtensionData::kComponentName = "ComExtensionData";

ComExtensionData* ComExtensionData::create() {
    return lark::createAutoreleased<ComExtensionData>();
}

lark::Ref* ComExtensionData::createInstance() {
    return create();
}

ComExtensionData::ComExtensionData() {
    _name = kComponentName;
}

ComExtensionData::~ComExtensionData() {
    if (_timelineData != nullptr) {
        _timelineData->release();
    }
}

// Succeeds only if the record could be created; the component holds its own reference to it.
bool ComExtensionData::init() {
    lark::assignRetained(_timelineData, timeline::ActionTimelineData::create(0));
    return _timelineData != nullptr;
}

void ComExtensionData::setActionTag(int32_t actionTag) {
    if (_timelineData != nullptr) {
        _timelineData->setActionTag(actionTag);
    }
}

// Before init() has made the record, the tag reads as 0 and setActionTag() is ignored.
int32_t ComExtensionData::getActionTag() const {
    return _timelineData != nullptr ? _timelineData->getActionTag() : 0;
}

}  // namespace larkstudio
