// lark::ui::Widget: cloning whole widget trees.
#include <vector>

#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

// Builds the copy from the top down: an instance first, then its properties, then its children.
// Each child goes through its own clone(), so the recursion covers the subtree of widgets below. A
// null instance ends the copy before anything is written to it.
Widget* Widget::clone() {
    Widget* widget = createCloneInstance();
    if (widget == nullptr) {
        return nullptr;
    }
    widget->copyProperties(this);
    widget->copyClonedChildren(this);
    return widget;
}

Widget* Widget::createCloneInstance() {
    return Widget::create();
}

// Does nothing here. copyProperties calls it after the common properties are set and before the
// layout parameters are copied.
void Widget::copyWidgetProperties(Widget* /*model*/) {}

void Widget::copyClonedChildren(Widget* model) {
    if (model == nullptr) {
        return;
    }
    // Renderers are protected children and stay behind; plain nodes are not
    // cloned.
    const Vector<Node*> children(model->getChildren());
    for (Node* child : children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            // A child whose clone() gives null is left out, and the remaining children are still
            // copied.
            if (Widget* copy = widget->clone()) {
                addChild(copy);
            }
        }
    }
}

void Widget::copyProperties(Widget* model) {
    if (model == nullptr) {
        return;
    }
    setEnabled(model->isEnabled());
    setVisible(model->isVisible());
    setBright(model->isBright());
    setTouchEnabled(model->isTouchEnabled());
    setLocalZOrder(model->getLocalZOrder());
    setTag(model->getTag());
    setName(model->getName());
    setActionTag(model->getActionTag());
    // Must be set before setContentSize, which reads it to choose between the given size and the
    // renderer's.
    _ignoreSize = model->_ignoreSize;
    setContentSize(model->_contentSize);
    // Written after setContentSize, which stores its argument in _customSize. With a content size
    // of 80 x 30 and a custom size of 100 x 40, that call can leave 80 x 30 here, and this line
    // puts 100 x 40 back.
    _customSize = model->_customSize;
    _sizeType = model->getSizeType();
    // Assigned directly, because setSizePercent would also work out a new size and apply it.
    _sizePercent = model->_sizePercent;
    _positionType = model->_positionType;
    _positionPercent = model->_positionPercent;
    setPosition(model->getPosition());
    setAnchorPoint(model->getAnchorPoint());
    setScaleX(model->getScaleX());
    setScaleY(model->getScaleY());
    setRotation(model->getRotation());
    setRotationSkewX(model->getRotationSkewX());
    setRotationSkewY(model->getRotationSkewY());
    setFlippedX(model->isFlippedX());
    setFlippedY(model->isFlippedY());
    setColor(model->getColor());
    setOpacity(model->getOpacity());
    setCascadeColorEnabled(model->isCascadeColorEnabled());
    setCascadeOpacityEnabled(model->isCascadeOpacityEnabled());
    _touchEventCallback = model->_touchEventCallback;
    _clickEventListener = model->_clickEventListener;
    _focused = model->_focused;
    _focusEnabled = model->_focusEnabled;
    _propagateTouchEvents = model->_propagateTouchEvents;

    copyWidgetProperties(model);

    // The model's current parameter goes last, so that it is the clone's
    // current one too.
    std::vector<LayoutParameter*> parameters;
    LayoutParameter* current = model->getLayoutParameter();
    for (const auto& entry : model->_layoutParameterDictionary) {
        if (entry.second != current) {
            parameters.push_back(entry.second);
        }
    }
    // With parameters A and B in the dictionary and A current, the list becomes B, A.
    if (current != nullptr) {
        parameters.push_back(current);
    }
    for (LayoutParameter* parameter : parameters) {
        setLayoutParameter(parameter->clone());
    }
}

}  // namespace ui
}  // namespace lark
