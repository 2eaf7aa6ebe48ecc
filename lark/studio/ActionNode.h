// The part of one older editor action that animates one widget.
//
// An action node holds the widget's keyframes in five lists, one per
// property (0 position, 1 scale, 2 rotation, 3 opacity, 4 colour; the list
// number is not the keyframe's own kind number), finds its widget under the
// UI root by the widget's action tag, chains each list's keyframes into a
// sequence and runs the spawn of those sequences on the widget. It can also
// put the widget at once into the state of any time of the action.
//
// Descriptions come from JSON (one element of an action's
// "actionnodelist": "ActionTag" and "actionframelist") or from binary
// studio data, whose frame keys act in file order ("frameid", "tweenType"
// and "tweenParameter" before the property keys, "positionx" before
// "positiony", "scalex" before "scaley", "colorb" and "colorg" before
// "colorr"). Frame numbers are expected to grow along a list; a list whose
// numbers fall makes zero-length steps.
//
// An action's nodes are read with one index of the root's widgets by action
// tag (lark/ui/ActionTagIndex.h), and a binary read with the file's budget
// (UiReadBudget.h), which pays for every keyframe before it is made. Main
// thread only.
#pragma once

#include <rapidjson/document.h>

#include <array>
#include <cstdint>

#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/studio/ActionFrame.h"

namespace lark {
class Node;
class Sequence;
class Spawn;
namespace ui {
class ActionTagIndex;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;
class UiReadBudget;

class ActionNode : public lark::Ref {
public:
    // The number of frame lists.
    static constexpr int kFrameListCount = 5;

    static ActionNode* create();

    ActionNode() = default;
    ~ActionNode() override;
    bool init() { return true; }

    // Applies at once, list by list, the frames around `time` (seconds of
    // the action). True when the last list that had frames around or at the
    // time placed it; false when the time lies before a list's first frame
    // (that frame is applied whole).
    virtual bool seekToTime(float time);
    // Runs the built action, wrapped in a new sequence, on the widget.
    virtual void startPlayback();
    virtual void stopPlayback();
    // Nothing is read unless the root is a widget.
    virtual void loadFromJson(const rapidjson::Value& value, lark::Ref* root);
    virtual void loadFromBinary(const BinaryDataDocument* document, const BinaryDataNode* node,
                                lark::Ref* root);
    // The same, the widget looked up in an index of the root's widgets
    // (nothing is read without a root); in the binary form within the
    // read's budget.
    void loadFromJson(const rapidjson::Value& value, lark::ui::ActionTagIndex& widgets);
    void loadFromBinary(const BinaryDataDocument* document, const BinaryDataNode* node, UiReadBudget& budget,
                        lark::ui::ActionTagIndex& widgets);
    // True without a running sequence.
    virtual bool isPlaybackDone();
    virtual lark::Node* getTargetNode();
    // The spawn of one sequence per non-empty list; null without a widget.
    virtual lark::Spawn* rebuildAction();
    virtual void runOnTarget();
    virtual void bindTargetFromRoot(lark::Ref* root);
    // Builds the frame's action over `duration` (from `previousFrame`) and
    // puts the widget at `progress` of it at once.
    virtual void applyFrameProgress(float duration, float progress, ActionFrame* previousFrame,
                                    ActionFrame* frame);

    // Seconds per editor frame; rebuilds the action.
    void setUnitDuration(float unitTime);
    float getUnitDuration() const { return _unitTime; }
    void setActionTag(int32_t tag) { _actionTag = tag; }
    int32_t getActionTag() const { return _actionTag; }
    void setBoundObject(lark::Ref* object);
    lark::Ref* getBoundObject() const { return _boundObject; }
    // The smallest first and the largest last frame number over the lists;
    // both 0 without frames.
    int32_t firstFrameIndex() const;
    int32_t lastFrameIndex() const;
    // The keyframes of one list, in file order (an empty list past the
    // last).
    const lark::Vector<ActionFrame*>& getFrames(int list) const;

private:
    // Appends a keyframe with the frame's shared values to a list.
    void addFrame(int list, ActionFrame* frame, int32_t frameNumber, int32_t tweenType,
                  const std::vector<float>& tweenParameters);
    void readJsonFrame(const rapidjson::Value& frameValue, const lark::Vec2& positionShift);
    // Binds the first widget of the node's tag in the index, if any.
    void bindTarget(lark::ui::ActionTagIndex& widgets);
    void releaseRunningAction();

    float _unitTime = 0.1f;
    int32_t _actionTag = 0;
    lark::Spawn* _action = nullptr;
    lark::Sequence* _actionSequence = nullptr;
    lark::Ref* _boundObject = nullptr;
    std::array<lark::Vector<ActionFrame*>, kFrameListCount> _frameLists;
};

}  // namespace larkstudio
