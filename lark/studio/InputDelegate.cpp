/*
 * Turns three on/off switches (touch, accelerometer, keypad) into event listeners that call the
 * virtual handle methods. Each setter ignores an unchanged value, otherwise drops the old listener
 * and, when switching on, passes a new one to keep(). keep() and drop() share one rule: the
 * dispatcher is retained while at least one listener is held and released with the last one.
 * Listeners capture this object, so they must be removed before it is destroyed.
 */
#include "lark/studio/InputDelegate.h"

#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/platform/ios/Device.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace larkstudio {

namespace {

// Keyboard and acceleration listeners sit before every node-ordered one.
constexpr int32_t kInputListenerPriority = -1;

}  // namespace

InputDelegate::InputDelegate() = default;

// Removes the listeners first, since their callbacks point back to this object. Dropping the last
// of them also gives up the dispatcher.
InputDelegate::~InputDelegate() {
    drop(_touchListener);
    drop(_keyboardListener);
    drop(_accelerationListener);
    // The device's accelerometer is shared: leave it alone unless this
    // delegate is the one that turned it on.
    if (_accelerometerEnabled) {
        lark::Device::setAccelerometerEnabled(false);
    }
}

// Retains the listener, registers it and returns it for the caller to store in its member. A null
// listener is passed through before the dispatcher is fetched, so a failed creation leaves no
// dispatcher reference behind.
lark::EventListener* InputDelegate::keep(lark::EventListener* listener, int32_t priority) {
    if (listener == nullptr) {
        return nullptr;
    }
    if (_dispatcher == nullptr) {
        _dispatcher = lark::Director::getInstance()->getEventDispatcher();
        _dispatcher->retain();
    }
    // This reference belongs to the delegate and is released in drop(), after the listener has
    // been unregistered.
    listener->retain();
    _dispatcher->addEventListenerWithFixedPriority(listener, priority);
    return listener;
}

// Takes the member by reference so that it can be cleared here. A null member returns at once,
// which also covers the case where no dispatcher is held.
void InputDelegate::drop(lark::EventListener*& listener) {
    if (listener == nullptr) {
        return;
    }
    _dispatcher->removeEventListener(listener);
    listener->release();
    listener = nullptr;
    // Relies on the member having been cleared just above. With touch and keypad on, dropping
    // touch keeps the dispatcher; dropping the keypad as well releases it.
    if (_touchListener == nullptr && _keyboardListener == nullptr && _accelerationListener == nullptr) {
        _dispatcher->release();
        _dispatcher = nullptr;
    }
}

bool InputDelegate::isTouchEnabled() const {
    return _touchEnabled;
}

// The mode and priority are read at the moment of switching on, so they can be set beforehand.
void InputDelegate::setTouchEnabled(bool enabled) {
    if (enabled == _touchEnabled) {
        return;
    }
    _touchEnabled = enabled;
    drop(_touchListener);
    if (enabled) {
        _touchListener = keep(makeTouchListener(), _touchPriority);
    }
}

// Builds the listener for the current mode but does not register it. Any mode other than
// kTouchesAllAtOnce gives the one-by-one kind.
lark::EventListener* InputDelegate::makeTouchListener() {
    if (_touchMode != kTouchesAllAtOnce) {
        auto* listener = lark::EventListenerTouchOneByOne::create();
        if (listener == nullptr) return nullptr;
        listener->setSwallowTouches(true);
        // Unlike the other touch callbacks this one returns a result, passing on the answer of
        // handleTouchBegan().
        listener->onTouchBegan = [this](lark::Touch* touch, lark::Event* event) {
            return handleTouchBegan(touch, event);
        };
        listener->onTouchMoved = [this](lark::Touch* touch, lark::Event* event) {
            handleTouchMoved(touch, event);
        };
        listener->onTouchEnded = [this](lark::Touch* touch, lark::Event* event) {
            handleTouchEnded(touch, event);
        };
        listener->onTouchCancelled = [this](lark::Touch* touch, lark::Event* event) {
            handleTouchCancelled(touch, event);
        };
        return listener;
    }
    auto* listener = lark::EventListenerTouchAllAtOnce::create();
    if (listener == nullptr) return nullptr;
    listener->onTouchesBegan = [this](const std::vector<lark::Touch*>& touches, lark::Event* event) {
        handleTouchesBegan(touches, event);
    };
    listener->onTouchesMoved = [this](const std::vector<lark::Touch*>& touches, lark::Event* event) {
        handleTouchesMoved(touches, event);
    };
    listener->onTouchesEnded = [this](const std::vector<lark::Touch*>& touches, lark::Event* event) {
        handleTouchesEnded(touches, event);
    };
    listener->onTouchesCancelled = [this](const std::vector<lark::Touch*>& touches, lark::Event* event) {
        handleTouchesCancelled(touches, event);
    };
    return listener;
}

// A listener's kind and priority are fixed when it is made and registered, so a change needs a new
// one. Going through false is necessary because setTouchEnabled(true) alone would return early.
// While touch is off nothing happens, and the stored values apply at the next switch-on.
void InputDelegate::renewTouchListener() {
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void InputDelegate::setTouchMode(int32_t mode) {
    if (mode == _touchMode) {
        return;
    }
    _touchMode = mode;
    renewTouchListener();
}

int32_t InputDelegate::getTouchMode() const {
    return _touchMode;
}

// For example, going from priority 0 to 5 with touch on drops the old listener and registers a new
// one at 5.
void InputDelegate::setTouchPriority(int32_t priority) {
    if (priority == _touchPriority) {
        return;
    }
    _touchPriority = priority;
    renewTouchListener();
}

int32_t InputDelegate::getTouchPriority() const {
    return _touchPriority;
}

bool InputDelegate::isAccelerometerEnabled() const {
    return _accelerometerEnabled;
}

// Switches the device's accelerometer along with the listener. The early return keeps repeated
// calls from reaching the shared device, and the stored flag tells the destructor whether to turn
// it off.
void InputDelegate::setAccelerometerEnabled(bool enabled) {
    if (enabled == _accelerometerEnabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    drop(_accelerationListener);
    lark::Device::setAccelerometerEnabled(enabled);
    if (enabled) {
        _accelerationListener = keep(lark::EventListenerAcceleration::create(
                                         [this](lark::Acceleration* acceleration, lark::Event* event) {
                                             handleAcceleration(acceleration, event);
                                         }),
                                     kInputListenerPriority);
    }
}

bool InputDelegate::isKeypadEnabled() const {
    return _keypadEnabled;
}

void InputDelegate::setKeypadEnabled(bool enabled) {
    if (enabled == _keypadEnabled) {
        return;
    }
    _keypadEnabled = enabled;
    drop(_keyboardListener);
    if (enabled) {
        auto* listener = lark::EventListenerKeyboard::create();
        // The callbacks are set only on a listener that exists; keep() accepts the null one and
        // returns null.
        if (listener != nullptr) {
            listener->onKeyPressed = [this](lark::EventKeyboard::KeyCode keyCode, lark::Event* event) {
                handleKeyPressed(keyCode, event);
            };
            listener->onKeyReleased = [this](lark::EventKeyboard::KeyCode keyCode, lark::Event* event) {
                handleKeyReleased(keyCode, event);
            };
        }
        _keyboardListener = keep(listener, kInputListenerPriority);
    }
}

// The handlers from here on are empty defaults, so a subclass overrides just those it needs.
void InputDelegate::handleAcceleration(lark::Acceleration* /*acceleration*/, lark::Event* /*event*/) {}

void InputDelegate::handleKeyPressed(lark::EventKeyboard::KeyCode /*keyCode*/, lark::Event* /*event*/) {}

void InputDelegate::handleKeyReleased(lark::EventKeyboard::KeyCode /*keyCode*/, lark::Event* /*event*/) {}

// Accepts the touch by default; an override returns false to decline it.
bool InputDelegate::handleTouchBegan(lark::Touch* /*touch*/, lark::Event* /*event*/) {
    return true;
}

void InputDelegate::handleTouchMoved(lark::Touch* /*touch*/, lark::Event* /*event*/) {}

void InputDelegate::handleTouchEnded(lark::Touch* /*touch*/, lark::Event* /*event*/) {}

void InputDelegate::handleTouchCancelled(lark::Touch* /*touch*/, lark::Event* /*event*/) {}

void InputDelegate::handleTouchesBegan(const std::vector<lark::Touch*>& /*touches*/, lark::Event* /*event*/) {
}

void InputDelegate::handleTouchesMoved(const std::vector<lark::Touch*>& /*touches*/, lark::Event* /*event*/) {
}

void InputDelegate::handleTouchesEnded(const std::vector<lark::Touch*>& /*touches*/, lark::Event* /*event*/) {
}

void InputDelegate::handleTouchesCancelled(const std::vector<lark::Touch*>& /*touches*/,
                                           lark::Event* /*event*/) {}

}  // namespace larkstudio
