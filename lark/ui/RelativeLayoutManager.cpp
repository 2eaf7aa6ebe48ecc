#include "lark/ui/RelativeLayoutManager.h"

#include <string>
#include <unordered_map>

#include "lark/base/Log.h"
#include "lark/ui/LayoutParameter.h"
#include "lark/ui/LayoutProtocol.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

namespace {

using Align = RelativeLayoutParameter::RelativeAlign;

constexpr int32_t kFirstSiblingAlign = static_cast<int32_t>(Align::ABOVE_LEFT);
constexpr int32_t kLastAlign = static_cast<int32_t>(Align::BELOW_RIGHT);

bool alignsToSibling(Align align) {
    const auto code = static_cast<int32_t>(align);
    return code >= kFirstSiblingAlign && code <= kLastAlign;
}

// Which margins move a widget of each align code: +left or -right on x,
// -top or +bottom on y (0: none).
struct MarginUse {
    int8_t x;  // 1 adds the left margin, -1 subtracts the right one
    int8_t y;  // -1 subtracts the top margin, 1 adds the bottom one
};

constexpr MarginUse kMarginUse[kLastAlign + 1] = {
    {1, -1},   // 0 none, placed as 1
    {1, -1},   // 1 parent top left
    {0, -1},   // 2 parent top centre
    {-1, -1},  // 3 parent top right
    {1, 0},    // 4 parent left centre
    {0, 0},    // 5 parent centre
    {-1, 0},   // 6 parent right centre
    {1, 1},    // 7 parent bottom left
    {0, 1},    // 8 parent bottom centre
    {-1, 1},   // 9 parent bottom right
    {1, 1},    // 10 above, left edges
    {0, 1},    // 11 above, centred
    {-1, 1},   // 12 above, right edges
    {-1, -1},  // 13 left of, top edges
    {-1, 0},   // 14 left of, centred
    {-1, 1},   // 15 left of, bottom edges
    {1, -1},   // 16 right of, top edges
    {1, 0},    // 17 right of, centred
    {1, 1},    // 18 right of, bottom edges
    {1, -1},   // 19 below, left edges
    {0, -1},   // 20 below, centred
    {-1, -1},  // 21 below, right edges
};

}  // namespace

RelativeLayoutManager* RelativeLayoutManager::create() {
    return createAutoreleased<RelativeLayoutManager>();
}

RelativeLayoutManager::RelativeLayoutManager() : _layoutWidth(0.0f), _layoutHeight(0.0f) {}

RelativeLayoutManager::~RelativeLayoutManager() = default;

void RelativeLayoutManager::arrange(LayoutProtocol* layout) {
    if (layout == nullptr) {
        return;
    }
    collect(layout);
    findRelatives();
    for (size_t i = 0; i < _entries.size(); ++i) {
        const Entry& entry = _entries[i];
        if (entry.parameter != nullptr && !entry.parameter->isPlaced() && !entry.waits) {
            placeWithFollowers(i);
        }
    }
    int unplaced = 0;
    for (const Entry& entry : _entries) {
        if (entry.parameter != nullptr && !entry.parameter->isPlaced()) {
            ++unplaced;
        }
    }
    if (unplaced > 0) {
        log("RelativeLayoutManager: %d widgets align to each other in a cycle (or to themselves); they keep "
            "their positions",
            unplaced);
    }
    _entries.clear();
    _followers.clear();
    _widgetChildren.clear();
}

void RelativeLayoutManager::collect(LayoutProtocol* layout) {
    const Size area = layout->getLayoutAreaSize();
    _layoutWidth = area.width;
    _layoutHeight = area.height;
    _widgetChildren.clear();
    _entries.clear();
    for (Node* node : layout->getLayoutChildren()) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (widget == nullptr) {
            continue;
        }
        Entry entry;
        entry.widget = widget;
        entry.parameter = dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
        if (entry.parameter != nullptr) {
            entry.parameter->setPlaced(false);
        }
        _widgetChildren.pushBack(widget);
        _entries.push_back(entry);
    }
}

void RelativeLayoutManager::findRelatives() {
    // The first widget in child order carrying each relative name.
    std::unordered_map<std::string, int32_t> named;
    named.reserve(_entries.size());
    for (size_t i = 0; i < _entries.size(); ++i) {
        const RelativeLayoutParameter* parameter = _entries[i].parameter;
        if (parameter != nullptr && !parameter->getRelativeName().empty()) {
            named.emplace(parameter->getRelativeName(), static_cast<int32_t>(i));
        }
    }
    _followers.assign(_entries.size(), {});
    for (size_t i = 0; i < _entries.size(); ++i) {
        Entry& entry = _entries[i];
        if (entry.parameter == nullptr || entry.parameter->getRelativeToWidgetName().empty()) {
            continue;
        }
        const auto found = named.find(entry.parameter->getRelativeToWidgetName());
        if (found == named.end()) {
            continue;
        }
        entry.relative = found->second;
        if (alignsToSibling(entry.parameter->getAlign())) {
            entry.waits = true;
            _followers[static_cast<size_t>(entry.relative)].push_back(i);
        }
    }
}

void RelativeLayoutManager::placeWithFollowers(size_t index) {
    // Iterative: a chain of a thousand widgets is a thousand steps deep.
    std::vector<size_t> ready{index};
    while (!ready.empty()) {
        const size_t current = ready.back();
        ready.pop_back();
        const Entry& entry = _entries[current];
        if (entry.parameter->isPlaced()) {
            continue;
        }
        entry.widget->setPosition(computePosition(entry));
        entry.parameter->setPlaced(true);
        // Later followers first off the stack in child order.
        const std::vector<size_t>& followers = _followers[current];
        for (auto it = followers.rbegin(); it != followers.rend(); ++it) {
            ready.push_back(*it);
        }
    }
}

Vec2 RelativeLayoutManager::computePosition(const Entry& entry) const {
    const Widget* widget = entry.widget;
    const Vec2& ap = widget->getAnchorPoint();
    const float w = widget->getContentSize().width;
    const float h = widget->getContentSize().height;
    const float lw = _layoutWidth;
    const float lh = _layoutHeight;
    const Align align = entry.parameter->getAlign();
    const auto code = static_cast<int32_t>(align);
    if (code < 0 || code > kLastAlign) {
        log("RelativeLayoutManager: align code %d of '%s' is not a placement; it goes to (0, 0)",
            static_cast<int>(code), widget->getName().c_str());
        return Vec2::ZERO;
    }
    Vec2 position = Vec2::ZERO;
    if (code < kFirstSiblingAlign) {
        const float left = ap.x * w;
        const float centreX = lw / 2.0f - (0.5f - ap.x) * w;
        const float right = lw - (1.0f - ap.x) * w;
        const float top = lh - (1.0f - ap.y) * h;
        const float centreY = lh / 2.0f - (0.5f - ap.y) * h;
        const float bottom = ap.y * h;
        switch (align) {
            case Align::NONE:
            case Align::IN_PARENT_TOP_LEFT:
                position = Vec2(left, top);
                break;
            case Align::IN_PARENT_TOP_CENTER:
                position = Vec2(centreX, top);
                break;
            case Align::IN_PARENT_TOP_RIGHT:
                position = Vec2(right, top);
                break;
            case Align::IN_PARENT_LEFT_CENTER:
                position = Vec2(left, centreY);
                break;
            case Align::IN_PARENT_CENTER:
                position = Vec2(centreX, centreY);
                break;
            case Align::IN_PARENT_RIGHT_CENTER:
                position = Vec2(right, centreY);
                break;
            case Align::IN_PARENT_BOTTOM_LEFT:
                position = Vec2(left, bottom);
                break;
            case Align::IN_PARENT_BOTTOM_CENTER:
                position = Vec2(centreX, bottom);
                break;
            default:
                position = Vec2(right, bottom);
                break;
        }
    } else if (entry.relative >= 0) {
        const Widget* sibling = _entries[static_cast<size_t>(entry.relative)].widget;
        const float left = sibling->getLeftBoundary();
        const float right = sibling->getRightBoundary();
        const float top = sibling->getTopBoundary();
        const float bottom = sibling->getBottomBoundary();
        const float rw = sibling->getContentSize().width;
        const float rh = sibling->getContentSize().height;
        // Beside the sibling: outside one edge, aligned to another.
        const float alignLeft = left + ap.x * w;
        const float alignCentreX = left + rw / 2.0f + ap.x * w - w / 2.0f;
        const float alignRight = right - (1.0f - ap.x) * w;
        const float alignTop = top - (1.0f - ap.y) * h;
        const float alignCentreY = bottom + rh / 2.0f + ap.y * h - h / 2.0f;
        const float alignBottom = bottom + ap.y * h;
        const float outsideLeft = left - (1.0f - ap.x) * w;
        const float outsideRight = right + ap.x * w;
        const float outsideTop = top + ap.y * h;
        const float outsideBottom = bottom - (1.0f - ap.y) * h;
        switch (align) {
            case Align::ABOVE_LEFT:
                position = Vec2(alignLeft, outsideTop);
                break;
            case Align::ABOVE_CENTER:
                position = Vec2(alignCentreX, outsideTop);
                break;
            case Align::ABOVE_RIGHT:
                position = Vec2(alignRight, outsideTop);
                break;
            case Align::LEFT_OF_TOP:
                position = Vec2(outsideLeft, alignTop);
                break;
            case Align::LEFT_OF_CENTER:
                position = Vec2(outsideLeft, alignCentreY);
                break;
            case Align::LEFT_OF_BOTTOM:
                position = Vec2(outsideLeft, alignBottom);
                break;
            case Align::RIGHT_OF_TOP:
                position = Vec2(outsideRight, alignTop);
                break;
            case Align::RIGHT_OF_CENTER:
                position = Vec2(outsideRight, alignCentreY);
                break;
            case Align::RIGHT_OF_BOTTOM:
                position = Vec2(outsideRight, alignBottom);
                break;
            case Align::BELOW_LEFT:
                position = Vec2(alignLeft, outsideBottom);
                break;
            case Align::BELOW_CENTER:
                position = Vec2(alignCentreX, outsideBottom);
                break;
            default:
                position = Vec2(alignRight, outsideBottom);
                break;
        }
    }
    const Margin& margin = entry.parameter->getMargin();
    const MarginUse use = kMarginUse[code];
    position.x += use.x > 0 ? margin.left : use.x < 0 ? -margin.right : 0.0f;
    position.y += use.y > 0 ? margin.bottom : use.y < 0 ? -margin.top : 0.0f;
    return position;
}

}  // namespace ui
}  // namespace lark
