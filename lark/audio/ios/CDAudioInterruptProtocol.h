// What can be muted and disabled as one: the sound engine, sound sources,
// long-audio sources, the audio manager and groups of them.
#pragma once

namespace lark {

class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;

    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

}  // namespace lark
