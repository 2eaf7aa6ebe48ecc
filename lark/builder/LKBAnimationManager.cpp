#include "lark/builder/LKBAnimationManager.h"

#include <algorithm>
#include <string>
#include <vector>

#include "lark/actions/CallFunc.h"
#include "lark/actions/CallFuncN.h"
#include "lark/actions/DelayTime.h"
#include "lark/actions/Sequence.h"
#include "lark/builder/LKBActions.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"

namespace larkbuilder {

namespace {

const lark::Value kNoValue;

bool isAlive(const std::shared_ptr<const bool>& flag) {
    return flag && *flag;
}

}  // namespace

std::string keyframeCallbackKey(int32_t targetKind, const std::string& name) {
    return std::to_string(targetKind) + ":" + name;
}

LKBAnimationManager::LKBAnimationManager() {
    init();
}

LKBAnimationManager::~LKBAnimationManager() {
    if (lark::Node* root = getRootNode()) {
        root->stopAllActions();
    }
    _rootNode = nullptr;
    _rootAlive.reset();
    setDelegate(nullptr);
    if (_completionTarget != nullptr) {
        _completionTarget->release();
    }
}

bool LKBAnimationManager::init() {
    _completionCallback = nullptr;
    if (_completionTarget != nullptr) {
        _completionTarget->release();
        _completionTarget = nullptr;
    }
    return true;
}

lark::Node* LKBAnimationManager::getRootNode() const {
    return isAlive(_rootAlive) ? _rootNode : nullptr;
}

void LKBAnimationManager::setRootNode(lark::Node* node) {
    _rootNode = node;
    _rootAlive = node != nullptr ? node->getLifeFlag() : nullptr;
}

void LKBAnimationManager::setDelegate(LKBAnimationManagerDelegate* delegate) {
    auto* newRef = dynamic_cast<lark::Ref*>(delegate);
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

float LKBAnimationManager::getSequenceDuration(const std::string& name) const {
    const int32_t id = getSequenceId(name);
    LKBSequence* sequence = id != -1 ? findSequence(id) : nullptr;
    return sequence != nullptr ? sequence->getDuration() : 0.0f;
}

const char* LKBAnimationManager::getRunningSequenceName() const {
    return _runningSequence != nullptr ? _runningSequence->getName().c_str() : nullptr;
}

LKBAnimationManager::NodeRecord& LKBAnimationManager::recordOf(lark::Node* node) {
    // The reader records a node's sequences and then its base values, one
    // node after the other.
    if (node == _lastRecordNode && isAlive(_lastRecord->alive)) {
        return *_lastRecord;
    }
    auto found = _nodes.find(node);
    if (found != _nodes.end() && !isAlive(found->second.alive)) {
        forgetLastRecord();
        _nodes.erase(found);
        found = _nodes.end();
    }
    if (found == _nodes.end()) {
        found = _nodes.try_emplace(node).first;
        found->second.alive = node->getLifeFlag();
    }
    _lastRecordNode = node;
    _lastRecord = &found->second;
    return found->second;
}

void LKBAnimationManager::forgetLastRecord() {
    _lastRecordNode = nullptr;
    _lastRecord = nullptr;
}

const LKBAnimationManager::NodeRecord* LKBAnimationManager::findRecord(const lark::Node* node) const {
    auto found = _nodes.find(node);
    if (found == _nodes.end() || !isAlive(found->second.alive)) {
        return nullptr;
    }
    return &found->second;
}

void LKBAnimationManager::forgetDeadNodes() {
    forgetLastRecord();
    for (auto entry = _nodes.begin(); entry != _nodes.end();) {
        entry = isAlive(entry->second.alive) ? std::next(entry) : _nodes.erase(entry);
    }
}

void LKBAnimationManager::addNodeSequences(lark::Node* node, const LKBNodeSequences& sequences) {
    LKBNodeProperties properties;
    for (const auto& sequence : sequences) {
        for (const auto& property : sequence.second) {
            properties.set(sequence.first, property.first, property.second);
        }
    }
    addNodeSequences(node, std::move(properties));
}

void LKBAnimationManager::addNodeSequences(lark::Node* node, LKBNodeProperties&& properties) {
    if (node == nullptr) {
        return;
    }
    NodeRecord& record = recordOf(node);
    record.properties = std::move(properties);
    // Most animated properties have a document value too: room for a
    // node's few in one allocation.
    constexpr std::size_t kUsualBaseValues = 4;
    record.baseValues.reserve(std::min(record.properties.size(), kUsualBaseValues));
}

void LKBAnimationManager::setBaseValue(const lark::Value& value, lark::Node* node, const std::string& name) {
    setBaseValue(lark::Value(value), node, name);
}

LKBAnimationManager::BaseValue* LKBAnimationManager::baseValueSlot(lark::Node* node,
                                                                   const std::string& name) {
    if (node == nullptr) {
        return nullptr;
    }
    auto& baseValues = recordOf(node).baseValues;
    for (auto& base : baseValues) {
        if (base.name == name) {
            base.pairPending = false;
            return &base;
        }
    }
    baseValues.emplace_back();
    baseValues.back().name = name;
    return &baseValues.back();
}

void LKBAnimationManager::setBaseValue(lark::Value&& value, lark::Node* node, const std::string& name) {
    if (BaseValue* base = baseValueSlot(node, name)) {
        base->value = std::move(value);
    }
}

void LKBAnimationManager::setBasePair(float x, float y, int32_t type, lark::Node* node,
                                      const std::string& name) {
    if (BaseValue* base = baseValueSlot(node, name)) {
        base->value = lark::Value();
        base->x = x;
        base->y = y;
        base->type = type;
        base->pairPending = true;
    }
}

const lark::Value& LKBAnimationManager::BaseValue::get() const {
    if (pairPending) {
        lark::ValueVector numbers;
        numbers.reserve(3);
        numbers.emplace_back(x);
        numbers.emplace_back(y);
        numbers.emplace_back(type);
        value = lark::Value(std::move(numbers));
        pairPending = false;
    }
    return value;
}

const lark::Value& LKBAnimationManager::lookUpBaseValue(lark::Node* node, const std::string& name) const {
    const NodeRecord* record = findRecord(node);
    if (record == nullptr) {
        return kNoValue;
    }
    for (const auto& base : record->baseValues) {
        if (base.name == name) {
            return base.get();
        }
    }
    return kNoValue;
}

void LKBAnimationManager::setObject(lark::Ref* object, lark::Node* node, const std::string& name) {
    if (node == nullptr) {
        return;
    }
    NodeRecord& record = recordOf(node);
    if (object != nullptr) {
        record.objects.insert(name, object);
    } else {
        record.objects.erase(name);
    }
}

lark::Ref* LKBAnimationManager::lookUpObject(lark::Node* node, const std::string& name) const {
    const NodeRecord* record = findRecord(node);
    return record != nullptr ? record->objects.at(name) : nullptr;
}

void LKBAnimationManager::moveAnimationsFromNode(lark::Node* from, lark::Node* to) {
    auto found = _nodes.find(from);
    if (found == _nodes.end() || to == nullptr || from == to) {
        return;
    }
    forgetLastRecord();
    NodeRecord moved = std::move(found->second);
    _nodes.erase(found);
    moved.alive = to->getLifeFlag();
    _nodes[to] = std::move(moved);
}

void LKBAnimationManager::addDocumentOutletNode(lark::Node* node) {
    _documentOutletNodes.add(node, getRootNode());
}

void LKBAnimationManager::addDocumentCallbackNode(lark::Node* node) {
    _documentCallbackNodes.add(node, getRootNode());
}

void LKBAnimationManager::setCompletedAnimationCallback(lark::Ref* target, LKBCompletionHandler callback) {
    lark::assignRetained(_completionTarget, target);
    _completionCallback = callback;
}

void LKBAnimationManager::setCallFunc(lark::CallFunc* callFunc, const std::string& key) {
    if (callFunc == nullptr) {
        _keyframeCallFuncs.erase(key);
        return;
    }
    _keyframeCallFuncs.insert(key, callFunc);
}

void LKBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const std::string& name,
                                                                     float tweenDuration) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void LKBAnimationManager::runAnimationsForSequenceNamed(const std::string& name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0.0f);
}

void LKBAnimationManager::runAnimationsForSequenceIdTweenDuration(int32_t id, float tweenDuration) {
    lark::Node* root = getRootNode();
    if (root == nullptr) {
        _runningSequence = nullptr;
        return;
    }
    // The completion action of a chained run may hold the last other
    // reference to this manager.
    retain();
    root->stopAllActions();
    forgetDeadNodes();
    for (auto& entry : _nodes) {
        runNodeSequence(const_cast<lark::Node*>(entry.first), entry.second, id, tweenDuration);
    }

    LKBSequence* sequence = findSequence(id);
    _runningSequence = nullptr;
    if (sequence != nullptr) {
        auto* finished = lark::CallFunc::create(
            this, static_cast<lark::SEL_CallFunc>(&LKBAnimationManager::onSequenceFinished));
        root->runAction(lark::Sequence::create(
            lark::DelayTime::create(sequence->getDuration() + tweenDuration), finished));
        if (lark::Sequence* callbacks = actionForCallbackChannel(sequence->getCallbackChannel())) {
            root->runAction(callbacks);
        }
        if (lark::Sequence* sounds = actionForSoundChannel(sequence->getSoundChannel())) {
            root->runAction(sounds);
        }
        _runningSequence = sequence;
    }
    release();
}

void LKBAnimationManager::runNodeSequence(lark::Node* node, NodeRecord& record, int32_t id,
                                          float tweenDuration) {
    node->stopAllActions();
    std::vector<const std::string*> animated;
    for (std::size_t i = 0; i < record.properties.size(); ++i) {
        const LKBNodeProperties::Entry& entry = record.properties.entry(i);
        if (entry.sequenceId == id) {
            animated.push_back(&entry.name);
            LKBSequenceProperty* property = record.properties.property(i);
            applyFirstKeyframe(node, property, tweenDuration);
            runPropertyTimeline(node, property, tweenDuration);
        }
    }
    auto isAnimated = [&animated](const std::string& name) {
        return std::any_of(animated.begin(), animated.end(),
                           [&name](const std::string* noted) { return *noted == name; });
    };
    // Properties another sequence moved go back to their document values.
    for (const auto& base : record.baseValues) {
        if (!isAnimated(base.name)) {
            applyAnimatedValue(base.name, node, base.get(), nullptr, tweenDuration);
        }
    }
    for (const auto& object : record.objects) {
        if (!isAnimated(object.first)) {
            applyAnimatedValue(object.first, node, kNoValue, object.second, tweenDuration);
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

void LKBAnimationManager::runPropertyTimeline(lark::Node* node, LKBSequenceProperty* property,
                                              float tweenDuration) {
    const lark::Vector<LKBKeyframe*>& keyframes = property->getKeyframes();
    if (keyframes.size() < 2) {
        return;
    }
    lark::Vector<lark::FiniteTimeAction*> steps;
    const float lead = keyframes.at(0)->getTime() + tweenDuration;
    if (lead > 0.0f) {
        steps.pushBack(lark::DelayTime::create(lead));
    }
    for (std::size_t i = 0; i + 1 < keyframes.size(); ++i) {
        LKBKeyframe* from = keyframes.at(i);
        lark::ActionInterval* step =
            makeActionForKeyframes(from, keyframes.at(i + 1), property->getName(), node);
        if (step != nullptr) {
            steps.pushBack(wrapWithEasing(step, from->getEasingType(), from->getEasingOpt()));
        }
    }
    // A lone step needs no sequence around it; it plays the same.
    if (steps.size() == 1) {
        node->runAction(steps.at(0));
    } else if (!steps.empty()) {
        node->runAction(lark::Sequence::create(steps));
    }
}

template <typename MakeAction>
lark::Sequence* LKBAnimationManager::channelAction(LKBSequenceProperty* channel, MakeAction makeAction) {
    if (channel == nullptr) {
        return nullptr;
    }
    lark::Vector<lark::FiniteTimeAction*> actions;
    float lastTime = 0.0f;
    for (LKBKeyframe* keyframe : channel->getKeyframes()) {
        const float gap = keyframe->getTime() - lastTime;
        lastTime = keyframe->getTime();
        if (gap > 0.0f) {
            actions.pushBack(lark::DelayTime::create(gap));
        }
        const lark::Value& value = keyframe->getValue();
        if (value.getType() != lark::Value::Type::VECTOR || value.asValueVector().empty()) {
            continue;
        }
        if (lark::FiniteTimeAction* action = makeAction(value.asValueVector())) {
            actions.pushBack(action);
        }
    }
    return actions.empty() ? nullptr : lark::Sequence::create(actions);
}

lark::Sequence* LKBAnimationManager::actionForCallbackChannel(LKBSequenceProperty* channel) {
    return channelAction(channel,
                         [this](const lark::ValueVector& callback) { return callbackAction(callback); });
}

lark::Sequence* LKBAnimationManager::actionForSoundChannel(LKBSequenceProperty* channel) {
    return channelAction(channel, [](const lark::ValueVector& sound) -> lark::FiniteTimeAction* {
        return LKBSoundEffect::create(sound[0].asString());
    });
}

lark::FiniteTimeAction* LKBAnimationManager::callbackAction(const lark::ValueVector& callback) {
    if (callback.size() < 2) {
        return nullptr;
    }
    const std::string name = callback[0].asString();
    const int32_t targetKind = callback[1].asInt();
    if (_scriptControlled) {
        lark::CallFunc* registered = _keyframeCallFuncs.at(keyframeCallbackKey(targetKind, name));
        return registered != nullptr ? registered->clone() : nullptr;
    }
    lark::Ref* target = nullptr;
    if (targetKind == static_cast<int32_t>(LKBTargetKind::DOCUMENT)) {
        target = getRootNode();
    } else if (targetKind == static_cast<int32_t>(LKBTargetKind::OWNER)) {
        target = _owner;
    }
    auto* resolver = dynamic_cast<LKBSelectorResolver*>(target);
    if (resolver == nullptr || name.empty()) {
        return nullptr;
    }
    LKBCallFuncHandler handler = resolver->resolveCallFuncSelector(target, name.c_str());
    return handler != nullptr ? lark::CallFuncN::create(target, handler) : nullptr;
}

void LKBAnimationManager::onSequenceFinished() {
    if (_runningSequence == nullptr) {
        return;
    }
    // The delegate or the callback may drop the last other reference.
    retain();
    const std::string name = _runningSequence->getName();
    const int32_t chainedId = _runningSequence->getChainedSequenceId();
    _runningSequence = nullptr;
    _lastCompletedSequenceName = name;
    if (chainedId != -1) {
        runAnimationsForSequenceIdTweenDuration(chainedId, 0.0f);
    }
    if (_delegate != nullptr) {
        _delegate->sequenceCompleted(name.c_str());
    }
    if (_completionCallback != nullptr && _completionTarget != nullptr) {
        lark::Ref* target = _completionTarget;
        target->retain();
        (target->*_completionCallback)();
        target->release();
    }
    release();
}

}  // namespace larkbuilder
