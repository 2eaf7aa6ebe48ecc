/*
 * Fans one mute flag and one enabled flag out to the members in the order they joined. For counted
 * members the group holds one reference per entry, taken on adding and given back on removal or
 * destruction.
 */
#include "lark/audio/ios/CDAudioInterruptTargetGroup.h"

#include <algorithm>

#include "lark/base/Ref.h"

namespace lark {

namespace {

// The cast yields null for a member that is not a Ref; such a member is left uncounted and must
// outlive its stay in the group.
void retainMember(CDAudioInterruptProtocol* member) {
    if (auto* counted = dynamic_cast<Ref*>(member)) {
        counted->retain();
    }
}

void releaseMember(CDAudioInterruptProtocol* member) {
    if (auto* counted = dynamic_cast<Ref*>(member)) {
        counted->release();
    }
}

}  // namespace

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup() {
    _children.reserve(32);
}

CDAudioInterruptTargetGroup::~CDAudioInterruptTargetGroup() {
    for (CDAudioInterruptProtocol* member : _children) {
        releaseMember(member);
    }
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    if (target == nullptr) {
        return;
    }
    target->setMute(_mute);
    target->setEnabled(_enabled);
    retainMember(target);
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target) {
    // The search stops at the first match, so a target added twice needs two removals, each giving
    // back one reference.
    const auto it = std::find(_children.begin(), _children.end(), target);
    if (it != _children.end()) {
        _children.erase(it);
        releaseMember(target);
    }
}

void CDAudioInterruptTargetGroup::setMute(bool mute) {
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    for (CDAudioInterruptProtocol* member : _children) {
        member->setMute(mute);
    }
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled) {
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    for (CDAudioInterruptProtocol* member : _children) {
        member->setEnabled(enabled);
    }
}

}  // namespace lark
