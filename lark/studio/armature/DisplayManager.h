// The displays of one bone: the list of decorative displays and the one
// shown now (a skin, a nested armature, a particle system or any node).
// Main thread only.
#pragma once

#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Vec2.h"
#include "lark/studio/armature/DecorativeDisplay.h"

namespace lark {
class Node;
}

namespace larkstudio {

class Bone;
class BoneData;

class DisplayData;

class DisplayManager : public lark::Ref {
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager() = default;
    ~DisplayManager() override;
    // Copying is deleted because lark::Ref counts references to this very object, and a copy would
    // share its plain pointers to the bone and the current display.
    DisplayManager(const DisplayManager&) = delete;
    DisplayManager& operator=(const DisplayManager&) = delete;

    virtual void initDisplayList(BoneData* boneData);
    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    // Null (logged) past the list.
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }
    virtual bool containPoint(const lark::Vec2& point) const;
    // Forwards to the virtual Vec2 overload, so a subclass that overrides that one changes the
    // answer of both.
    virtual bool containPoint(float x, float y) const { return containPoint(lark::Vec2(x, y)); }
    // While this is true, Tween::enterKeyFrame skips its display change, so the display shown now
    // outlasts the key frames that follow. Their z order and blend function still apply.
    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

    bool init(Bone* bone);
    // The bone is going away: nothing may reach it from here any more.
    void detachFromBone() { _bone = nullptr; }
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(lark::Node* display, int index);
    void removeDisplay(int index);
    // Tween::enterKeyFrame passes the display index of the key frame it enters, with force false.
    // The index can be negative: Tween::setSpan treats such a key frame as hidden.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);
    int getCurrentDisplayIndex() const { return _displayIndex; }
    lark::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    const lark::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const { return _decoDisplayList; }
    lark::Size getContentSize() const;
    lark::Rect getBoundingBox() const;
    lark::Vec2 getAnchorPoint() const;
    lark::Vec2 getAnchorPointInPoints() const;

private:
    DecorativeDisplay* slotFor(int index);
    void showIfCurrent(int index);

    lark::Vector<DecorativeDisplay*> _decoDisplayList;
    lark::Node* _displayRenderNode = nullptr;
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    // Starts below the first list position, so a new manager points at no entry.
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    // A plain back pointer that detachFromBone sets to null, so code here must check it before
    // use.
    Bone* _bone = nullptr;
};

}  // namespace larkstudio
