// The records of a document's sequences: a keyframe (a value or object at a
// time, with the easing of the step it starts), an animated property (its
// keyframes in time order; also the container of a sequence's callback and
// sound channels, whose keyframes a read keeps as LKBChannelKeyframes) and a
// sequence (duration, name, id, chained id, channels).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/Vector.h"
#include "lark/builder/LKBChannelKeyframes.h"

namespace larkbuilder {

class LKBKeyframe : public lark::Ref {
public:
    static LKBKeyframe* create();
    ~LKBKeyframe() override;

    const lark::Value& getValue() const { return _value; }
    void setValue(const lark::Value& value) { _value = value; }
    void setValue(lark::Value&& value) { _value = std::move(value); }
    lark::Ref* getObject() const { return _object; }
    // Retains the new object, releases the old one.
    void setObject(lark::Ref* object);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    int32_t getEasingType() const { return _easingType; }
    void setEasingType(int32_t easingType) { _easingType = easingType; }
    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float easingOpt) { _easingOpt = easingOpt; }

private:
    lark::Value _value;
    lark::Ref* _object = nullptr;
    float _time = 0.0f;
    int32_t _easingType = 0;
    float _easingOpt = 0.0f;
};

class LKBSequenceProperty : public lark::Ref {
public:
    static LKBSequenceProperty* create();
    virtual bool init() { return true; }

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int32_t getType() const { return _type; }
    void setType(int32_t type) { _type = type; }
    // A channel whose keyframes the reader kept as records makes its
    // keyframe objects the first time they are asked for here.
    lark::Vector<LKBKeyframe*>& getKeyframes() {
        if (_channelKeyframes != nullptr) {
            makeChannelKeyframes();
        }
        return _keyframes;
    }
    const lark::Vector<LKBKeyframe*>& getKeyframes() const {
        return const_cast<LKBSequenceProperty*>(this)->getKeyframes();
    }
    // The keyframes' number, and each keyframe's time and value in order,
    // without making keyframe objects of records.
    std::size_t getKeyframeCount() const {
        return _channelKeyframes != nullptr ? _channelKeyframes->keyframeCount(_channel) : _keyframes.size();
    }
    template <typename Visit>
    void forEachKeyframe(Visit visit) const {
        if (_channelKeyframes != nullptr) {
            _channelKeyframes->forEach(_channel, visit);
            return;
        }
        for (const LKBKeyframe* keyframe : _keyframes) {
            visit(keyframe->getTime(), keyframe->getValue());
        }
    }
    // The time of keyframe `index` (below getKeyframeCount()), with its
    // value put into `value`, without making keyframe objects of records.
    float keyframeAt(std::size_t index, lark::Value& value) const {
        if (_channelKeyframes != nullptr) {
            return _channelKeyframes->keyframeAt(_channel, index, value);
        }
        const LKBKeyframe* keyframe = _keyframes.at(index);
        value = keyframe->getValue();
        return keyframe->getTime();
    }
    // The reader's: the property is a channel whose keyframes are the
    // records of `channel` among the document's, in place of any listed.
    void setChannelKeyframes(std::shared_ptr<const LKBChannelKeyframes> keyframes, uint32_t channel);

private:
    void makeChannelKeyframes();

    std::string _name;
    int32_t _type = 0;
    uint32_t _channel = 0;
    lark::Vector<LKBKeyframe*> _keyframes;
    // Null once the keyframe objects are made, or when they never were
    // records.
    std::shared_ptr<const LKBChannelKeyframes> _channelKeyframes;
};

class LKBSequence : public lark::Ref {
public:
    static LKBSequence* create();
    ~LKBSequence() override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int32_t getSequenceId() const { return _sequenceId; }
    void setSequenceId(int32_t id) { _sequenceId = id; }
    int32_t getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int32_t id) { _chainedSequenceId = id; }
    LKBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(LKBSequenceProperty* channel);
    LKBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(LKBSequenceProperty* channel);

private:
    float _duration = 0.0f;
    std::string _name;
    int32_t _sequenceId = 0;
    int32_t _chainedSequenceId = -1;
    LKBSequenceProperty* _callbackChannel = nullptr;
    LKBSequenceProperty* _soundChannel = nullptr;
};

}  // namespace larkbuilder
