// Passes mute and enable changes on to a set of members; a member joining
// takes the group's current values first. Members that are reference
// counted are retained while they belong. Main thread only.
#pragma once

#include <vector>

#include "lark/audio/ios/CDAudioInterruptProtocol.h"

namespace lark {

class CDAudioInterruptTargetGroup : public CDAudioInterruptProtocol {
public:
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;
    CDAudioInterruptTargetGroup(const CDAudioInterruptTargetGroup&) = delete;
    CDAudioInterruptTargetGroup& operator=(const CDAudioInterruptTargetGroup&) = delete;

    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<CDAudioInterruptProtocol*> _children;
};

}  // namespace lark
