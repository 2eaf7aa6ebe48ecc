#include "lark/builder/LKBSequence.h"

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

LKBSequence* LKBSequence::create() {
    return createPlain<LKBSequence>();
}

LKBSequence::~LKBSequence() {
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
