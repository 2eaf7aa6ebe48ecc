// The keyframes of a document's callback and sound channels as the document
// codes them: a time, a name, and the callback's target kind or the sound's
// pitch, pan and gain.
//
// A callback keyframe takes three bytes of a document. As a keyframe object
// with its value [name, target kind] it would keep some 240 bytes, 80 times
// its bytes; here it keeps a record of 12 bytes (a sound 20), in lists
// shared by every channel of the document, which also keep each name once. A channel's property
// (LKBSequenceProperty) refers to its channel here; a run plays the records
// as they are (forEach), and keyframe objects are made only for a caller
// that asks for them (makeKeyframes). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/Value.h"
#include "lark/base/Vector.h"

namespace larkbuilder {

class LKBKeyframe;

class LKBChannelKeyframes {
public:
    enum class Kind : uint8_t { CALLBACK, SOUND };

    // --- filled by the reader, one channel at a time
    // A new channel of the kind, with room for that many keyframes; the
    // keyframes added next belong to it.
    uint32_t beginChannel(Kind kind, std::size_t expectedKeyframes);
    // The index of a new name.
    uint32_t addText(const std::string& text);
    // `text` is the index of a name.
    void addCallback(float time, uint32_t text, int32_t targetKind);
    void addSound(float time, uint32_t text, float pitch, float pan, float gain);
    // Gives back the room the lists did not use.
    void fitToSize();

    // --- read
    std::size_t keyframeCount(uint32_t channel) const { return _channels[channel].count; }
    // Calls visit(time, value) for each keyframe of the channel in order,
    // with the value its keyframe object holds: [name (STRING), target kind
    // (INTEGER)] or [file name (STRING), pitch, pan, gain (FLOAT each)]. The
    // value is valid for the call only.
    template <typename Visit>
    void forEach(uint32_t channel, Visit visit) const {
        const Channel& c = _channels[channel];
        lark::Value value(lark::ValueVector(c.kind == Kind::CALLBACK ? 2 : 4));
        for (uint32_t i = c.first; i < c.first + c.count; ++i) {
            visit(fill(c.kind, i, value.asValueVector()), static_cast<const lark::Value&>(value));
        }
    }
    // The time of the channel's keyframe `index` (below keyframeCount),
    // with its value, as forEach gives it, put into `value`.
    float keyframeAt(uint32_t channel, std::size_t index, lark::Value& value) const;
    // Appends the keyframe objects the channel's records stand for (easing
    // kind 0, parameter 0), in order.
    void makeKeyframes(uint32_t channel, lark::Vector<LKBKeyframe*>& keyframes) const;

private:
    struct Channel {
        Kind kind;
        uint32_t first;
        uint32_t count;
    };
    struct Callback {
        float time;
        uint32_t text;
        int32_t targetKind;
    };
    struct Sound {
        float time;
        uint32_t text;
        float pitch;
        float pan;
        float gain;
    };

    // Puts the value of the kind's record i into a list of the kind's
    // length; gives the record's time.
    float fill(Kind kind, uint32_t i, lark::ValueVector& value) const;

    std::vector<std::string> _texts;
    std::vector<Channel> _channels;
    std::vector<Callback> _callbacks;
    std::vector<Sound> _sounds;
};

}  // namespace larkbuilder
