// The two touch listener kinds. The dispatcher drives both itself rather
// than through the generic event callback:
//  - one-by-one listeners see each finger alone, claim it by answering true
//    from onTouchBegan and then hear only the fingers they claimed; a
//    swallowing claimant hides the finger from every listener after it;
//  - all-at-once listeners get, in one call, the fingers nobody swallowed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lark/base/EventListener.h"

namespace lark {

class Touch;

class EventListenerTouchOneByOne : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__lk_touch_one_by_one"

    using TouchBeganCallback = std::function<bool(Touch*, Event*)>;
    using TouchCallback = std::function<void(Touch*, Event*)>;

    static EventListenerTouchOneByOne* create();

    EventListenerTouchOneByOne();
    ~EventListenerTouchOneByOne() override;
    bool init();

    void setSwallowTouches(bool needSwallow) { _needSwallow = needSwallow; }
    bool isSwallowTouches() const { return _needSwallow; }

    // The fingers this listener claimed and still follows.
    const std::vector<Touch*>& getClaimedTouches() const { return _claimedTouches; }

    // Only a finger that onTouchBegan claims is followed, so that one is
    // required.
    bool checkAvailable() override;
    // Also copies the claimed fingers and the swallow flag.
    EventListenerTouchOneByOne* clone() override;

    TouchBeganCallback onTouchBegan;
    TouchCallback onTouchMoved;
    TouchCallback onTouchEnded;
    TouchCallback onTouchCancelled;

private:
    // Not retained: the GL view keeps a finger alive until its ended or
    // cancelled event has been dispatched.
    std::vector<Touch*> _claimedTouches;
    bool _needSwallow;

    friend class EventDispatcher;
};

class EventListenerTouchAllAtOnce : public EventListener {
public:
    static const std::string LISTENER_ID;  // "__lk_touch_all_at_once"

    using TouchesCallback = std::function<void(const std::vector<Touch*>&, Event*)>;

    static EventListenerTouchAllAtOnce* create();

    EventListenerTouchAllAtOnce();
    ~EventListenerTouchAllAtOnce() override;
    bool init();

    // Available with any one of the four callbacks.
    bool checkAvailable() override;
    EventListenerTouchAllAtOnce* clone() override;

    TouchesCallback onTouchesBegan;
    TouchesCallback onTouchesMoved;
    TouchesCallback onTouchesEnded;
    TouchesCallback onTouchesCancelled;
};

}  // namespace lark
