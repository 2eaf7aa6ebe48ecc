/*
 * Keeps a bone's list of display entries and shows at most one of them at a time. Index and name
 * changes, and replacements of the shown slot, end in setCurrentDecorativeDisplay, which switches
 * the collision outlines, detaches the old node and prepares the new one. The current entry is a
 * plain pointer into the list, while the shown node is retained here as well, so it outlives a
 * replacement in its entry until the switch is done. An index of -1 means that nothing is shown.
 */
#include "lark/studio/armature/DisplayManager.h"

#include "lark/base/Log.h"
#include "lark/scene/Node.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/studio/armature/Armature.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/Bone.h"
#include "lark/studio/armature/ColliderDetector.h"
#include "lark/studio/armature/DecorativeDisplay.h"
#include "lark/studio/armature/DisplayBuilder.h"
#include "lark/studio/armature/Skin.h"

namespace larkstudio {

DisplayManager* DisplayManager::create(Bone* bone) {
    auto* manager = new DisplayManager();
    manager->init(bone);
    manager->autorelease();
    return manager;
}

DisplayManager::~DisplayManager() {
    // Clearing the list drops the entries' references to their nodes; the shown node survives on
    // the manager's own reference until it is detached and released below.
    _decoDisplayList.clear();
    _currentDecoDisplay = nullptr;
    if (_displayRenderNode != nullptr) {
        lark::Node* node = _displayRenderNode;
        _displayRenderNode = nullptr;
        node->removeFromParentAndCleanup(true);
        node->release();
    }
}

bool DisplayManager::init(Bone* bone) {
    // The bone must be stored first, since building the list passes it on to every display.
    _bone = bone;
    initDisplayList(bone != nullptr ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    _decoDisplayList.clear();
    if (boneData == nullptr) {
        return;
    }
    for (DisplayData* displayData : boneData->displayDataList) {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        // The entry shares the bone's record here, unlike addDisplay, which copies it. It has to
        // be set before createDisplay, which reads the record from the entry.
        decoDisplay->setDisplayData(displayData);
        DisplayBuilder::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

// An index outside the list, negative ones included, appends. With three entries, 1 gives the
// existing second entry, while 7 or -1 adds a new one at position 3.
DecorativeDisplay* DisplayManager::slotFor(int index) {
    if (index >= 0 && static_cast<size_t>(index) < _decoDisplayList.size()) {
        return _decoDisplayList.at(static_cast<size_t>(index));
    }
    DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
    _decoDisplayList.pushBack(decoDisplay);
    return decoDisplay;
}

void DisplayManager::showIfCurrent(int index) {
    if (index == _displayIndex) {
        // Forgetting the index first gets past the early return in changeDisplayWithIndex. If slot
        // 2 is shown and was just refilled, the index goes from 2 to -1 and back to 2, and the new
        // node replaces the old.
        _displayIndex = -1;
        changeDisplayWithIndex(index, false);
    }
}

void DisplayManager::addDisplay(DisplayData* displayData, int index) {
    if (displayData == nullptr) {
        return;
    }
    DecorativeDisplay* decoDisplay = slotFor(index);
    DisplayBuilder::addDisplay(_bone, decoDisplay, displayData);
    showIfCurrent(index);
}

// Takes a finished node and makes a record to suit its class. The record's type matters later:
// setCurrentDecorativeDisplay copies it, and containPoint accepts sprites only.
void DisplayManager::addDisplay(lark::Node* display, int index) {
    if (display == nullptr) {
        return;
    }
    DecorativeDisplay* decoDisplay = slotFor(index);
    DisplayData* displayData = nullptr;
    if (auto* skin = dynamic_cast<Skin*>(display)) {
        skin->setBone(_bone);
        auto* spriteData = new SpriteDisplayData();
        displayData = spriteData;
        DisplayBuilder::initSpriteDisplay(_bone, decoDisplay, skin->getDisplayName(), skin);
        const SpriteDisplayData* source = dynamic_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
        // A skin takes its placement from the slot's former sprite record or, failing that, from
        // the nearest earlier one. The search starts before the last entry, which is the new,
        // empty one after an append: with four entries it tries 2, 1 and 0. If none is a sprite,
        // default placement is used.
        for (size_t i = _decoDisplayList.size() >= 2 ? _decoDisplayList.size() - 1 : 0;
             source == nullptr && i-- > 0;) {
            source = dynamic_cast<SpriteDisplayData*>(_decoDisplayList.at(i)->getDisplayData());
        }
        if (source != nullptr) {
            spriteData->skinData = source->skinData;
            skin->setSkinRecord(source->skinData);
        } else {
            skin->setSkinRecord(BaseData());
        }
    } else if (dynamic_cast<lark::ParticleSystemQuad*>(display) != nullptr) {
        displayData = new ParticleDisplayData();
        // The parent may hold the last reference, so the system is retained across the removal,
        // and autorelease balances that once the entry has taken hold of it.
        display->retain();
        display->removeFromParentAndCleanup(true);
        display->autorelease();
    } else if (auto* armature = dynamic_cast<Armature*>(display)) {
        displayData = new ArmatureDisplayData();
        displayData->displayName = armature->getName();
        armature->setParentBone(_bone);
    } else {
        displayData = new DisplayData();
    }
    decoDisplay->setDisplay(display);
    decoDisplay->setDisplayData(displayData);
    displayData->release();
    showIfCurrent(index);
}

void DisplayManager::removeDisplay(int index) {
    if (index < 0 || static_cast<size_t>(index) >= _decoDisplayList.size()) {
        lark::log("DisplayManager::removeDisplay: index %d is outside the display list", index);
        return;
    }
    if (index == _displayIndex) {
        // The current entry is not retained, so it must be let go before the erase, or the pointer
        // could be left to a destroyed entry.
        setCurrentDecorativeDisplay(nullptr);
        _displayIndex = -1;
    }
    _decoDisplayList.erase(static_cast<size_t>(index));
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    if (index >= 0 && static_cast<size_t>(index) >= _decoDisplayList.size()) {
        lark::log("DisplayManager::changeDisplayWithIndex: index %d is outside the display list", index);
        return;
    }
    // Stored before the comparison, so asking for the index already shown still updates the force
    // flag.
    _forceChangeDisplay = force;
    if (index == _displayIndex) {
        return;
    }
    _displayIndex = index;
    // A negative index hides the display: the node leaves the scene but stays in its entry, ready
    // to be shown again.
    if (index < 0) {
        if (_displayRenderNode != nullptr) {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(static_cast<size_t>(index)));
}

// The first entry with the name wins. Entries without a record are skipped, and an unknown name
// leaves the current display as it is.
void DisplayManager::changeDisplayWithName(const std::string& name, bool force) {
    for (size_t i = 0; i < _decoDisplayList.size(); ++i) {
        const DisplayData* data = _decoDisplayList.at(i)->getDisplayData();
        if (data != nullptr && data->displayName == name) {
            changeDisplayWithIndex(static_cast<int>(i), force);
            return;
        }
    }
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
    // The old outlines go off before the new ones come on, so choosing the same entry again ends
    // with them active.
    if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr) {
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    _currentDecoDisplay = decoDisplay;
    if (_currentDecoDisplay != nullptr && _currentDecoDisplay->getColliderDetector() != nullptr) {
        _currentDecoDisplay->getColliderDetector()->setActive(true);
    }

    lark::Node* displayRenderNode =
        _currentDecoDisplay != nullptr ? _currentDecoDisplay->getDisplay() : nullptr;
    if (_displayRenderNode != nullptr) {
        // The bone must drop its child armature before the release below, which may destroy it.
        if (dynamic_cast<Armature*>(_displayRenderNode) != nullptr && _bone != nullptr) {
            _bone->setChildArmature(nullptr);
        }
        lark::Node* old = _displayRenderNode;
        _displayRenderNode = nullptr;
        old->removeFromParentAndCleanup(true);
        old->release();
    }
    // This may be the very node just released; the entry's own reference keeps it alive until the
    // retain further down.
    _displayRenderNode = displayRenderNode;
    if (_displayRenderNode == nullptr) {
        _displayType = kDisplayNone;
        return;
    }
    if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
        if (_bone != nullptr) {
            _bone->setChildArmature(armature);
        }
        armature->setParentBone(_bone);
    } else if (auto* particles = dynamic_cast<lark::ParticleSystemQuad*>(_displayRenderNode)) {
        // Restarts the particles each time the system is shown.
        particles->resetSystem();
    }
    // The new node may have been out of sight while the bone's colour, opacity or the visible flag
    // changed, so all three are applied afresh.
    if (_bone != nullptr) {
        _displayRenderNode->setColor(_bone->getDisplayedColor());
        _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
    }
    _displayRenderNode->retain();
    _displayRenderNode->setVisible(_visible);
    const DisplayData* data = _currentDecoDisplay->getDisplayData();
    _displayType = data != nullptr ? data->displayType : kDisplayNone;
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= _decoDisplayList.size()) {
        lark::log("DisplayManager::getDecorativeDisplayByIndex: index %d is outside the display list", index);
        return nullptr;
    }
    return _decoDisplayList.at(static_cast<size_t>(index));
}

// With no node shown, the call changes nothing and the flag keeps its value for the next display.
void DisplayManager::setVisible(bool visible) {
    if (_displayRenderNode == nullptr) {
        return;
    }
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

// Only a visible sprite can be hit. A child with tag 0 is tested in place of the display, in its
// own space and with the edges included: for a size of 100 by 50, the point (100, 50) is a hit.
bool DisplayManager::containPoint(const lark::Vec2& point) const {
    if (!_visible || _displayIndex < 0 || _currentDecoDisplay == nullptr) {
        return false;
    }
    const DisplayData* data = _currentDecoDisplay->getDisplayData();
    if (data == nullptr || data->displayType != kDisplaySprite ||
        _currentDecoDisplay->getDisplay() == nullptr) {
        return false;
    }
    lark::Node* display = _currentDecoDisplay->getDisplay();
    lark::Node* tested = display->getChildByTag(0);
    if (tested == nullptr) {
        tested = display;
    }
    const lark::Vec2 local = tested->convertToNodeSpace(point);
    const lark::Size& size = tested->getContentSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
}

// This and the getters below pass on the shown node's values, and give zeros when nothing is
// shown.
lark::Size DisplayManager::getContentSize() const {
    return _displayRenderNode != nullptr ? _displayRenderNode->getContentSize() : lark::Size(0.0f, 0.0f);
}

lark::Rect DisplayManager::getBoundingBox() const {
    return _displayRenderNode != nullptr ? _displayRenderNode->getBoundingBox()
                                         : lark::Rect(0.0f, 0.0f, 0.0f, 0.0f);
}

lark::Vec2 DisplayManager::getAnchorPoint() const {
    return _displayRenderNode != nullptr ? _displayRenderNode->getAnchorPoint() : lark::Vec2(0.0f, 0.0f);
}

lark::Vec2 DisplayManager::getAnchorPointInPoints() const {
    return _displayRenderNode != nullptr ? _displayRenderNode->getAnchorPointInPoints()
                                         : lark::Vec2(0.0f, 0.0f);
}

}  // namespace larkstudio
