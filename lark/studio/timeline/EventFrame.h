// A key frame that carries an event text to the frame-event callback of the
// action timeline playing its timeline. It is entered also when a forward
// step passes over it, and raises its event only when its index lies in the
// range being played and at or before the current frame.
#pragma once

#include <cstdint>
#include <string>

#include "lark/studio/timeline/Frame.h"

namespace larkstudio {
namespace timeline {

class EventFrame : public Frame {
public:
    static EventFrame* create();

    // Marks the frame as entered when passed.
    bool init() override;

    void setEvent(const std::string& event) { _event = event; }
    const std::string& getEvent() const { return _event; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    std::string _event;
};

}  // namespace timeline
}  // namespace larkstudio
