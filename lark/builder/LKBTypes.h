// The numbers a builder document codes its choices with, the records that
// carry a resolved callback from the parse step to the apply step, and the
// three interfaces through which objects take part in binding named nodes,
// callbacks and custom properties.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/extensions/Control.h"

namespace lark {
class Node;
}

namespace larkbuilder {

class NodeLoader;

// Whether a property name is this known one. Lengths are compared before
// letters, and the letters of a known name without a call: a loader is
// mostly asked about names that are not its own, along chains of them.
inline bool isNamed(const std::string& name, std::string_view known) {
    return std::string_view(name) == known;
}

// Who receives an outlet or a callback.
enum class LKBTargetKind : int32_t { NONE = 0, DOCUMENT = 1, OWNER = 2 };

// The kind of a property's value in a document.
enum class LKBPropertyKind : int32_t {
    POSITION = 0,
    SIZE = 1,
    POINT = 2,
    LOCKED_POINT = 3,
    SCALE_PAIR = 4,
    DEGREES = 5,
    INTEGER = 6,
    FLOAT = 7,
    FLOAT_WITH_VARIANCE = 8,
    FLAG = 9,
    SPRITE_FRAME = 10,
    TEXTURE = 11,
    BYTE = 12,
    COLOR = 13,
    COLOR_WITH_VARIANCE = 14,
    FLIP_PAIR = 15,
    BLEND_FUNC = 16,
    FONT_FILE = 17,
    TEXT = 18,
    FONT_NAME = 19,
    LABELED_INTEGER = 20,
    SELECTOR = 21,
    ANIMATION = 22,
    NESTED_FILE = 23,
    STRING = 24,
    CONTROL_SELECTOR = 25,
    SCALED_FLOAT = 26,
    FLOAT_PAIR = 27,
};
constexpr int32_t kLKBPropertyKindCount = 28;

// How a position's numbers relate to the container.
enum class LKBPositionKind : int32_t {
    BOTTOM_LEFT = 0,
    TOP_LEFT = 1,
    TOP_RIGHT = 2,
    BOTTOM_RIGHT = 3,
    PERCENT = 4,
    SCALED = 5,
};

// How a size's numbers relate to the container.
enum class LKBSizeKind : int32_t {
    ABSOLUTE = 0,
    PERCENT = 1,
    INSET = 2,
    WIDTH_PERCENT = 3,
    HEIGHT_PERCENT = 4,
    SCALED = 5,
};

// The easing of the step that starts at a keyframe.
enum class LKBEasingKind : int32_t {
    INSTANT = 0,
    LINEAR = 1,
    RATE_IN = 2,
    RATE_OUT = 3,
    RATE_IN_OUT = 4,
    ELASTIC_IN = 5,
    ELASTIC_OUT = 6,
    ELASTIC_IN_OUT = 7,
    BOUNCE_IN = 8,
    BOUNCE_OUT = 9,
    BOUNCE_IN_OUT = 10,
    BACK_IN = 11,
    BACK_OUT = 12,
    BACK_IN_OUT = 13,
};

inline bool isKnownEasing(int32_t easingKind) {
    return easingKind >= static_cast<int32_t>(LKBEasingKind::INSTANT) &&
           easingKind <= static_cast<int32_t>(LKBEasingKind::BACK_IN_OUT);
}

// Handlers resolved from callback names: a menu item's activation (given the
// sender), a keyframe callback (given the node running it) and a control's
// event (given the sender and the event).
using LKBMenuHandler = void (lark::Ref::*)(lark::Ref* sender);
using LKBCallFuncHandler = void (lark::Ref::*)(lark::Node* node);
using LKBControlHandler = lark::extension::Control::ActionHandler;

// A resolved menu-item callback; the target is not retained.
struct LKBSelectorBinding {
    LKBMenuHandler handler = nullptr;
    lark::Ref* target = nullptr;
};

// A resolved control callback for a set of control events.
struct LKBControlBinding {
    LKBControlHandler handler = nullptr;
    lark::Ref* target = nullptr;
    int32_t controlEvents = 0;
};

// An object that takes named nodes and custom properties of a document.
class LKBMemberVariableAssigner {
public:
    virtual ~LKBMemberVariableAssigner() = default;
    // True when the target took the node.
    virtual bool assignMemberVariable(lark::Ref* target, const char* name, lark::Node* node) = 0;
    // True when the target took the value.
    virtual bool assignCustomProperty(lark::Ref* /*target*/, const char* /*name*/,
                                      const lark::Value& /*value*/) {
        return false;
    }
};

// An object that turns callback names into handlers; null means the name was
// not resolved.
class LKBSelectorResolver {
public:
    virtual ~LKBSelectorResolver() = default;
    virtual LKBMenuHandler resolveMenuItemSelector(lark::Ref* target, const char* name) = 0;
    virtual LKBCallFuncHandler resolveCallFuncSelector(lark::Ref* /*target*/, const char* /*name*/) {
        return nullptr;
    }
    virtual LKBControlHandler resolveControlSelector(lark::Ref* target, const char* name) = 0;
};

// Told when a node of a document has been loaded (after its children).
class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void nodeLoaded(lark::Node* node, NodeLoader* loader) = 0;
};

}  // namespace larkbuilder
