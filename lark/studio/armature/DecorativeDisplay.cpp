/*
 * Ties the node, record and collision outlines of one display entry to that entry's lifetime. The
 * three setters swap the held object through one retain helper, and the destructor passes null
 * through it to give up all three.
 */
#include "lark/studio/armature/DecorativeDisplay.h"

#include "lark/scene/Node.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/ColliderDetector.h"

namespace larkstudio {

DecorativeDisplay* DecorativeDisplay::create() {
    auto* display = new DecorativeDisplay();
    display->init();
    // The caller gets no reference of its own and must retain the entry to keep it.
    display->autorelease();
    return display;
}

DecorativeDisplay::~DecorativeDisplay() {
    lark::assignRetained(_displayData, static_cast<DisplayData*>(nullptr));
    lark::assignRetained(_display, static_cast<lark::Node*>(nullptr));
    lark::assignRetained(_colliderDetector, static_cast<ColliderDetector*>(nullptr));
}

void DecorativeDisplay::setDisplay(lark::Node* display) {
    lark::assignRetained(_display, display);
}

void DecorativeDisplay::setDisplayData(DisplayData* data) {
    lark::assignRetained(_displayData, data);
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    lark::assignRetained(_colliderDetector, detector);
}

}  // namespace larkstudio
