/*
 * Makes the keyframe, animated property and sequence records and manages the references they hold.
 * A property keeps its keyframes either as shared channel records or as objects. Records set by
 * the reader stay as they are until getKeyframes() asks for objects, which converts them once and
 * drops the property's hold on the records.
 */
#include "lark/builder/LKBSequence.h"

#include <utility>

namespace larkbuilder {

namespace {

template <typename T>
T* createPlain() {
    T* object = new (std::nothrow) T();
    if (object != nullptr) {
        object->autorelease();
    }
    return object;
}

}  // namespace

LKBKeyframe* LKBKeyframe::create() {
    return createPlain<LKBKeyframe>();
}

LKBKeyframe::~LKBKeyframe() {
    if (_object != nullptr) {
        _object->release();
    }
}

void LKBKeyframe::setObject(lark::Ref* object) {
    lark::assignRetained(_object, object);
}

LKBSequenceProperty* LKBSequenceProperty::create() {
    return lark::createAutoreleased<LKBSequenceProperty>();
}

void LKBSequenceProperty::setChannelKeyframes(std::shared_ptr<const LKBChannelKeyframes> keyframes,
                                              uint32_t channel) {
    // Listed keyframes go first, since makeChannelKeyframes() later fills this same list.
    _keyframes.clear();
    _channelKeyframes = std::move(keyframes);
    _channel = channel;
}

void LKBSequenceProperty::makeChannelKeyframes() {
    // Moved out first: the property holds its keyframe objects from here.
    const std::shared_ptr<const LKBChannelKeyframes> records = std::move(_channelKeyframes);
    records->makeKeyframes(_channel, _keyframes);
}

LKBSequence* LKBSequence::create() {
    return createPlain<LKBSequence>();
}

LKBSequence::~LKBSequence() {
    // Setting null gives up the sequence's hold on the channel.
    setCallbackChannel(nullptr);
    setSoundChannel(nullptr);
}

void LKBSequence::setCallbackChannel(LKBSequenceProperty* channel) {
    lark::assignRetained(_callbackChannel, channel);
}

void LKBSequence::setSoundChannel(LKBSequenceProperty* channel) {
    lark::assignRetained(_soundChannel, channel);
}

}  // namespace larkbuilder
