// The horizontal and vertical layout managers.
#include "lark/ui/LayoutManager.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/LayoutProtocol.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

namespace {

// The child as a widget placed by a linear layout, with its parameter;
// null for a child the linear managers leave alone.
Widget* linearlyPlaced(Node* child, LinearLayoutParameter** parameter) {
    auto* widget = dynamic_cast<Widget*>(child);
    if (widget == nullptr) {
        return nullptr;
    }
    *parameter = LinearLayoutParameter::of(widget->getLayoutParameter());
    return *parameter != nullptr ? widget : nullptr;
}

// Calls place(child, parameter) for each child a linear layout places, in
// child order. The list is read afresh at every step and each child kept
// alive while it is placed: placing one may change the children.
template <typename Place>
void forEachLinearChild(LayoutProtocol* layout, Place place) {
    const Vector<Node*>& children = layout->getLayoutChildren();
    for (size_t i = 0; i < children.size(); ++i) {
        LinearLayoutParameter* parameter = nullptr;
        Widget* child = linearlyPlaced(children.at(i), &parameter);
        if (child == nullptr) {
            continue;
        }
        child->retain();
        place(child, parameter);
        child->release();
    }
}

}  // namespace

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createAutoreleased<LinearHorizontalLayoutManager>();
}

void LinearHorizontalLayoutManager::arrange(LayoutProtocol* layout) {
    if (layout == nullptr) {
        return;
    }
    const float height = layout->getLayoutAreaSize().height;
    float leftBoundary = 0.0f;
    forEachLinearChild(layout, [height, &leftBoundary](Widget* child, LinearLayoutParameter* parameter) {
        const Vec2& anchor = child->getAnchorPoint();
        const Size& size = child->getContentSize();
        float x = leftBoundary + anchor.x * size.width;
        float y = 0.0f;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::BOTTOM:
                y = anchor.y * size.height;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
                y = height / 2.0f - (0.5f - anchor.y) * size.height;
                break;
            default:
                y = height - (1.0f - anchor.y) * size.height;
                break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        leftBoundary = child->getRightBoundary() + margin.right;
    });
}

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createAutoreleased<LinearVerticalLayoutManager>();
}

void LinearVerticalLayoutManager::arrange(LayoutProtocol* layout) {
    if (layout == nullptr) {
        return;
    }
    const Size area = layout->getLayoutAreaSize();
    float topBoundary = area.height;
    forEachLinearChild(layout, [&area, &topBoundary](Widget* child, LinearLayoutParameter* parameter) {
        const Vec2& anchor = child->getAnchorPoint();
        const Size& size = child->getContentSize();
        float x = 0.0f;
        switch (parameter->getGravity()) {
            case LinearLayoutParameter::LinearGravity::RIGHT:
                x = area.width - (1.0f - anchor.x) * size.width;
                break;
            case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
                x = area.width / 2.0f - (0.5f - anchor.x) * size.width;
                break;
            default:
                x = anchor.x * size.width;
                break;
        }
        float y = topBoundary - (1.0f - anchor.y) * size.height;
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        y -= margin.top;
        // The node's own setter: the position percentage stays as it was.
        child->setPosition(x, y);
        topBoundary = child->getPositionY() - anchor.y * size.height - margin.bottom;
    });
}

}  // namespace ui
}  // namespace lark
