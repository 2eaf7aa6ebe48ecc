#include "lark/ui/RelativeLayoutManager.h"

#include <algorithm>
#include <string>
#include <vector>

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

// Where each align code puts the widget across and up, and which of its
// margins move it: +1 adds the left (bottom) margin, -1 subtracts the right
// (top) one.
enum class Across : int8_t {
    PARENT_LEFT,
    PARENT_CENTRE,
    PARENT_RIGHT,
    // Edges aligned with the sibling's, or centred on it.
    SIBLING_LEFT,
    SIBLING_CENTRE,
    SIBLING_RIGHT,
    // Beside the sibling.
    LEFT_OF_SIBLING,
    RIGHT_OF_SIBLING,
};

enum class Up : int8_t {
    PARENT_TOP,
    PARENT_CENTRE,
    PARENT_BOTTOM,
    SIBLING_TOP,
    SIBLING_CENTRE,
    SIBLING_BOTTOM,
    ABOVE_SIBLING,
    BELOW_SIBLING,
};

struct Placement {
    Across across;
    Up up;
    int8_t marginX;
    int8_t marginY;
};

constexpr Placement kPlacements[kLastAlign + 1] = {
    {Across::PARENT_LEFT, Up::PARENT_TOP, 1, -1},          // 0 none, placed as 1
    {Across::PARENT_LEFT, Up::PARENT_TOP, 1, -1},          // 1 parent top left
    {Across::PARENT_CENTRE, Up::PARENT_TOP, 0, -1},        // 2 parent top centre
    {Across::PARENT_RIGHT, Up::PARENT_TOP, -1, -1},        // 3 parent top right
    {Across::PARENT_LEFT, Up::PARENT_CENTRE, 1, 0},        // 4 parent left centre
    {Across::PARENT_CENTRE, Up::PARENT_CENTRE, 0, 0},      // 5 parent centre
    {Across::PARENT_RIGHT, Up::PARENT_CENTRE, -1, 0},      // 6 parent right centre
    {Across::PARENT_LEFT, Up::PARENT_BOTTOM, 1, 1},        // 7 parent bottom left
    {Across::PARENT_CENTRE, Up::PARENT_BOTTOM, 0, 1},      // 8 parent bottom centre
    {Across::PARENT_RIGHT, Up::PARENT_BOTTOM, -1, 1},      // 9 parent bottom right
    {Across::SIBLING_LEFT, Up::ABOVE_SIBLING, 1, 1},       // 10 above, left edges
    {Across::SIBLING_CENTRE, Up::ABOVE_SIBLING, 0, 1},     // 11 above, centred
    {Across::SIBLING_RIGHT, Up::ABOVE_SIBLING, -1, 1},     // 12 above, right edges
    {Across::LEFT_OF_SIBLING, Up::SIBLING_TOP, -1, -1},    // 13 left of, top edges
    {Across::LEFT_OF_SIBLING, Up::SIBLING_CENTRE, -1, 0},  // 14 left of, centred
    {Across::LEFT_OF_SIBLING, Up::SIBLING_BOTTOM, -1, 1},  // 15 left of, bottom edges
    {Across::RIGHT_OF_SIBLING, Up::SIBLING_TOP, 1, -1},    // 16 right of, top edges
    {Across::RIGHT_OF_SIBLING, Up::SIBLING_CENTRE, 1, 0},  // 17 right of, centred
    {Across::RIGHT_OF_SIBLING, Up::SIBLING_BOTTOM, 1, 1},  // 18 right of, bottom edges
    {Across::SIBLING_LEFT, Up::BELOW_SIBLING, 1, -1},      // 19 below, left edges
    {Across::SIBLING_CENTRE, Up::BELOW_SIBLING, 0, -1},    // 20 below, centred
    {Across::SIBLING_RIGHT, Up::BELOW_SIBLING, -1, -1},    // 21 below, right edges
};

}  // namespace

// Relative names to the first entry in child order that carries each: open
// addressing in one array, the names read where they are stored (no copy,
// no allocation per name). Empty names are never entered or found.
class RelativeNameTable {
public:
    explicit RelativeNameTable(size_t count) {
        size_t capacity = 8;
        while (capacity < count * 2) {
            capacity *= 2;
        }
        _slots.assign(capacity, Slot());
    }

    // Keeps the first entry entered under a name.
    void addFirst(const std::string& name, int32_t index) {
        if (name.empty()) {
            return;
        }
        const uint32_t hash = hashOf(name);
        for (size_t at = hash & (_slots.size() - 1);; at = (at + 1) & (_slots.size() - 1)) {
            Slot& slot = _slots[at];
            if (slot.name == nullptr) {
                slot.name = &name;
                slot.hash = hash;
                slot.index = index;
                return;
            }
            if (slot.hash == hash && sameName(*slot.name, name)) {
                return;
            }
        }
    }

    // The entry carrying the name, -1 when none does.
    int32_t find(const std::string& name) const {
        if (name.empty()) {
            return -1;
        }
        const uint32_t hash = hashOf(name);
        for (size_t at = hash & (_slots.size() - 1);; at = (at + 1) & (_slots.size() - 1)) {
            const Slot& slot = _slots[at];
            if (slot.name == nullptr) {
                return -1;
            }
            if (slot.hash == hash && sameName(*slot.name, name)) {
                return slot.index;
            }
        }
    }

private:
    struct Slot {
        const std::string* name = nullptr;
        uint32_t hash = 0;
        int32_t index = -1;
    };

    // FNV-1a: relative names are short, and a call into the library's
    // hash cost more than the rest of a lookup.
    static uint32_t hashOf(const std::string& name) {
        uint32_t hash = 2166136261u;
        for (const char c : name) {
            hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
        }
        return hash;
    }

    // Inline: names are a few bytes, shorter than a call into the library.
    static bool sameName(const std::string& a, const std::string& b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                return false;
            }
        }
        return true;
    }

    std::vector<Slot> _slots;
};

RelativeLayoutManager* RelativeLayoutManager::create() {
    return createAutoreleased<RelativeLayoutManager>();
}

RelativeLayoutManager::RelativeLayoutManager() : _unplacedCount(0), _layoutWidth(0.0f), _layoutHeight(0.0f) {}

RelativeLayoutManager::~RelativeLayoutManager() = default;

void RelativeLayoutManager::arrange(LayoutProtocol* layout) {
    if (layout == nullptr) {
        return;
    }
    RelativeNameTable named(layout->getLayoutChildren().size());
    collect(layout, &named);
    findRelatives(named);
    for (size_t i = 0; i < _entries.size(); ++i) {
        const Entry& entry = _entries[i];
        if (entry.parameter != nullptr && !entry.waits) {
            placeWithFollowers(static_cast<int32_t>(i));
        }
    }
    if (_unplacedCount > 0) {
        log("RelativeLayoutManager: %d widgets align to each other in a cycle (or to themselves); they keep "
            "their positions",
            _unplacedCount);
    }
    _entries.clear();
    _widgetChildren.clear();
}

void RelativeLayoutManager::collect(LayoutProtocol* layout, RelativeNameTable* named) {
    const Size area = layout->getLayoutAreaSize();
    _layoutWidth = area.width;
    _layoutHeight = area.height;
    const Vector<Node*>& children = layout->getLayoutChildren();
    _widgetChildren.clear();
    _widgetChildren.reserve(children.size());
    _entries.clear();
    _entries.reserve(children.size());
    _unplacedCount = 0;
    for (Node* node : children) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (widget == nullptr) {
            continue;
        }
        Entry entry;
        entry.widget = widget;
        entry.parameter = RelativeLayoutParameter::of(widget->getLayoutParameter());
        if (entry.parameter != nullptr) {
            entry.parameter->setPlaced(false);
            ++_unplacedCount;
            named->addFirst(entry.parameter->getRelativeName(), static_cast<int32_t>(_entries.size()));
        }
        _widgetChildren.pushBack(widget);
        _entries.push_back(entry);
    }
}

void RelativeLayoutManager::findRelatives(const RelativeNameTable& named) {
    // Backwards, so that each follower list comes out in child order.
    for (size_t i = _entries.size(); i-- > 0;) {
        Entry& entry = _entries[i];
        if (entry.parameter == nullptr) {
            continue;
        }
        entry.relative = named.find(entry.parameter->getRelativeToWidgetName());
        if (entry.relative >= 0 && alignsToSibling(entry.parameter->getAlign())) {
            entry.waits = true;
            Entry& sibling = _entries[static_cast<size_t>(entry.relative)];
            entry.nextFollower = sibling.firstFollower;
            sibling.firstFollower = static_cast<int32_t>(i);
        }
    }
}

void RelativeLayoutManager::placeWithFollowers(int32_t index) {
    // Iterative: a chain of a thousand widgets is a thousand steps deep.
    _ready.clear();
    _ready.push_back(index);
    while (!_ready.empty()) {
        const int32_t current = _ready.back();
        _ready.pop_back();
        const Entry& entry = _entries[static_cast<size_t>(current)];
        if (entry.parameter->isPlaced()) {
            continue;
        }
        entry.widget->setPosition(computePosition(entry));
        entry.parameter->setPlaced(true);
        --_unplacedCount;
        // Pushed last to first, so that they are placed in child order.
        const size_t mark = _ready.size();
        for (int32_t follower = entry.firstFollower; follower >= 0;
             follower = _entries[static_cast<size_t>(follower)].nextFollower) {
            _ready.push_back(follower);
        }
        std::reverse(_ready.begin() + static_cast<std::ptrdiff_t>(mark), _ready.end());
    }
}

Vec2 RelativeLayoutManager::computePosition(const Entry& entry) const {
    const Widget* widget = entry.widget;
    const auto code = static_cast<int32_t>(entry.parameter->getAlign());
    if (code < 0 || code > kLastAlign) {
        log("RelativeLayoutManager: align code %d of '%s' is not a placement; it goes to (0, 0)",
            static_cast<int>(code), widget->getName().c_str());
        return Vec2::ZERO;
    }
    const Placement& placement = kPlacements[code];
    // Against a sibling that is not there: (0, 0) and the margins.
    const Widget* sibling =
        entry.relative >= 0 ? _entries[static_cast<size_t>(entry.relative)].widget : nullptr;
    const bool againstSibling = code >= kFirstSiblingAlign;
    Vec2 position = Vec2::ZERO;
    if (!againstSibling || sibling != nullptr) {
        const Vec2& ap = widget->getAnchorPoint();
        const Size& size = widget->getContentSize();
        const float w = size.width;
        const float h = size.height;
        switch (placement.across) {
            case Across::PARENT_LEFT:
                position.x = ap.x * w;
                break;
            case Across::PARENT_CENTRE:
                position.x = _layoutWidth / 2.0f - (0.5f - ap.x) * w;
                break;
            case Across::PARENT_RIGHT:
                position.x = _layoutWidth - (1.0f - ap.x) * w;
                break;
            case Across::SIBLING_LEFT:
                position.x = sibling->getLeftBoundary() + ap.x * w;
                break;
            case Across::SIBLING_CENTRE:
                position.x =
                    sibling->getLeftBoundary() + sibling->getContentSize().width / 2.0f + ap.x * w - w / 2.0f;
                break;
            case Across::SIBLING_RIGHT:
                position.x = sibling->getRightBoundary() - (1.0f - ap.x) * w;
                break;
            case Across::LEFT_OF_SIBLING:
                position.x = sibling->getLeftBoundary() - (1.0f - ap.x) * w;
                break;
            case Across::RIGHT_OF_SIBLING:
                position.x = sibling->getRightBoundary() + ap.x * w;
                break;
        }
        switch (placement.up) {
            case Up::PARENT_TOP:
                position.y = _layoutHeight - (1.0f - ap.y) * h;
                break;
            case Up::PARENT_CENTRE:
                position.y = _layoutHeight / 2.0f - (0.5f - ap.y) * h;
                break;
            case Up::PARENT_BOTTOM:
                position.y = ap.y * h;
                break;
            case Up::SIBLING_TOP:
                position.y = sibling->getTopBoundary() - (1.0f - ap.y) * h;
                break;
            case Up::SIBLING_CENTRE:
                position.y = sibling->getBottomBoundary() + sibling->getContentSize().height / 2.0f +
                             ap.y * h - h / 2.0f;
                break;
            case Up::SIBLING_BOTTOM:
                position.y = sibling->getBottomBoundary() + ap.y * h;
                break;
            case Up::ABOVE_SIBLING:
                position.y = sibling->getTopBoundary() + ap.y * h;
                break;
            case Up::BELOW_SIBLING:
                position.y = sibling->getBottomBoundary() - (1.0f - ap.y) * h;
                break;
        }
    }
    const Margin& margin = entry.parameter->getMargin();
    position.x += placement.marginX > 0 ? margin.left : placement.marginX < 0 ? -margin.right : 0.0f;
    position.y += placement.marginY > 0 ? margin.bottom : placement.marginY < 0 ? -margin.top : 0.0f;
    return position;
}

}  // namespace ui
}  // namespace lark
