// Switchable input for an object: touch (one by one or all at once, at a
// chosen fixed priority), keyboard and accelerometer, each through its own
// listener on the director's event dispatcher, with handlers that do
// nothing until overridden (handleTouchBegan claims every touch).
//
// The delegate keeps a reference to each listener it registers and to the
// dispatcher it registered them with, so that removing one is safe whatever
// the dispatcher did with it (a priority of 0 is refused there) and reaches
// that dispatcher even after the director changed. Destroying a delegate removes its listeners and turns
// the device accelerometer off only when it had turned it on. Main thread
// only.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/EventKeyboard.h"

namespace lark {
class Acceleration;
class Event;
class EventDispatcher;
class EventListener;
class Touch;
}  // namespace lark

namespace larkstudio {

class InputDelegate {
public:
    // Touch modes.
    static constexpr int32_t kTouchesAllAtOnce = 0;
    static constexpr int32_t kTouchesOneByOne = 1;

    InputDelegate();
    virtual ~InputDelegate();

    virtual bool isTouchEnabled() const;
    virtual void setTouchEnabled(bool enabled);
    virtual bool isAccelerometerEnabled() const;
    virtual void setAccelerometerEnabled(bool enabled);
    virtual bool isKeypadEnabled() const;
    virtual void setKeypadEnabled(bool enabled);
    // Any non-zero mode is one by one. While touch is on, a change of mode
    // or priority replaces the listener.
    virtual void setTouchMode(int32_t mode);
    virtual int32_t getTouchMode() const;
    virtual void setTouchPriority(int32_t priority);
    virtual int32_t getTouchPriority() const;

    // Handlers the listeners call.
    virtual void handleAcceleration(lark::Acceleration* acceleration, lark::Event* event);
    virtual void handleKeyPressed(lark::EventKeyboard::KeyCode keyCode, lark::Event* event);
    virtual void handleKeyReleased(lark::EventKeyboard::KeyCode keyCode, lark::Event* event);
    // Claims the touch.
    virtual bool handleTouchBegan(lark::Touch* touch, lark::Event* event);
    virtual void handleTouchMoved(lark::Touch* touch, lark::Event* event);
    virtual void handleTouchEnded(lark::Touch* touch, lark::Event* event);
    virtual void handleTouchCancelled(lark::Touch* touch, lark::Event* event);
    virtual void handleTouchesBegan(const std::vector<lark::Touch*>& touches, lark::Event* event);
    virtual void handleTouchesMoved(const std::vector<lark::Touch*>& touches, lark::Event* event);
    virtual void handleTouchesEnded(const std::vector<lark::Touch*>& touches, lark::Event* event);
    virtual void handleTouchesCancelled(const std::vector<lark::Touch*>& touches, lark::Event* event);

    // The listeners in use; null while their input is off.
    lark::EventListener* getTouchListener() const { return _touchListener; }
    lark::EventListener* getKeyboardListener() const { return _keyboardListener; }
    lark::EventListener* getAccelerationListener() const { return _accelerationListener; }

    InputDelegate(const InputDelegate&) = delete;
    InputDelegate& operator=(const InputDelegate&) = delete;

private:
    lark::EventListener* makeTouchListener();
    // Registers at a fixed priority and keeps a reference.
    lark::EventListener* keep(lark::EventListener* listener, int32_t priority);
    // Unregisters and drops the reference; the pointer becomes null.
    void drop(lark::EventListener*& listener);
    // Switches touch off and on, for a new mode or priority.
    void renewTouchListener();

    bool _touchEnabled = false;
    lark::EventListener* _touchListener = nullptr;
    bool _accelerometerEnabled = false;
    lark::EventListener* _accelerationListener = nullptr;
    bool _keypadEnabled = false;
    lark::EventListener* _keyboardListener = nullptr;
    int32_t _touchPriority = -1;
    int32_t _touchMode = kTouchesAllAtOnce;
    // Where the listeners are registered, retained while there are any.
    lark::EventDispatcher* _dispatcher = nullptr;
};

}  // namespace larkstudio
