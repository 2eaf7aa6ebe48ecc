/*
 * Packs the keyframes of many channels into two flat lists, one per kind, and turns them back into
 * values on demand. A channel is a kind, a start index and a count: beginChannel fixes the start,
 * and the addCallback or addSound calls that follow raise the count, so one channel must be filled
 * before the next begins. Names lie in a list of their own, and records refer to them by index.
 * Both keyframeAt and forEach read through fill.
 */
#include "lark/builder/LKBChannelKeyframes.h"

#include <algorithm>

#include "lark/builder/LKBSequence.h"

namespace larkbuilder {

namespace {

// Room for `more` records past the list's end, growing it at least twofold:
// a document of many short channels asks for a little each time.
template <typename Records>
void makeRoom(Records& records, std::size_t more) {
    const std::size_t needed = records.size() + more;
    if (needed > records.capacity()) {
        // With 100 records in a full list and 3 more wanted, this reserves 200, not 103, so the
        // next small channels fit without moving the records again.
        records.reserve(std::max(needed, 2 * records.capacity()));
    }
}

}  // namespace

uint32_t LKBChannelKeyframes::beginChannel(Kind kind, std::size_t expectedKeyframes) {
    const bool callbacks = kind == Kind::CALLBACK;
    if (callbacks) {
        makeRoom(_callbacks, expectedKeyframes);
    } else {
        makeRoom(_sounds, expectedKeyframes);
    }
    const std::size_t first = callbacks ? _callbacks.size() : _sounds.size();
    // The start is counted within the kind's own list: after a sound channel of 3 keyframes and
    // any callback channel, the next sound channel starts at 3.
    _channels.push_back(Channel{kind, static_cast<uint32_t>(first), 0});
    return static_cast<uint32_t>(_channels.size() - 1);
}

uint32_t LKBChannelKeyframes::addText(const std::string& text) {
    _texts.push_back(text);
    return static_cast<uint32_t>(_texts.size() - 1);
}

void LKBChannelKeyframes::addCallback(float time, uint32_t text, int32_t targetKind) {
    _callbacks.push_back(Callback{time, text, targetKind});
    ++_channels.back().count;
}

void LKBChannelKeyframes::addSound(float time, uint32_t text, float pitch, float pan, float gain) {
    _sounds.push_back(Sound{time, text, pitch, pan, gain});
    ++_channels.back().count;
}

void LKBChannelKeyframes::fitToSize() {
    _texts.shrink_to_fit();
    _channels.shrink_to_fit();
    _callbacks.shrink_to_fit();
    _sounds.shrink_to_fit();
}

float LKBChannelKeyframes::fill(Kind kind, uint32_t i, lark::ValueVector& value) const {
    if (kind == Kind::CALLBACK) {
        const Callback& callback = _callbacks[i];
        value[0] = _texts[callback.text];
        value[1] = callback.targetKind;
        return callback.time;
    }
    const Sound& sound = _sounds[i];
    value[0] = _texts[sound.text];
    value[1] = sound.pitch;
    value[2] = sound.pan;
    value[3] = sound.gain;
    return sound.time;
}

float LKBChannelKeyframes::keyframeAt(uint32_t channel, std::size_t index, lark::Value& value) const {
    const Channel& c = _channels[channel];
    const std::size_t length = c.kind == Kind::CALLBACK ? 2 : 4;
    // A vector of the right length is written over in place, so a caller passing the same value
    // for each keyframe does not build a new list every time.
    if (value.getType() != lark::Value::Type::VECTOR || value.asValueVector().size() != length) {
        value = lark::Value(lark::ValueVector(length));
    }
    return fill(c.kind, c.first + static_cast<uint32_t>(index), value.asValueVector());
}

void LKBChannelKeyframes::makeKeyframes(uint32_t channel, lark::Vector<LKBKeyframe*>& keyframes) const {
    keyframes.reserve(keyframes.size() + keyframeCount(channel));
    forEach(channel, [&keyframes](float time, const lark::Value& value) {
        auto* keyframe = new LKBKeyframe();
        keyframe->setTime(time);
        keyframe->setValue(value);
        keyframes.pushBack(keyframe);
        keyframe->release();
    });
}

}  // namespace larkbuilder
