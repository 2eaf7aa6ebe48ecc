/*
 * Turns a layer's touch, keyboard and accelerometer switches into listeners registered with the
 * node's event dispatcher. The listeners' lambdas call the layer's virtual handlers, so an
 * override in a subclass receives the event directly, and several base handlers pass it on to the
 * script engine when the layer's script type asks for it. The flag, the listener slot and the
 * dispatcher's registration have to change together, so the setters install and drop listeners as
 * a unit. A touch setting changed while touches are on takes effect by switching them off and on
 * again.
 */
#include "lark/scene/Layer.h"

#include <cstdio>
#include <new>

#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/platform/ios/Device.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/LayerScriptEvents.h"

namespace lark {

namespace {

// Returns the engine's answer, or 0 when no engine is installed. The record and the data it points
// to live on the stack of the callers, so both are valid only until this call returns.
int sendToScriptEngine(int32_t type, void* data) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) {
        return 0;
    }
    ScriptEventRecord record(type, data);
    return engine->sendScriptEvent(&record);
}

// A layer holds its own reference to each listener it registers: a director
// reset drops every listener of the dispatcher at once while layers live on,
// and a layer turning input off afterwards must not reach a freed listener.
template <typename Listener>
void dropListener(EventDispatcher* dispatcher, Listener*& slot) {
    // Removal comes before the layer's reference is given up, so the pointer passed to the
    // dispatcher is still alive. Without a dispatcher only the reference goes. The slot must end
    // up null, because setTouchEnabled takes a filled slot to mean that a listener is already
    // installed.
    if (slot != nullptr && dispatcher != nullptr) {
        dispatcher->removeEventListener(slot);
    }
    assignRetained(slot, static_cast<Listener*>(nullptr));
}

}  // namespace

Layer* Layer::create() {
    return createAutoreleased<Layer>();
}

Layer::Layer()
    : _touchEnabled(false),
      _accelerometerEnabled(false),
      _keyboardEnabled(false),
      _touchListener(nullptr),
      _keyboardListener(nullptr),
      _accelerationListener(nullptr),
      _touchMode(kTouchesAllAtOnce),
      _swallowsTouches(true) {
    // The anchor sits at the centre, while the flag keeps it out of positioning.
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

// The node's destructor removes the listeners still bound to this layer;
// here the layer only gives back its own references.
Layer::~Layer() {
    // The slots have three different pointer types, so they are cast to their common base to share
    // one loop. Inputs that are off have null slots and are skipped.
    for (EventListener* listener :
         {static_cast<EventListener*>(_touchListener), static_cast<EventListener*>(_keyboardListener),
          static_cast<EventListener*>(_accelerationListener)}) {
        if (listener != nullptr) {
            listener->release();
        }
    }
}

// setContentSize is virtual: for a LayerColor this call already reaches the override that places
// its corners.
bool Layer::init() {
    setContentSize(Director::getInstance()->getWinSize());
    return true;
}

std::string Layer::getDescription() const {
    // The longest text, with an 11-character tag such as -2147483648, takes 28 bytes with its
    // terminator.
    char text[48];
    std::snprintf(text, sizeof(text), "<Layer | Tag = %d>", _tag);
    return text;
}

// --- touches

void Layer::setTouchEnabled(bool enabled) {
    // An unchanged value does nothing, which is why replacing a listener takes a call with false
    // and then one with true.
    if (_touchEnabled == enabled) {
        return;
    }
    _touchEnabled = enabled;
    if (!enabled) {
        dropListener(_eventDispatcher, _touchListener);
        return;
    }
    if (_touchListener != nullptr || _eventDispatcher == nullptr) {
        return;
    }
    // Only kTouchesOneByOne selects single-touch delivery; any other mode value falls through to
    // the all-at-once listener.
    if (_touchMode == kTouchesOneByOne) {
        EventListenerTouchOneByOne* listener = EventListenerTouchOneByOne::create();
        if (listener == nullptr) {
            return;
        }
        // The swallow setting is copied into the listener here and has no part in the all-at-once
        // branch, so a later change needs a new listener.
        listener->setSwallowTouches(_swallowsTouches);
        // The result goes back to the dispatcher as the claim on this touch. The lambdas hold a
        // plain pointer to the layer, so the listener must be unregistered before the layer is
        // gone.
        listener->onTouchBegan = [this](Touch* touch, Event* event) { return onTouchBegan(touch, event); };
        listener->onTouchMoved = [this](Touch* touch, Event* event) { onTouchMoved(touch, event); };
        listener->onTouchEnded = [this](Touch* touch, Event* event) { onTouchEnded(touch, event); };
        listener->onTouchCancelled = [this](Touch* touch, Event* event) { onTouchCancelled(touch, event); };
        assignRetained<EventListener>(_touchListener, listener);
    } else {
        EventListenerTouchAllAtOnce* listener = EventListenerTouchAllAtOnce::create();
        if (listener == nullptr) {
            return;
        }
        using Touches = const std::vector<Touch*>&;
        listener->onTouchesBegan = [this](Touches touches, Event* event) { onTouchesBegan(touches, event); };
        listener->onTouchesMoved = [this](Touches touches, Event* event) { onTouchesMoved(touches, event); };
        listener->onTouchesEnded = [this](Touches touches, Event* event) { onTouchesEnded(touches, event); };
        listener->onTouchesCancelled = [this](Touches touches, Event* event) {
            onTouchesCancelled(touches, event);
        };
        assignRetained<EventListener>(_touchListener, listener);
    }
    // Registration comes last, so the dispatcher receives a listener whose handlers are already in
    // place.
    _eventDispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
}

void Layer::setTouchMode(int32_t mode) {
    if (_touchMode == mode) {
        return;
    }
    // The mode is stored before the off and on pair, because setTouchEnabled(true) reads it to
    // choose the listener type. With touches off it simply waits for the next enabling.
    _touchMode = mode;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setSwallowsTouches(bool swallowsTouches) {
    if (_swallowsTouches == swallowsTouches) {
        return;
    }
    // Stored first for the same reason as the mode: the new listener copies it while being set up.
    _swallowsTouches = swallowsTouches;
    if (_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// The engine's integer answer is returned unchanged; onTouchBegan uses it as the claim, and the
// other single-touch handlers ignore it.
int Layer::sendTouchScriptEvent(int32_t phase, Touch* touch, Event* event) {
    TouchScriptData data{this, phase, touch, event};
    return sendToScriptEngine(kTouchEvent, &data);
}

void Layer::sendTouchesScriptEvent(int32_t phase, const std::vector<Touch*>& touches, Event* event) {
    // The script data points at the caller's vector instead of copying it, so the touches may be
    // read only during the call.
    TouchesScriptData data{this, phase, &touches, event};
    sendToScriptEngine(kTouchesEvent, &data);
}

bool Layer::onTouchBegan(Touch* touch, Event* event) {
    // With a secondary script type the script decides: an answer of 1 claims the touch and 0
    // declines it. As a missing engine also answers 0, such a layer claims nothing until an engine
    // is installed.
    if (_scriptType == kScriptTypeSecondary) {
        return sendTouchScriptEvent(kLayerTouchBegan, touch, event) != 0;
    }
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchScriptEvent(kLayerTouchMoved, touch, event);
    }
}

void Layer::onTouchEnded(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchScriptEvent(kLayerTouchEnded, touch, event);
    }
}

void Layer::onTouchCancelled(Touch* touch, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchScriptEvent(kLayerTouchCancelled, touch, event);
    }
}

void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchesScriptEvent(kLayerTouchBegan, touches, event);
    }
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchesScriptEvent(kLayerTouchMoved, touches, event);
    }
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchesScriptEvent(kLayerTouchEnded, touches, event);
    }
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event) {
    if (_scriptType == kScriptTypeSecondary) {
        sendTouchesScriptEvent(kLayerTouchCancelled, touches, event);
    }
}

// --- accelerometer

void Layer::setAccelerometerEnabled(bool enabled) {
    if (_accelerometerEnabled == enabled) {
        return;
    }
    _accelerometerEnabled = enabled;
    // The device is switched before the dispatcher check, so the hardware follows the flag even on
    // a node without a dispatcher.
    Device::setAccelerometerEnabled(enabled);
    if (_eventDispatcher == nullptr) {
        return;
    }
    // Dropping first, whichever way the switch goes, leaves an empty slot for the new listener, so
    // the layer has at most one registered.
    dropListener(_eventDispatcher, _accelerationListener);
    if (enabled) {
        EventListenerAcceleration* listener = EventListenerAcceleration::create(
            [this](Acceleration* acceleration, Event* event) { onAcceleration(acceleration, event); });
        if (listener != nullptr) {
            assignRetained(_accelerationListener, listener);
            _eventDispatcher->addEventListenerWithSceneGraphPriority(_accelerationListener, this);
        }
    }
}

void Layer::setAccelerometerInterval(double seconds) {
    // A request made while the accelerometer is off or the layer is not running is discarded, not
    // remembered, so the interval has to be set again once both hold.
    if (_accelerometerEnabled && _running) {
        Device::setAccelerometerInterval(static_cast<float>(seconds));
    }
}

void Layer::onAcceleration(Acceleration* acceleration, Event* /*event*/) {
    // Any script type except none is served here, whereas the touch handlers report only for the
    // secondary type.
    if (_scriptType != kScriptTypeNone) {
        AccelerometerScriptData data{this, acceleration};
        sendToScriptEngine(kAccelerometerEvent, &data);
    }
}

// --- keyboard

void Layer::setKeyboardEnabled(bool enabled) {
    if (_keyboardEnabled == enabled) {
        return;
    }
    // The flag is recorded even without a dispatcher; in that case no listener is installed.
    _keyboardEnabled = enabled;
    if (_eventDispatcher == nullptr) {
        return;
    }
    dropListener(_eventDispatcher, _keyboardListener);
    if (enabled) {
        EventListenerKeyboard* listener = EventListenerKeyboard::create();
        if (listener == nullptr) {
            return;
        }
        listener->onKeyPressed = [this](EventKeyboard::KeyCode key, Event* event) {
            onKeyPressed(key, event);
        };
        listener->onKeyReleased = [this](EventKeyboard::KeyCode key, Event* event) {
            onKeyReleased(key, event);
        };
        assignRetained(_keyboardListener, listener);
        _eventDispatcher->addEventListenerWithSceneGraphPriority(listener, this);
    }
}

// Key presses are not reported to scripts; only releases are, through onKeyReleased.
void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* /*event*/) {
    if (_scriptType != kScriptTypeNone) {
        KeypadScriptData data{this, keyCode};
        sendToScriptEngine(kKeypadEvent, &data);
    }
}

// --- legacy placeholders

bool Layer::legacyTouchBegan(Touch* /*touch*/, Event* /*event*/) {
    return false;
}
void Layer::legacyTouchMoved(Touch* /*touch*/, Event* /*event*/) {}
void Layer::legacyTouchEnded(Touch* /*touch*/, Event* /*event*/) {}
void Layer::legacyTouchCancelled(Touch* /*touch*/, Event* /*event*/) {}
void Layer::legacyTouchesBegan(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::legacyTouchesMoved(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::legacyTouchesEnded(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::legacyTouchesCancelled(const std::vector<Touch*>& /*touches*/, Event* /*event*/) {}
void Layer::legacyAccelerate(Acceleration* /*acceleration*/) {}
void Layer::legacyRegisterTouches() {}
void Layer::legacyKeyPressed(EventKeyboard::KeyCode /*keyCode*/) {}
void Layer::legacyKeyReleased(EventKeyboard::KeyCode /*keyCode*/) {}
void Layer::legacyKeyBackClicked() {}
void Layer::legacyKeyMenuClicked() {}

}  // namespace lark
