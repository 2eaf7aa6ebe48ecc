// The records of a document's sequences: a keyframe (a value or object at a
// time, with the easing of the step it starts), an animated property (its
// keyframes in time order; also the container of a sequence's callback and
// sound channels) and a sequence (duration, name, id, chained id, channels).
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/Vector.h"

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
    lark::Vector<LKBKeyframe*>& getKeyframes() { return _keyframes; }
    const lark::Vector<LKBKeyframe*>& getKeyframes() const { return _keyframes; }

private:
    std::string _name;
    int32_t _type = 0;
    lark::Vector<LKBKeyframe*> _keyframes;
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
