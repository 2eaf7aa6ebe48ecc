// A window-sized node that receives touches, keys and accelerometer
// readings.
//
// Enabling an input installs one listener of the node's event dispatcher,
// ordered by this layer in the scene graph; the listener calls the virtual
// handlers below, so subclasses override those. The listeners are not
// retained: the dispatcher holds them. Handlers also offer their events to
// the installed script engine (see LayerScriptEvents.h). Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/EventKeyboard.h"
#include "lark/scene/Node.h"

namespace lark {

class Acceleration;
class Event;
class EventListener;
class EventListenerAcceleration;
class EventListenerKeyboard;
class Touch;

class Layer : public Node {
public:
    // Touch modes.
    static constexpr int32_t kTouchesAllAtOnce = 0;
    static constexpr int32_t kTouchesOneByOne = 1;

    // Autoreleased; null when init fails.
    static Layer* create();

    Layer();
    ~Layer() override;

    std::string getDescription() const override;
    // Content size: the director's window size.
    bool init() override;

    // The operations added to Node's, in this order. The legacy ones do
    // nothing; they keep their places for the script bindings.
    virtual bool legacyTouchBegan(Touch* touch, Event* event);
    virtual void legacyTouchMoved(Touch* touch, Event* event);
    virtual void legacyTouchEnded(Touch* touch, Event* event);
    virtual void legacyTouchCancelled(Touch* touch, Event* event);
    virtual void legacyTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void legacyTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    // True claims the touch (the default without a secondary script engine).
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    virtual void onTouchesBegan(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesMoved(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesEnded(const std::vector<Touch*>& touches, Event* event);
    virtual void onTouchesCancelled(const std::vector<Touch*>& touches, Event* event);

    virtual void legacyAccelerate(Acceleration* acceleration);
    virtual void onAcceleration(Acceleration* acceleration, Event* event);
    virtual void legacyRegisterTouches();

    // Changing either while touches are enabled replaces the listener.
    virtual void setTouchMode(int32_t mode);
    virtual int32_t getTouchMode() const { return _touchMode; }
    virtual void setSwallowsTouches(bool swallowsTouches);
    virtual bool isSwallowsTouches() const { return _swallowsTouches; }

    virtual bool isAccelerometerEnabled() const { return _accelerometerEnabled; }
    // Also switches the device's accelerometer on or off.
    virtual void setAccelerometerEnabled(bool enabled);
    // Only while the accelerometer is enabled and the layer is running.
    virtual void setAccelerometerInterval(double seconds);

    virtual bool isKeyboardEnabled() const { return _keyboardEnabled; }
    virtual void setKeyboardEnabled(bool enabled);
    virtual void legacyKeyPressed(EventKeyboard::KeyCode keyCode);
    virtual void legacyKeyReleased(EventKeyboard::KeyCode keyCode);
    virtual void onKeyPressed(EventKeyboard::KeyCode keyCode, Event* event);
    virtual void onKeyReleased(EventKeyboard::KeyCode keyCode, Event* event);
    virtual bool isKeypadEnabled() const { return isKeyboardEnabled(); }
    virtual void setKeypadEnabled(bool enabled) { setKeyboardEnabled(enabled); }
    virtual void legacyKeyBackClicked();
    virtual void legacyKeyMenuClicked();

    // Not virtual: no Part gives it a place in the order.
    void setTouchEnabled(bool enabled);
    bool isTouchEnabled() const { return _touchEnabled; }

    // The installed listeners (null when the input is off), for inspection.
    EventListener* getTouchListener() const { return _touchListener; }
    EventListenerKeyboard* getKeyboardListener() const { return _keyboardListener; }
    EventListenerAcceleration* getAccelerationListener() const { return _accelerationListener; }

    Layer(const Layer&) = delete;
    Layer& operator=(const Layer&) = delete;

protected:
    // Reports a touch event to a secondary-kind script engine; its answer.
    int sendTouchScriptEvent(int32_t phase, Touch* touch, Event* event);
    void sendTouchesScriptEvent(int32_t phase, const std::vector<Touch*>& touches, Event* event);

    bool _touchEnabled;
    bool _accelerometerEnabled;
    bool _keyboardEnabled;
    EventListener* _touchListener;
    EventListenerKeyboard* _keyboardListener;
    EventListenerAcceleration* _accelerationListener;
    int32_t _touchMode;
    bool _swallowsTouches;
};

}  // namespace lark
