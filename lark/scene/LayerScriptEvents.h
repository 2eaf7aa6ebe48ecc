// The script events that layers send to the installed script engine: touch
// and touches events (only to an engine of the secondary kind), keypad and
// accelerometer events (to any engine), and the data each one carries.
#pragma once

#include <cstdint>
#include <vector>

#include "lark/base/EventKeyboard.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {

class Acceleration;
class Event;
class Node;
class Touch;

// Phase codes of touch and touches events.
enum LayerTouchPhase : int32_t {
    kLayerTouchBegan = 0,
    kLayerTouchMoved = 1,
    kLayerTouchEnded = 2,
    kLayerTouchCancelled = 3,
};

// Data of a kTouchEvent.
struct TouchScriptData {
    Node* layer;
    int32_t phase;
    Touch* touch;
    Event* event;
};

// Data of a kTouchesEvent.
struct TouchesScriptData {
    Node* layer;
    int32_t phase;
    const std::vector<Touch*>* touches;
    Event* event;
};

// Data of a kKeypadEvent.
struct KeypadScriptData {
    Node* layer;
    EventKeyboard::KeyCode keyCode;
};

// Data of a kAccelerometerEvent.
struct AccelerometerScriptData {
    Node* layer;
    Acceleration* acceleration;
};

}  // namespace lark
