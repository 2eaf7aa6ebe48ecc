// The sequence player of one builder document: its sequences, the animated
// properties of each node per sequence, every animated property's document
// value (its base value), and the lists a script-controlled document hands
// to the script side. Running a sequence stops what the previous run
// started, puts every property on its first keyframe (or back on its base
// value), starts the keyframe timelines, and reports completion through
// an action on the root node: first the chained sequence starts, then the
// delegate and the completion callback hear of it.
//
// The root node is not owned (it holds the manager as user object); a
// manager whose root died runs nothing. Nodes that died since they were
// recorded are forgotten at the next run. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "lark/actions/CallFunc.h"
#include "lark/base/Map.h"
#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/builder/LKBAnimatedNodes.h"
#include "lark/builder/LKBDocumentNodeList.h"
#include "lark/builder/LKBSequence.h"
#include "lark/scene/Node.h"

namespace lark {
class ActionInterval;
class FiniteTimeAction;
class Sequence;
}  // namespace lark

namespace larkbuilder {

class LKBAnimationManagerDelegate {
public:
    virtual ~LKBAnimationManagerDelegate() = default;
    virtual void sequenceCompleted(const char* name) = 0;
};

using LKBCompletionHandler = void (lark::Ref::*)();
using LKBPropertyMap = lark::Map<std::string, LKBSequenceProperty*>;
// Sequence id to the node's animated properties in that sequence.
using LKBNodeSequences = std::unordered_map<int32_t, LKBPropertyMap>;

// The wrapper a keyframe's easing kind asks for; a sequence stays as it is
// whatever the kind, and an unknown kind leaves the action as it is (linear):
// the run that plays it names it once, however many steps carry it.
lark::ActionInterval* wrapWithEasing(lark::ActionInterval* action, int32_t easingKind, float parameter);

// The key a keyframe callback of a script-controlled document goes by: the
// reader lists it for the script side, which registers its function under
// it.
std::string keyframeCallbackKey(int32_t targetKind, const std::string& name);

class LKBAnimationManager : public lark::Ref {
public:
    LKBAnimationManager();
    ~LKBAnimationManager() override;

    // Clears the completion callback and its target.
    virtual bool init();

    // --- sequences and state
    lark::Vector<LKBSequence*>& getSequenceList() { return _sequences; }
    // The running sequence stays alive until it finishes or another run
    // replaces it, whatever the list then holds.
    void setSequences(const lark::Vector<LKBSequence*>& sequences) { _sequences = sequences; }
    int32_t getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int32_t id) { _autoPlaySequenceId = id; }
    // Null when none was set or the root died.
    lark::Node* getRootNode() const;
    void setRootNode(lark::Node* node);
    bool isScriptControlled() const { return _scriptControlled; }
    void setScriptControlled(bool scriptControlled) { _scriptControlled = scriptControlled; }
    // Null once a node owner died.
    lark::Ref* getOwner() const;
    // The owner's keyframe callbacks run as long as the manager plays
    // sequences, so the manager never keeps a dead one: a node owner is
    // watched (it usually holds the document's root, which holds this
    // manager: a retain would close a cycle), any other owner retained.
    void setOwner(lark::Ref* owner);
    // Retains the delegate when it is also a reference-counted object.
    void setDelegate(LKBAnimationManagerDelegate* delegate);
    LKBAnimationManagerDelegate* getDelegate() const { return _delegate; }

    const lark::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const lark::Size& size) { _rootContainerSize = size; }
    // The node's content size; the root container size for null.
    lark::Size getContainerSize(const lark::Node* node) const;

    int32_t getSequenceId(const std::string& name) const;
    LKBSequence* findSequence(int32_t id) const;
    float getSequenceDuration(const std::string& name) const;
    // Null when no sequence runs.
    const char* getRunningSequenceName() const;
    std::string getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    void addNodeSequences(lark::Node* node, const LKBNodeSequences& sequences);
    // Where the reader records keyframes and numbers property names while
    // it reads.
    LKBAnimatedNodes& getAnimatedNodes() { return _animated; }
    void setBaseValue(const lark::Value& value, lark::Node* node, const std::string& name);
    void setBaseValue(lark::Value&& value, lark::Node* node, const std::string& name);
    // The same by the number the reader knows the name by
    // (LKBAnimatedNodes::nameId).
    void setBaseValueById(lark::Value&& value, lark::Node* node, uint32_t nameId);
    // The same as the value [x (FLOAT), y (FLOAT), type (INTEGER)] of a
    // position or scale pair; made into that value only when asked for.
    void setBasePair(float x, float y, int32_t type, lark::Node* node, uint32_t nameId);
    // The same as a FLOAT value, without making one.
    void setBaseNumber(float number, lark::Node* node, uint32_t nameId);
    // NONE when none was recorded.
    const lark::Value& lookUpBaseValue(lark::Node* node, const std::string& name) const;
    // Retains the object, releases the one stored under the name before.
    void setObject(lark::Ref* object, lark::Node* node, const std::string& name);
    lark::Ref* lookUpObject(lark::Node* node, const std::string& name) const;
    // Hands everything recorded for `from` over to `to`.
    void moveAnimationsFromNode(lark::Node* from, lark::Node* to);

    // --- running
    void runAnimationsForSequenceIdTweenDuration(int32_t id, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const std::string& name, float tweenDuration);
    void runAnimationsForSequenceNamed(const std::string& name);
    // The action that plays a channel (LKBChannelTimeline.h); null when the
    // channel yields none.
    lark::ActionInterval* actionForCallbackChannel(LKBSequenceProperty* channel);
    lark::ActionInterval* actionForSoundChannel(LKBSequenceProperty* channel);
    // The action of one channel keyframe's value: a call-func for a
    // callback that resolves, a sound effect for a sound; null otherwise.
    lark::FiniteTimeAction* actionForChannelKeyframe(LKBChannelKeyframes::Kind kind,
                                                     const lark::ValueVector& value);
    // Retains the target, releases the previous one.
    void setCompletedAnimationCallback(lark::Ref* target, LKBCompletionHandler callback);
    lark::Ref* getCompletedAnimationCallbackTarget() const { return _completionTarget; }
    void setCallFunc(lark::CallFunc* callFunc, const std::string& key);
    void debug() {}

    // The step from one keyframe to the next (earlier may be null), or null
    // with a log line for a property no action can animate.
    lark::ActionInterval* makeActionForKeyframes(LKBKeyframe* earlier, LKBKeyframe* later,
                                                 const std::string& name, lark::Node* node);
    // Sets the property at once, or tweens it in over a positive duration.
    void applyAnimatedValue(const std::string& name, lark::Node* node, const lark::Value& value,
                            lark::Ref* object, float tweenDuration);

    // --- what a script-controlled document hands to the script side
    void addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(lark::Value(name)); }
    // Retains the node unless it is the root node (LKBDocumentNodeList.h).
    void addDocumentOutletNode(lark::Node* node);
    const lark::ValueVector& getDocumentOutletNames() const { return _documentOutletNames; }
    lark::Vector<lark::Node*> getDocumentOutletNodes() const { return _documentOutletNodes.nodes(); }
    void addDocumentCallbackName(const std::string& name) {
        _documentCallbackNames.push_back(lark::Value(name));
    }
    // Retains the node unless it is the root node.
    void addDocumentCallbackNode(lark::Node* node);
    void addDocumentCallbackControlEvents(int32_t events) {
        _documentCallbackControlEvents.push_back(lark::Value(events));
    }
    const lark::ValueVector& getDocumentCallbackNames() const { return _documentCallbackNames; }
    lark::Vector<lark::Node*> getDocumentCallbackNodes() const { return _documentCallbackNodes.nodes(); }
    const lark::ValueVector& getDocumentCallbackControlEvents() const {
        return _documentCallbackControlEvents;
    }
    lark::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }
    std::string getDocumentControllerName() const { return _documentControllerName; }

private:
    // The node's slot among the animated nodes, kNone when there is none.
    uint32_t findSlot(const lark::Node* node) const { return _animated.findSlot(node); }
    void runNodeSequence(lark::Node* node, uint32_t slot, int32_t id, float tweenDuration);
    void applyFirstKeyframe(lark::Node* node, LKBSequenceProperty* property, float tweenDuration);
    void applyFirstRecord(lark::Node* node, const LKBAnimatedNodes::Entry& entry, float tweenDuration);
    // Whether a timeline of so many keyframes plays; names what cannot play
    // (once a run).
    template <typename EasingOf>
    bool canPlayTimeline(const std::string& name, uint32_t keyframes, EasingOf easingOf);
    void runPropertyTimeline(lark::Node* node, LKBSequenceProperty* property, float tweenDuration);
    void runRecordTimeline(lark::Node* node, const LKBAnimatedNodes::Entry& entry, float tweenDuration);
    void runLoneStep(lark::Node* node, LKBKeyframe* from, LKBKeyframe* to, const std::string& name);
    void reportUnanimated(const std::string& name);
    void reportUnknownEasing(int32_t easing);
    lark::FiniteTimeAction* callbackAction(const lark::ValueVector& callback);
    void onSequenceFinished();
    // Retains the sequence, releases the one running before.
    void setRunningSequence(LKBSequence* sequence);
    lark::Vec2 animatedPosition(lark::Node* node, const lark::Value& value) const;
    lark::Vec2 animatedScale(lark::Node* node, const lark::Value& value) const;
    void setAnimatedValueAtOnce(const std::string& name, lark::Node* node, const lark::Value& value,
                                lark::Ref* object);

    bool _scriptControlled = false;
    lark::Ref* _owner = nullptr;
    // The owner when it is no node (retained), and a node owner's life flag.
    lark::Ref* _heldOwner = nullptr;
    std::shared_ptr<const bool> _ownerAlive;
    lark::Vector<LKBSequence*> _sequences;
    LKBAnimatedNodes _animated;
    int32_t _autoPlaySequenceId = 0;
    lark::Node* _rootNode = nullptr;
    std::shared_ptr<const bool> _rootAlive;
    lark::Size _rootContainerSize;
    LKBAnimationManagerDelegate* _delegate = nullptr;
    // Retained: a script may replace the sequence list while it runs.
    LKBSequence* _runningSequence = nullptr;
    lark::ValueVector _documentOutletNames;
    LKBDocumentNodeList _documentOutletNodes;
    lark::ValueVector _documentCallbackNames;
    LKBDocumentNodeList _documentCallbackNodes;
    lark::ValueVector _documentCallbackControlEvents;
    lark::ValueVector _keyframeCallbacks;
    lark::Map<std::string, lark::CallFunc*> _keyframeCallFuncs;
    std::string _documentControllerName;
    std::string _lastCompletedSequenceName;
    LKBCompletionHandler _completionCallback = nullptr;
    lark::Ref* _completionTarget = nullptr;
    // What this run has named already.
    std::unordered_set<std::string> _reportedNames;
    std::vector<int32_t> _reportedEasings;
};

// Whether a step action animates the property of that name.
bool isAnimatableProperty(const std::string& name);
// The line that says no action animates the property.
void logUnanimated(const std::string& name);

}  // namespace larkbuilder
