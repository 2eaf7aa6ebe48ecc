#include "lark/ui/RelativeLayoutManager.h"

#include <string>
#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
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
// addressing in one array of hashes and entry indexes, the names read where
// they are stored (no copy, no allocation per name). Empty names are never
// entered or found.
class RelativeNameTable {
public:
    explicit RelativeNameTable(size_t count) {
        size_t capacity = 8;
        while (capacity < count * 2) {
            capacity *= 2;
        }
        _slots.assign(capacity, Slot());
    }

    // Keeps the first entry entered under a name; nameOf(index) gives the
    // name of an entry already entered.
    template <typename NameOf>
    void addFirst(const std::string& name, int32_t index, NameOf nameOf) {
        if (name.empty()) {
            return;
        }
        const uint32_t hash = hashOf(name);
        for (size_t at = hash & (_slots.size() - 1);; at = (at + 1) & (_slots.size() - 1)) {
            Slot& slot = _slots[at];
            if (slot.index < 0) {
                slot.hash = hash;
                slot.index = index;
                return;
            }
            if (slot.hash == hash && sameName(nameOf(slot.index), name)) {
                return;
            }
        }
    }

    // The entry carrying the name, -1 when none does.
    template <typename NameOf>
    int32_t find(const std::string& name, NameOf nameOf) const {
        if (name.empty()) {
            return -1;
        }
        const uint32_t hash = hashOf(name);
        for (size_t at = hash & (_slots.size() - 1);; at = (at + 1) & (_slots.size() - 1)) {
            const Slot& slot = _slots[at];
            if (slot.index < 0) {
                return -1;
            }
            if (slot.hash == hash && sameName(nameOf(slot.index), name)) {
                return slot.index;
            }
        }
    }

private:
    struct Slot {
        uint32_t hash = 0;
        // -1 for an empty slot.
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
    {
        RelativeNameTable named(layout->getLayoutChildren().size());
        collect(layout, &named);
        findLaterSiblings(named);
    }
    for (size_t i = 0; i < _entries.size(); ++i) {
        const Entry& entry = _entries[i];
        if (entry.parameter != nullptr && entry.progress == Progress::WAITING) {
            placeAfterSiblings(static_cast<int32_t>(i));
        }
    }
    if (_unplacedCount > 0) {
        log("RelativeLayoutManager: %d widgets align to each other in a cycle (or to themselves); they keep "
            "their positions",
            _unplacedCount);
    }
    releaseScratch();
}

void RelativeLayoutManager::releaseScratch() {
    // Handed back rather than kept: a manager lives until the autorelease
    // pool drains, and memory freed now is what the next arrange of the
    // frame gets back, still warm, instead of fresh pages.
    std::vector<Entry>().swap(_entries);
    std::vector<int32_t>().swap(_chain);
    _widgetChildren = Vector<Widget*>();
}

const std::string& RelativeLayoutManager::ownNameOf(int32_t index) const {
    return _entries[static_cast<size_t>(index)].parameter->getRelativeName();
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
    const auto nameOf = [this](int32_t index) -> const std::string& { return ownNameOf(index); };
    for (Node* node : children) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (widget == nullptr) {
            continue;
        }
        const auto index = static_cast<int32_t>(_entries.size());
        _widgetChildren.pushBack(widget);
        _entries.emplace_back();
        Entry& entry = _entries.back();
        entry.widget = widget;
        entry.parameter = RelativeLayoutParameter::of(widget->getLayoutParameter());
        if (entry.parameter == nullptr) {
            continue;
        }
        entry.parameter->setPlaced(false);
        ++_unplacedCount;
        named->addFirst(entry.parameter->getRelativeName(), index, nameOf);
        // Found now, it is the first carrier in child order: one later in
        // order could not come first.
        const std::string& siblingName = entry.parameter->getRelativeToWidgetName();
        if (alignsToSibling(entry.parameter->getAlign()) && !siblingName.empty()) {
            entry.sibling = named->find(siblingName, nameOf);
            if (entry.sibling < 0) {
                entry.sibling = kLaterSibling;
            }
        }
    }
}

void RelativeLayoutManager::findLaterSiblings(const RelativeNameTable& named) {
    const auto nameOf = [this](int32_t index) -> const std::string& { return ownNameOf(index); };
    for (Entry& entry : _entries) {
        if (entry.sibling == kLaterSibling) {
            entry.sibling = named.find(entry.parameter->getRelativeToWidgetName(), nameOf);
        }
    }
}

void RelativeLayoutManager::placeAfterSiblings(int32_t index) {
    // Follows the siblings up to one placed, or one that waits for none,
    // then places back down the chain. Iterative: a chain of a thousand
    // widgets is a thousand steps deep.
    _chain.clear();
    int32_t at = index;
    for (;;) {
        Entry& entry = _entries[static_cast<size_t>(at)];
        // A parameter shared with a widget placed before counts as placed.
        if (entry.progress == Progress::PLACED || entry.parameter->isPlaced()) {
            break;
        }
        if (entry.progress != Progress::WAITING) {
            // Back on the chain (a cycle) or onto a stuck widget: nothing
            // on the chain is ever placed.
            for (const int32_t stuck : _chain) {
                _entries[static_cast<size_t>(stuck)].progress = Progress::STUCK;
            }
            return;
        }
        entry.progress = Progress::ON_CHAIN;
        _chain.push_back(at);
        if (entry.sibling < 0) {
            break;
        }
        at = entry.sibling;
    }
    for (size_t i = _chain.size(); i-- > 0;) {
        place(&_entries[static_cast<size_t>(_chain[i])]);
    }
}

void RelativeLayoutManager::place(Entry* entry) {
    entry->progress = Progress::PLACED;
    if (entry->parameter->isPlaced()) {
        return;
    }
    entry->widget->setPosition(computePosition(*entry));
    entry->parameter->setPlaced(true);
    --_unplacedCount;
}

Vec2 RelativeLayoutManager::computePosition(const Entry& entry) const {
    const Widget* widget = entry.widget;
    const auto code = static_cast<int32_t>(entry.parameter->getAlign());
    if (code < 0 || code > kLastAlign) {
        log("RelativeLayoutManager: align code %d of '%s' is not a placement; it goes to (0, 0)",
            static_cast<int>(code), printableName(widget->getName()).c_str());
        return Vec2::ZERO;
    }
    const Placement& placement = kPlacements[code];
    // Against a sibling that is not there: (0, 0) and the margins.
    const Widget* sibling =
        entry.sibling >= 0 ? _entries[static_cast<size_t>(entry.sibling)].widget : nullptr;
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
