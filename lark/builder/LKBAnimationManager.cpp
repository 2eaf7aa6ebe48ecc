/*
 * Plays a document's sequences on its nodes and tells interested parties when one ends. A run
 * stops earlier actions, puts each animated property at its first keyframe, starts a timeline
 * where there are further keyframes and sends the remaining properties back to their document
 * values. Everything it plays comes from the shared store _animated, which has to be filled
 * beforehand. A delay on the root node then leads to onSequenceFinished, which may start a chained
 * sequence through the same entry point. The root and a node owner are watched through life flags,
 * not retained.
 */
#include "lark/builder/LKBAnimationManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lark/actions/CallFunc.h"
#include "lark/actions/CallFuncN.h"
#include "lark/actions/DelayTime.h"
#include "lark/actions/Sequence.h"
#include "lark/base/Log.h"
#include "lark/builder/LKBActions.h"
#include "lark/builder/LKBChannelTimeline.h"
#include "lark/builder/LKBPropertyTimeline.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"

namespace larkbuilder {

namespace {

// Returned by reference when a lookup finds nothing, so it has to outlive every caller and must
// not be a local.
const lark::Value kNoValue;

// The flag is shared with its holder, so it can still be read after the node is gone. No flag at
// all counts as dead.
bool isAlive(const std::shared_ptr<const bool>& flag) {
    return flag && *flag;
}

}  // namespace

// Joins kind and name, so kind 1 and "hit" give "1:hit". callbackAction looks registered functions
// up under this form, which means keys passed to setCallFunc have to be built the same way.
std::string keyframeCallbackKey(int32_t targetKind, const std::string& name) {
    return std::to_string(targetKind) + ":" + name;
}

LKBAnimationManager::LKBAnimationManager() {
    init();
}

// A null _ownerAlive means the owner is no node (it is then retained) or there is none, and _owner
// can be returned as it is. With a flag, a node that has died gives null instead of a dangling
// pointer.
lark::Ref* LKBAnimationManager::getOwner() const {
    return _ownerAlive == nullptr || isAlive(_ownerAlive) ? _owner : nullptr;
}

// An owner that is a node is only watched through its life flag; any other object is retained in
// _heldOwner. Exactly one of the two applies to an owner that is not null, and getOwner depends on
// that.
void LKBAnimationManager::setOwner(lark::Ref* owner) {
    auto* node = dynamic_cast<lark::Node*>(owner);
    lark::assignRetained(_heldOwner, node == nullptr ? owner : nullptr);
    _ownerAlive = node != nullptr ? node->getLifeFlag() : nullptr;
    _owner = owner;
}

LKBAnimationManager::~LKBAnimationManager() {
    // Has to come while _rootNode and its flag are still set. A root that died earlier reads as
    // null and is not touched.
    if (lark::Node* root = getRootNode()) {
        root->stopAllActions();
    }
    // Passing null through the setters gives up what they hold: an owner that is no node, a
    // delegate that is a Ref and the running sequence.
    setOwner(nullptr);
    _rootNode = nullptr;
    _rootAlive.reset();
    setDelegate(nullptr);
    setRunningSequence(nullptr);
    if (_completionTarget != nullptr) {
        _completionTarget->release();
    }
}

// Resets the completion callback and its target only. Sequences, nodes and base values stay, so
// calling it again does not give an empty manager.
bool LKBAnimationManager::init() {
    _completionCallback = nullptr;
    if (_completionTarget != nullptr) {
        _completionTarget->release();
        _completionTarget = nullptr;
    }
    return true;
}

// The way to reach the root: once the node has died this gives null, while _rootNode itself keeps
// the old address.
lark::Node* LKBAnimationManager::getRootNode() const {
    return isAlive(_rootAlive) ? _rootNode : nullptr;
}

void LKBAnimationManager::setRootNode(lark::Node* node) {
    _rootNode = node;
    _rootAlive = node != nullptr ? node->getLifeFlag() : nullptr;
}

// Only a delegate that is also a Ref is retained. Any other must be unset before it is destroyed,
// since the cast of _delegate here, the destructor and onSequenceFinished still use the pointer.
void LKBAnimationManager::setDelegate(LKBAnimationManagerDelegate* delegate) {
    auto* newRef = dynamic_cast<lark::Ref*>(delegate);
    // Retaining the new one before releasing the old keeps a delegate alive that is set a second
    // time and has no other reference.
    if (newRef != nullptr) {
        newRef->retain();
    }
    if (auto* oldRef = dynamic_cast<lark::Ref*>(_delegate)) {
        oldRef->release();
    }
    _delegate = delegate;
}

lark::Size LKBAnimationManager::getContainerSize(const lark::Node* node) const {
    return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

// The first sequence of that name wins. Since -1 stands for none, here and for chained ids, no
// sequence may use it as its own id.
int32_t LKBAnimationManager::getSequenceId(const std::string& name) const {
    for (LKBSequence* sequence : _sequences) {
        if (sequence->getName() == name) {
            return sequence->getSequenceId();
        }
    }
    return -1;
}

LKBSequence* LKBAnimationManager::findSequence(int32_t id) const {
    for (LKBSequence* sequence : _sequences) {
        if (sequence->getSequenceId() == id) {
            return sequence;
        }
    }
    return nullptr;
}

// An unknown name gives 0, the same as a sequence without length.
float LKBAnimationManager::getSequenceDuration(const std::string& name) const {
    const int32_t id = getSequenceId(name);
    LKBSequence* sequence = id != -1 ? findSequence(id) : nullptr;
    return sequence != nullptr ? sequence->getDuration() : 0.0f;
}

// Null when nothing runs. The characters are not copied, so the pointer must not be kept past the
// run.
const char* LKBAnimationManager::getRunningSequenceName() const {
    return _runningSequence != nullptr ? _runningSequence->getName().c_str() : nullptr;
}

// Replaces whatever the node had listed, in all sequences, because beginProperties starts its slot
// afresh. All sequences of a node therefore have to arrive in one call, and the calls between
// begin and end must concern this node alone.
void LKBAnimationManager::addNodeSequences(lark::Node* node, const LKBNodeSequences& sequences) {
    if (node == nullptr) {
        return;
    }
    _animated.beginProperties(_animated.slotOf(node));
    for (const auto& sequence : sequences) {
        for (const auto& property : sequence.second) {
            _animated.addProperty(sequence.first, _animated.nameId(property.first), property.second);
        }
    }
    _animated.endProperties();
}

void LKBAnimationManager::setBaseValue(const lark::Value& value, lark::Node* node, const std::string& name) {
    setBaseValue(lark::Value(value), node, name);
}

// Checks the node before asking for the name's number, as nameId would list a new name even if
// nothing were stored under it.
void LKBAnimationManager::setBaseValue(lark::Value&& value, lark::Node* node, const std::string& name) {
    if (node != nullptr) {
        setBaseValueById(std::move(value), node, _animated.nameId(name));
    }
}

// The number must come from this manager's own store. One past the listed names is ignored
// silently, but a number taken from another manager may pass the check and mean a different name
// here.
void LKBAnimationManager::setBaseValueById(lark::Value&& value, lark::Node* node, uint32_t nameId) {
    if (node != nullptr && nameId < _animated.nameCount()) {
        _animated.setBaseValue(_animated.slotOf(node), nameId, std::move(value));
    }
}

// The type given here is the third element that animatedPosition and animatedScale later read to
// interpret keyframe pairs.
void LKBAnimationManager::setBasePair(float x, float y, int32_t type, lark::Node* node, uint32_t nameId) {
    if (node != nullptr && nameId < _animated.nameCount()) {
        _animated.setBasePair(_animated.slotOf(node), nameId, x, y, type);
    }
}

void LKBAnimationManager::setBaseNumber(float number, lark::Node* node, uint32_t nameId) {
    if (node != nullptr && nameId < _animated.nameCount()) {
        _animated.setBaseNumber(_animated.slotOf(node), nameId, number);
    }
}

// Uses findName rather than nameId so that asking never adds a name. A miss at any of the three
// steps (node, name, value) carries kNone on to the end, where it becomes kNoValue, so callers
// always get a valid reference.
const lark::Value& LKBAnimationManager::lookUpBaseValue(lark::Node* node, const std::string& name) const {
    const uint32_t slot = findSlot(node);
    const uint32_t nameId =
        slot != LKBAnimatedNodes::kNone ? _animated.findName(name) : LKBAnimatedNodes::kNone;
    const uint32_t base =
        nameId != LKBAnimatedNodes::kNone ? _animated.findBaseValue(slot, nameId) : LKBAnimatedNodes::kNone;
    return base != LKBAnimatedNodes::kNone ? _animated.baseValue(base) : kNoValue;
}

void LKBAnimationManager::setObject(lark::Ref* object, lark::Node* node, const std::string& name) {
    if (node != nullptr) {
        _animated.setObject(_animated.slotOf(node), _animated.nameId(name), object);
    }
}

// Same chain as lookUpBaseValue, with null for a miss.
lark::Ref* LKBAnimationManager::lookUpObject(lark::Node* node, const std::string& name) const {
    const uint32_t slot = findSlot(node);
    const uint32_t nameId =
        slot != LKBAnimatedNodes::kNone ? _animated.findName(name) : LKBAnimatedNodes::kNone;
    return nameId != LKBAnimatedNodes::kNone ? _animated.findObject(slot, nameId) : nullptr;
}

void LKBAnimationManager::moveAnimationsFromNode(lark::Node* from, lark::Node* to) {
    _animated.moveNode(from, to);
}

void LKBAnimationManager::addDocumentOutletNode(lark::Node* node) {
    _documentOutletNodes.add(node, getRootNode());
}

void LKBAnimationManager::addDocumentCallbackNode(lark::Node* node) {
    _documentCallbackNodes.add(node, getRootNode());
}

// The pair stays set after it was called, so it fires again at the end of every later run, chained
// ones included. Either part being null keeps the call from being made.
void LKBAnimationManager::setCompletedAnimationCallback(lark::Ref* target, LKBCompletionHandler callback) {
    lark::assignRetained(_completionTarget, target);
    _completionCallback = callback;
}

// The functions registered here are used only while the manager is script controlled; a null
// function removes the key.
void LKBAnimationManager::setCallFunc(lark::CallFunc* callFunc, const std::string& key) {
    if (callFunc == nullptr) {
        _keyframeCallFuncs.erase(key);
        return;
    }
    _keyframeCallFuncs.insert(key, callFunc);
}

// An unknown name becomes id -1 and still goes through a run: actions are stopped and nodes return
// to their document values, but as no sequence is found, nothing is announced as completed.
void LKBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const std::string& name,
                                                                     float tweenDuration) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void LKBAnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

// The entry point every run passes through, chained ones too. A tween duration blends from the
// present state into the first keyframes and moves the end back by as much: a sequence of 2.0 with
// a tween of 0.5 completes after 2.5.
void LKBAnimationManager::runAnimationsForSequenceIdTweenDuration(int32_t id, float tweenDuration) {
    lark::Node* root = getRootNode();
    if (root == nullptr) {
        setRunningSequence(nullptr);
        return;
    }
    // The completion action of a chained run may hold the last other
    // reference to this manager.
    retain();
    // Each run names a property no action animates, and an easing nobody
    // knows, once, however many keyframes and nodes carry them.
    _reportedNames.clear();
    _reportedEasings.clear();
    // Ends the previous run's completion delay and channels, which live on the root even when the
    // root has no animated property of its own.
    root->stopAllActions();
    // Drops the slots of dead nodes before the walk. liveNode is still checked for each slot,
    // because a dropped slot keeps its number and gives null.
    _animated.forgetDeadNodes();
    for (uint32_t slot = 0; slot < _animated.slotCount(); ++slot) {
        if (lark::Node* node = _animated.liveNode(slot)) {
            runNodeSequence(node, slot, id, tweenDuration);
        }
    }

    // The root may itself be an animated node, and runNodeSequence stops all actions of the node
    // it handles. The completion delay and the channels must therefore be started on the root
    // after the loop, or they would be cancelled with the old ones.
    LKBSequence* sequence = findSequence(id);
    setRunningSequence(nullptr);
    if (sequence != nullptr) {
        auto* finished = lark::CallFunc::create(
            this, static_cast<lark::SEL_CallFunc>(&LKBAnimationManager::onSequenceFinished));
        root->runAction(lark::Sequence::create(
            lark::DelayTime::create(sequence->getDuration() + tweenDuration), finished));
        if (lark::ActionInterval* callbacks = actionForCallbackChannel(sequence->getCallbackChannel())) {
            root->runAction(callbacks);
        }
        if (lark::ActionInterval* sounds = actionForSoundChannel(sequence->getSoundChannel())) {
            root->runAction(sounds);
        }
        setRunningSequence(sequence);
    }
    // May destroy the manager, so no member may be used after it.
    release();
}

// Works in two passes: first the properties this sequence lists, whose names are noted, then base
// values and objects of all the others. Stopping the node's actions first keeps timelines of the
// previous run from writing over the new values.
void LKBAnimationManager::runNodeSequence(lark::Node* node, uint32_t slot, int32_t id, float tweenDuration) {
    node->stopAllActions();
    std::vector<uint32_t> animated;
    const uint32_t first = _animated.firstEntry(slot);
    for (uint32_t i = first; i < first + _animated.entryCount(slot); ++i) {
        // A reference into the list shared by all nodes. No property may be added to the store
        // while it is in use, since growing the list would move the entries.
        const LKBAnimatedNodes::Entry& entry = _animated.entry(i);
        if (entry.sequenceId == id) {
            animated.push_back(entry.nameId);
            // Played from the records a read kept, or from the keyframe
            // objects someone made of them or handed in.
            if (entry.property != nullptr) {
                // The first value is applied before the timeline starts. Without a tween the node
                // then already stands at it when the first step begins; with one, the timeline
                // waits through its lead.
                applyFirstKeyframe(node, entry.property, tweenDuration);
                runPropertyTimeline(node, entry.property, tweenDuration);
            } else {
                applyFirstRecord(node, entry, tweenDuration);
                runRecordTimeline(node, entry, tweenDuration);
            }
        }
    }
    auto isAnimated = [&animated](uint32_t nameId) {
        return std::find(animated.begin(), animated.end(), nameId) != animated.end();
    };
    // Properties another sequence moved go back to their document values.
    for (uint32_t i = _animated.firstBaseValue(slot); i != LKBAnimatedNodes::kNone;
         i = _animated.nextBaseValue(i)) {
        const uint32_t nameId = _animated.baseValueName(i);
        // A property listed without keyframes counts as animated too. It is skipped here because
        // its first-keyframe step has already fallen back to the document value.
        if (!isAnimated(nameId)) {
            applyAnimatedValue(_animated.name(nameId), node, _animated.baseValue(i), nullptr, tweenDuration);
        }
    }
    // Covers properties whose document value is an object, such as a displayFrame's sprite frame;
    // the value passed along is empty.
    for (uint32_t i = _animated.firstObject(slot); i != LKBAnimatedNodes::kNone;
         i = _animated.object(i).next) {
        const LKBAnimatedNodes::Object& object = _animated.object(i);
        if (!isAnimated(object.nameId)) {
            applyAnimatedValue(_animated.name(object.nameId), node, kNoValue, object.object, tweenDuration);
        }
    }
}

void LKBAnimationManager::applyFirstKeyframe(lark::Node* node, LKBSequenceProperty* property,
                                             float tweenDuration) {
    const std::string& name = property->getName();
    const lark::Vector<LKBKeyframe*>& keyframes = property->getKeyframes();
    if (keyframes.empty()) {
        applyAnimatedValue(name, node, lookUpBaseValue(node, name), lookUpObject(node, name), tweenDuration);
        return;
    }
    LKBKeyframe* first = keyframes.at(0);
    applyAnimatedValue(name, node, first->getValue(), first->getObject(), tweenDuration);
}

// Does for plain records what applyFirstKeyframe does for keyframe objects; the two must stay
// alike, as either may play the same property.
void LKBAnimationManager::applyFirstRecord(lark::Node* node, const LKBAnimatedNodes::Entry& entry,
                                           float tweenDuration) {
    const std::string& name = _animated.name(entry.nameId);
    if (entry.recordCount == 0) {
        applyAnimatedValue(name, node, lookUpBaseValue(node, name), lookUpObject(node, name), tweenDuration);
        return;
    }
    // Lives only for this call, so a reference to it must not be stored by anything called below.
    LKBKeyframe first;
    LKBAnimatedNodes::fillKeyframe(_animated.record(entry.firstRecord), entry.kind, &first);
    applyAnimatedValue(name, node, first.getValue(), first.getObject(), tweenDuration);
}

// Decides whether a property needs a timeline, for objects and records alike; easingOf gives the
// easing of the keyframe at an index. Fewer than two keyframes make no step, and a single one has
// already been applied.
template <typename EasingOf>
bool LKBAnimationManager::canPlayTimeline(const std::string& name, uint32_t keyframes, EasingOf easingOf) {
    if (keyframes < 2) {
        return false;
    }
    if (!isAnimatableProperty(name)) {
        reportUnanimated(name);
        return false;
    }
    // Leaves out the last keyframe, as no step starts from it: with three keyframes, 0 and 1 are
    // looked at. An unknown easing is reported but does not stop the property from playing.
    for (uint32_t i = 0; i + 1 < keyframes; ++i) {
        const int32_t easing = easingOf(i);
        if (!isKnownEasing(easing)) {
            reportUnknownEasing(easing);
        }
    }
    return true;
}

void LKBAnimationManager::runPropertyTimeline(lark::Node* node, LKBSequenceProperty* property,
                                              float tweenDuration) {
    const lark::Vector<LKBKeyframe*>& keyframes = property->getKeyframes();
    const auto count = static_cast<uint32_t>(keyframes.size());
    // The wait before the first step: a first keyframe at 0.25 and a tween of 0.5 give 0.75. The
    // count is tested here because an empty property is turned away only afterwards.
    const float lead = count > 0 ? keyframes.at(0)->getTime() + tweenDuration : 0.0f;
    if (!canPlayTimeline(property->getName(), count,
                         [&keyframes](uint32_t i) { return keyframes.at(i)->getEasingType(); })) {
        return;
    }
    // Keyframes at 0 and 1.2 without a tween make one step of 1.2 that can start now. With the
    // first at 0.4 the lead is 0.4, and the timeline is needed to wait it out.
    if (count == 2 && !(lead > 0.0f)) {
        runLoneStep(node, keyframes.at(0), keyframes.at(1), property->getName());
        return;
    }
    node->runAction(LKBPropertyTimeline::createFromProperty(this, property, lead));
}

// The record form of runPropertyTimeline, with the same lead and the same shortcut for a single
// step.
void LKBAnimationManager::runRecordTimeline(lark::Node* node, const LKBAnimatedNodes::Entry& entry,
                                            float tweenDuration) {
    const uint32_t count = entry.recordCount;
    const float lead = count > 0 ? _animated.record(entry.firstRecord).time + tweenDuration : 0.0f;
    const std::string& name = _animated.name(entry.nameId);
    if (!canPlayTimeline(name, count, [this, &entry](uint32_t i) {
            return _animated.record(entry.firstRecord + i).easingType;
        })) {
        return;
    }
    if (count == 2 && !(lead > 0.0f)) {
        // The step takes the earlier keyframe's time and easing only.
        const LKBKeyframeRecord& start = _animated.record(entry.firstRecord);
        LKBKeyframe from;
        from.setTime(start.time);
        from.setEasingType(start.easingType);
        from.setEasingOpt(start.easingOpt);
        LKBKeyframe to;
        LKBAnimatedNodes::fillKeyframe(_animated.record(entry.firstRecord + 1), entry.kind, &to);
        runLoneStep(node, &from, &to, name);
        return;
    }
    // The timeline is given an index and a count instead of pointers, since the shared record list
    // may grow and move while it runs. The records must therefore keep their places in the store.
    node->runAction(
        LKBPropertyTimeline::createFromRecords(this, name, entry.kind, entry.firstRecord, count, lead));
}

void LKBAnimationManager::runLoneStep(lark::Node* node, LKBKeyframe* from, LKBKeyframe* to,
                                      const std::string& name) {
    // One step at once needs no timeline around it; it plays the same.
    if (lark::ActionInterval* step = makeActionForKeyframes(from, to, name, node)) {
        // A step is eased by the keyframe it leaves, not by the one it reaches.
        node->runAction(wrapWithEasing(step, from->getEasingType(), from->getEasingOpt()));
    }
}

// insert tells whether the name is new, so it is logged the first time only. The set is emptied at
// the start of each run.
void LKBAnimationManager::reportUnanimated(const std::string& name) {
    if (_reportedNames.insert(name).second) {
        logUnanimated(name);
    }
}

void LKBAnimationManager::reportUnknownEasing(int32_t easing) {
    if (std::find(_reportedEasings.begin(), _reportedEasings.end(), easing) == _reportedEasings.end()) {
        _reportedEasings.push_back(easing);
        lark::log("LKBReader: Unknown easing type %d", easing);
    }
}

lark::ActionInterval* LKBAnimationManager::actionForCallbackChannel(LKBSequenceProperty* channel) {
    return LKBChannelTimeline::create(this, channel, LKBChannelKeyframes::Kind::CALLBACK);
}

lark::ActionInterval* LKBAnimationManager::actionForSoundChannel(LKBSequenceProperty* channel) {
    return LKBChannelTimeline::create(this, channel, LKBChannelKeyframes::Kind::SOUND);
}

// For a sound only the first element, read as a string, is used. The result may be null, for an
// empty sound or for a callback that cannot be resolved, and callers have to allow for that.
lark::FiniteTimeAction* LKBAnimationManager::actionForChannelKeyframe(LKBChannelKeyframes::Kind kind,
                                                                      const lark::ValueVector& value) {
    if (kind == LKBChannelKeyframes::Kind::SOUND) {
        return value.empty() ? nullptr : LKBSoundEffect::create(value[0].asString());
    }
    return callbackAction(value);
}

// Expects [name, target kind]; a shorter list gives null and further elements are ignored. In
// script mode the function comes from the registered ones, otherwise from a selector resolved on
// the root or the owner.
lark::FiniteTimeAction* LKBAnimationManager::callbackAction(const lark::ValueVector& callback) {
    if (callback.size() < 2) {
        return nullptr;
    }
    const std::string name = callback[0].asString();
    const int32_t targetKind = callback[1].asInt();
    if (_scriptControlled) {
        lark::CallFunc* registered = _keyframeCallFuncs.at(keyframeCallbackKey(targetKind, name));
        // Hands out a copy, so keyframes and runs that share one registered function do not share
        // a single action object.
        return registered != nullptr ? registered->clone() : nullptr;
    }
    lark::Ref* target = nullptr;
    if (targetKind == static_cast<int32_t>(LKBTargetKind::DOCUMENT)) {
        target = getRootNode();
    } else if (targetKind == static_cast<int32_t>(LKBTargetKind::OWNER)) {
        target = getOwner();
    }
    // A target kind other than DOCUMENT or OWNER, or a target that has died, leaves target null.
    // The cast then gives null as well, and one test covers these cases together with a target
    // that is no resolver.
    auto* resolver = dynamic_cast<LKBSelectorResolver*>(target);
    if (resolver == nullptr || name.empty()) {
        return nullptr;
    }
    LKBCallFuncHandler handler = resolver->resolveCallFuncSelector(target, name.c_str());
    return handler != nullptr ? lark::CallFuncN::create(target, handler) : nullptr;
}

void LKBAnimationManager::setRunningSequence(LKBSequence* sequence) {
    lark::assignRetained(_runningSequence, sequence);
}

// Called by the delay on the root. It notes the end of the run, starts the chained sequence if
// there is one, then tells the delegate and last the completion callback.
void LKBAnimationManager::onSequenceFinished() {
    if (_runningSequence == nullptr) {
        return;
    }
    // The delegate or the callback may drop the last other reference.
    retain();
    // Name and chained id are copied before setRunningSequence lets go of the sequence, which may
    // be its last reference.
    const std::string name = _runningSequence->getName();
    const int32_t chainedId = _runningSequence->getChainedSequenceId();
    setRunningSequence(nullptr);
    _lastCompletedSequenceName = name;
    // The chained run starts before anyone is told. The delegate and the callback thus already
    // find the next sequence running, and a run they start themselves replaces it.
    if (chainedId != -1) {
        runAnimationsForSequenceIdTweenDuration(chainedId, 0.0f);
    }
    if (_delegate != nullptr) {
        _delegate->sequenceCompleted(name.c_str());
    }
    if (_completionCallback != nullptr && _completionTarget != nullptr) {
        // The callback may set another completion target, which releases this one; the extra
        // reference keeps it alive until its method has returned.
        lark::Ref* target = _completionTarget;
        target->retain();
        (target->*_completionCallback)();
        target->release();
    }
    // Gives back the reference taken at the top and may destroy the manager, so it has to stay the
    // last statement.
    release();
}

}  // namespace larkbuilder
