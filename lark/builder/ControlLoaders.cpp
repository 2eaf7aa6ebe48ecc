// Controls and control buttons; per-state names end in "|1" (normal),
// "|2" (highlighted) or "|3" (disabled).
#include <string_view>

#include "lark/builder/ConcreteLoaders.h"
#include "lark/extensions/Control.h"
#include "lark/extensions/ControlButton.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/Scale9Sprite.h"

namespace larkbuilder {

LKB_DEFINE_LOADER_CREATE(ControlButtonLoader)

namespace {

using lark::extension::Control;

// The control state of `name` when it is `stem` followed by "|1", "|2" or
// "|3"; 0 otherwise.
int stateOf(const std::string& name, std::string_view stem) {
    const std::string_view whole(name);
    // The length is compared first, which also keeps whole[stem.size()] within the string. For
    // "title|2" and the stem "title" the size is 7 = 5 + 2, index 5 holds the bar and the last
    // character picks LIT. "titleTTF|1" has 10 characters, so the shorter stem "title" does not
    // claim it.
    if (whole.size() != stem.size() + 2 || whole[stem.size()] != '|' ||
        whole.substr(0, stem.size()) != stem) {
        // Callers use the result as a condition, so 0 means that the name is not theirs; the three
        // state constants must therefore be nonzero.
        return 0;
    }
    switch (name.back()) {
        case '1':
            return Control::IDLE;
        case '2':
            return Control::LIT;
        case '3':
            return Control::INACTIVE;
        // A name such as "title|4" has the right shape but no known state. It is treated like a
        // foreign name and goes on to the base loader.
        default:
            return 0;
    }
}

// The cast is unchecked: callers must pass a node that really is a ControlButton, as makeNode
// below creates.
lark::extension::ControlButton* buttonOf(lark::Node* node) {
    return static_cast<lark::extension::ControlButton*>(node);
}

}  // namespace

void ControlLoader::applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                              LKBReader* reader) {
    // The node must be a Control or derived from it. Subclass loaders pass their unmatched flags
    // to this method, so enabled and selected work for buttons too.
    auto* control = static_cast<Control*>(node);
    if (isNamed(name, "enabled")) {
        control->setEnabled(value);
    } else if (isNamed(name, "selected")) {
        control->setSelected(value);
    } else {
        NodeLoader::applyFlag(node, parent, name, value, reader);
    }
}

void ControlLoader::applyControlSelector(lark::Node* node, lark::Node* parent, const std::string& name,
                                         const LKBControlBinding* value, LKBReader* reader) {
    if (!isNamed(name, "lkControl")) {
        // Testing for the other names first lets a null binding for lkControl end in this method:
        // nothing is registered, and NodeLoader is not asked either.
        NodeLoader::applyControlSelector(node, parent, name, value, reader);
    } else if (value != nullptr) {
        // Target, handler and event mask are taken together from one binding, so the control calls
        // that handler on that target for those events.
        static_cast<Control*>(node)->addTargetWithActionForControlEvents(value->target, value->handler,
                                                                         value->controlEvents);
    }
}

lark::Node* ControlButtonLoader::makeNode(lark::Node* /*parent*/, LKBReader* /*reader*/) {
    return lark::extension::ControlButton::create();
}

void ControlButtonLoader::applyFlag(lark::Node* node, lark::Node* parent, const std::string& name, bool value,
                                    LKBReader* reader) {
    if (isNamed(name, "zoomOnTouchDown")) {
        buttonOf(node)->setZoomOnTouchDown(value);
    } else {
        // Unmatched flags climb one level at a time, first to ControlLoader and from there to
        // NodeLoader. Calling NodeLoader directly would lose enabled and selected for buttons.
        ControlLoader::applyFlag(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyString(lark::Node* node, lark::Node* parent, const std::string& name,
                                      const std::string& value, LKBReader* reader) {
    // The state found by the name test is the one passed to the setter, so a name is parsed once.
    // "title|3" sets the title for INACTIVE and leaves the other states alone.
    if (const int state = stateOf(name, "title")) {
        buttonOf(node)->setTitleForState(value, state);
    } else {
        ControlLoader::applyString(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyFontName(lark::Node* node, lark::Node* parent, const std::string& name,
                                        const std::string& value, LKBReader* reader) {
    if (const int state = stateOf(name, "titleTTF")) {
        buttonOf(node)->setTitleTTFForState(value, state);
    } else {
        ControlLoader::applyFontName(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyScaledFloat(lark::Node* node, lark::Node* parent, const std::string& name,
                                           float value, LKBReader* reader) {
    // The stem must match in full: "titleTTFSize|1" is taken here, while "titleTTF|1" has a
    // different length and gives 0.
    if (const int state = stateOf(name, "titleTTFSize")) {
        buttonOf(node)->setTitleTTFSizeForState(value, state);
    } else {
        ControlLoader::applyScaledFloat(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyColor(lark::Node* node, lark::Node* parent, const std::string& name,
                                     const lark::Color3B& value, LKBReader* reader) {
    if (const int state = stateOf(name, "titleColor")) {
        buttonOf(node)->setTitleColorForState(value, state);
    } else {
        ControlLoader::applyColor(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applySpriteFrame(lark::Node* node, lark::Node* parent, const std::string& name,
                                           lark::SpriteFrame* value, LKBReader* reader) {
    if (const int state = stateOf(name, "backgroundSpriteFrame")) {
        // A null frame leaves the background of that state as it was. The name still counts as
        // handled and is not passed to ControlLoader.
        if (value != nullptr) {
            // A new Scale9Sprite is made for the state being set, so two states given the same
            // frame do not share a sprite.
            buttonOf(node)->setBackgroundSpriteForState(lark::ui::Scale9Sprite::createWithSpriteFrame(value),
                                                        state);
        }
    } else {
        ControlLoader::applySpriteFrame(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applyPoint(lark::Node* node, lark::Node* parent, const std::string& name,
                                     const lark::Vec2& value, LKBReader* reader) {
    if (isNamed(name, "labelAnchorPoint")) {
        buttonOf(node)->setLabelAnchorPoint(value);
    } else {
        ControlLoader::applyPoint(node, parent, name, value, reader);
    }
}

void ControlButtonLoader::applySize(lark::Node* node, lark::Node* parent, const std::string& name,
                                    const lark::Size& value, LKBReader* reader) {
    // The key has a single r although the setter has two. It is compared with names that come from
    // the reader's side, so a change of spelling changes which properties match.
    if (isNamed(name, "preferedSize")) {
        buttonOf(node)->setPreferredSize(value);
    } else {
        ControlLoader::applySize(node, parent, name, value, reader);
    }
}

}  // namespace larkbuilder
