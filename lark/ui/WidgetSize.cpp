// lark::ui::Widget: size and position, absolute or as fractions of the
// parent, kept by the widget or by its layout component; the layout
// parameters.
#include <cmath>

#include "lark/base/Log.h"
#include "lark/ui/LayoutComponent.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

namespace {

// False when either side is NaN or infinite. setContentSize asks this before it changes anything,
// so a refused size leaves the widget as it was.
bool isFinite(const Size& size) {
    return std::isfinite(size.width) && std::isfinite(size.height);
}

bool isFinite(const Vec2& value) {
    return std::isfinite(value.x) && std::isfinite(value.y);
}

// part / whole, or 0 for a whole of 0 or less.
float fractionOf(float part, float whole) {
    // The test keeps a parent without extent from causing a division by zero: 50 of 200 gives
    // 0.25, 50 of 0 gives 0.
    return whole > 0.0f ? part / whole : 0.0f;
}

}  // namespace

// --- size

void Widget::setContentSize(const Size& contentSize) {
    if (!isFinite(contentSize)) {
        log("Widget::setContentSize: refused the size %g x %g", static_cast<double>(contentSize.width),
            static_cast<double>(contentSize.height));
        return;
    }
    // An unchanged size ends here: _customSize and the percent are not touched and the children
    // are not refitted. Callers that need a certain _customSize therefore write it themselves
    // after the call.
    if (contentSize.equals(_contentSize)) {
        return;
    }
    ProtectedNode::setContentSize(contentSize);
    // Keeps the requested size even when the renderer's size replaces it just below. Asking for
    // 100 x 40 with a 64 x 32 renderer leaves _customSize at 100 x 40 and the content size at 64 x
    // 32.
    _customSize = contentSize;
    if (!_unifySize && _ignoreSize) {
        ProtectedNode::setContentSize(getVirtualRendererSize());
    }
    if (!_usingLayoutComponent && _running) {
        // The percent follows _customSize, not the content size: 100 x 40 in a 400 x 400 parent
        // gives (0.25, 0.1). Without a parent both fractions become 0.
        updateSizePercent(_parent != nullptr ? _parent->getContentSize() : Size::ZERO);
    }
    // Comes last, because the children read the new content size while they refit.
    handleSizeChanged();
}

void Widget::updateSizePercent(const Size& parentSize) {
    _sizePercent = Vec2(fractionOf(_customSize.width, parentSize.width),
                        fractionOf(_customSize.height, parentSize.height));
}

void Widget::setSizePercent(const Vec2& percent) {
    if (!isFinite(percent)) {
        log("Widget::setSizePercent: refused the percent (%g, %g)", static_cast<double>(percent.x),
            static_cast<double>(percent.y));
        return;
    }
    // With a layout component the percent is handed over to it, and the widget's own size fields
    // are not written here.
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        component->setUsingPercentContentSize(true);
        component->setPercentContentSize(percent);
        component->refreshLayout();
        return;
    }
    _sizePercent = percent;
    // Without a running parent there is nothing to take a fraction of, so the present custom size
    // stands in.
    Size size = _customSize;
    if (_running && _parent != nullptr) {
        const Size& parentSize = _parent->getContentSize();
        size = Size(parentSize.width * percent.x, parentSize.height * percent.y);
    }
    setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
    // setContentSize may have stored the renderer's size in _customSize, or returned early without
    // storing anything. A percent of (0.5, 0.25) in a 400 x 200 parent must leave 200 x 50 here in
    // both cases.
    _customSize = size;
}

const Vec2& Widget::getSizePercent() {
    if (_usingLayoutComponent) {
        // Refreshes the member from the component on each call, since the returned reference is to
        // that member.
        _sizePercent = obtainLayoutComponent()->getPercentContentSize();
    }
    return _sizePercent;
}

void Widget::setSizeType(SizeType type) {
    _sizeType = type;
    if (_usingLayoutComponent) {
        obtainLayoutComponent()->setUsingPercentContentSize(type == SizeType::PERCENT);
    }
}

void Widget::handleSizeChanged() {
    if (_usingLayoutComponent) {
        return;
    }
    // A copy: a child's refit may add or remove children.
    const Vector<Node*> children(getChildren());
    // Each child's refit calls setContentSize, which comes back to this method one level down. A
    // resize thus travels down the tree and stops at widgets whose own size does not change.
    for (Node* child : children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            widget->updateSizeAndPosition();
        }
    }
}

void Widget::updateSizeAndPosition() {
    if (_parent == nullptr) {
        return;
    }
    updateSizeAndPosition(_parent->getContentSize());
}

void Widget::updateSizeAndPosition(const Size& parentSize) {
    switch (_sizeType) {
        case SizeType::ABSOLUTE:
            setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
            // Needed even after setContentSize, which returns early when the widget's size is
            // unchanged though the parent's is not. A width of 100 in a parent growing from 200 to
            // 400 goes from 0.5 to 0.25.
            updateSizePercent(parentSize);
            break;
        case SizeType::PERCENT: {
            const Size size(parentSize.width * _sizePercent.x, parentSize.height * _sizePercent.y);
            setContentSize(_ignoreSize ? getVirtualRendererSize() : size);
            _customSize = size;
            break;
        }
    }
    Vec2 position = getPosition();
    switch (_positionType) {
        case PositionType::ABSOLUTE:
            // One side of 0 or less clears both fractions, whereas updateSizePercent treats each
            // axis by itself.
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
            break;
        case PositionType::PERCENT:
            position = Vec2(parentSize.width * _positionPercent.x, parentSize.height * _positionPercent.y);
            break;
    }
    setPosition(position);
}

void Widget::ignoreContentAdaptWithSize(bool ignore) {
    // A unified size takes the custom size at once, and the requested flag is not stored.
    if (_unifySize) {
        setContentSize(_customSize);
        return;
    }
    if (_ignoreSize == ignore) {
        return;
    }
    _ignoreSize = ignore;
    setContentSize(_ignoreSize ? getVirtualRendererSize() : _customSize);
}

// The given size is used when sizes are unified or the custom size is ignored. Otherwise the
// custom size is applied again, so a new texture does not resize the widget.
void Widget::fitContentSizeToTexture(const Size& size) {
    setContentSize(_unifySize || _ignoreSize ? size : _customSize);
}

void Widget::fitContentSizeToRenderer(const Node& renderer) {
    setContentSize(_unifySize || _ignoreSize ? renderer.getContentSize() : _customSize);
}

// --- position

void Widget::setPosition(const Vec2& position) {
    // The percent is kept in step only while running under a parent widget: x = 100 in a width of
    // 400 stores 0.25. Otherwise just the position changes.
    if (!_usingLayoutComponent && _running) {
        if (Widget* parent = widgetParent()) {
            const Size& parentSize = parent->getContentSize();
            if (parentSize.width <= 0.0f || parentSize.height <= 0.0f) {
                _positionPercent = Vec2::ZERO;
            } else {
                _positionPercent = Vec2(position.x / parentSize.width, position.y / parentSize.height);
            }
        }
    }
    ProtectedNode::setPosition(position);
}

void Widget::setPositionPercent(const Vec2& percent) {
    if (!isFinite(percent)) {
        log("Widget::setPositionPercent: refused the percent (%g, %g)", static_cast<double>(percent.x),
            static_cast<double>(percent.y));
        return;
    }
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        component->setPositionPercentX(percent.x);
        component->setPositionPercentY(percent.y);
        component->refreshLayout();
        return;
    }
    // Stored even when not running. The position then stays as it is until a refit with the
    // PERCENT position type turns the fractions into coordinates.
    _positionPercent = percent;
    if (_running) {
        if (Widget* parent = widgetParent()) {
            const Size& parentSize = parent->getContentSize();
            setPosition(Vec2(parentSize.width * percent.x, parentSize.height * percent.y));
        }
    }
}

const Vec2& Widget::getPositionPercent() {
    if (_usingLayoutComponent) {
        LayoutComponent* component = obtainLayoutComponent();
        _positionPercent = Vec2(component->getPositionPercentX(), component->getPositionPercentY());
    }
    return _positionPercent;
}

void Widget::setPositionType(PositionType type) {
    _positionType = type;
    if (_usingLayoutComponent) {
        const bool percent = type == PositionType::PERCENT;
        LayoutComponent* component = obtainLayoutComponent();
        component->setPositionPercentXEnabled(percent);
        component->setPositionPercentYEnabled(percent);
    }
}

float Widget::getLeftBoundary() const {
    // The boundaries are in the parent's space and leave out scale and rotation. Position 100,
    // anchor 0.5 and width 40 give left 80 and right 120.
    return _position.x - _anchorPoint.x * _contentSize.width;
}

float Widget::getBottomBoundary() const {
    return _position.y - _anchorPoint.y * _contentSize.height;
}

float Widget::getRightBoundary() const {
    return getLeftBoundary() + _contentSize.width;
}

float Widget::getTopBoundary() const {
    return getBottomBoundary() + _contentSize.height;
}

// The world position of the anchor point, not of the lower left corner.
Vec2 Widget::getWorldPosition() const {
    return convertToWorldSpace(
        Vec2(_anchorPoint.x * _contentSize.width, _anchorPoint.y * _contentSize.height));
}

// --- layout parameters

void Widget::setLayoutParameter(LayoutParameter* parameter) {
    // Null is ignored, so the current parameter cannot be cleared through this method.
    if (parameter == nullptr) {
        return;
    }
    _layoutParameterDictionary.insert(static_cast<int32_t>(parameter->getLayoutType()), parameter);
    // The parameter set last becomes the current one, whatever its type. copyProperties depends on
    // this when it orders its calls.
    _layoutParameterType = parameter->getLayoutType();
    _layoutParameter = parameter;
}

LayoutParameter* Widget::getLayoutParameter() const {
    return _layoutParameter;
}

}  // namespace ui
}  // namespace lark
