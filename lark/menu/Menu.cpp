/*
 * Creates the menu and turns one touch into selecting, unselecting and activating its items.
 * onTouchBegan() picks an item and stores it with the camera in use; the later touch handlers work
 * from that pair, and stopTracking() drops both. Item callbacks can change the menu in the middle
 * of a handler, so the handlers ask trackedItem() again after calling one instead of trusting an
 * earlier pointer.
 */
#include "lark/menu/Menu.h"

#include <cstdio>

#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Touch.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/NodeHitTest.h"

namespace lark {

Menu* Menu::create() {
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...) {
    va_list args;
    va_start(args, item);
    Menu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

Menu* Menu::createWithItems(MenuItem* firstItem, va_list args) {
    Vector<MenuItem*> items;
    // The null that ends the list is the only stop, so a call without it would read past its
    // arguments.
    for (MenuItem* item = firstItem; item != nullptr; item = va_arg(args, MenuItem*)) {
        items.pushBack(item);
    }
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items) {
    return createAutoreleased<Menu>(&Menu::initWithArray, items);
}

Menu::Menu()
    : _enabled(false), _state(State::WAITING), _selectedItem(nullptr), _selectedWithCamera(nullptr) {}

Menu::~Menu() {
    // Covers a menu destroyed while still tracking; stopTracking() nulls the pointer, so the
    // camera is not released twice.
    if (_selectedWithCamera != nullptr) {
        _selectedWithCamera->release();
    }
}

bool Menu::init() {
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items) {
    if (!Layer::init()) {
        return false;
    }
    _enabled = true;
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    const Size window = Director::getInstance()->getWinSize();
    setContentSize(window);
    // A 480 x 320 window puts the menu at (240, 160), so an item at (0, 0) appears in the middle
    // of the window.
    setPosition(window.width / 2.0f, window.height / 2.0f);
    int32_t z = 0;
    for (MenuItem* item : items) {
        addChild(item, z++);
    }
    stopTracking();
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);
    setTouchMode(kTouchesOneByOne);
    setSwallowsTouches(true);
    setTouchEnabled(true);
    return true;
}

std::string Menu::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<Menu | Tag = %d>", _tag);
    return text;
}

// --- selection

MenuItem* Menu::trackedItem() const {
    // Membership is tested before the pointer is handed out, so callers get either a current child
    // or null.
    return _selectedItem != nullptr && _children.contains(_selectedItem) ? _selectedItem : nullptr;
}

void Menu::stopTracking() {
    _state = State::WAITING;
    _selectedItem = nullptr;
    if (_selectedWithCamera != nullptr) {
        _selectedWithCamera->release();
        _selectedWithCamera = nullptr;
    }
}

void Menu::removeChild(Node* child, bool cleanup) {
    if (child != nullptr && child == _selectedItem) {
        // Only the selection goes; the state stays TRACKING_TOUCH, so the same finger can still
        // slide onto another item.
        _selectedItem = nullptr;
    }
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup) {
    _selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onExit() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExit)) {
        return;
    }
    // Must come before stopTracking(), which clears the state and selection that this test reads.
    if (_state == State::TRACKING_TOUCH) {
        if (MenuItem* item = trackedItem()) {
            item->unselected();
        }
    }
    stopTracking();
    Layer::onExit();
}

// --- touches

MenuItem* Menu::getItemForTouch(Touch* touch, Camera* camera) {
    if (touch == nullptr || camera == nullptr) {
        return nullptr;
    }
    const Vec2 location = touch->getLocation();
    // Where items overlap, the earlier child wins. Children that are not menu items are passed
    // over.
    for (Node* child : _children) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (item == nullptr || !item->isVisible() || !item->isEnabled()) {
            continue;
        }
        // The rectangle is in the item's own space, with its corner at (0, 0): a 100 x 40 item is
        // tested against 0..100 by 0..40, and the transform accounts for its placement.
        const Size& size = item->getContentSize();
        if (screenPointInNodeRect(location, camera, item->getWorldToNodeTransform(),
                                  Rect(0.0f, 0.0f, size.width, size.height), nullptr)) {
            return item;
        }
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event* /*event*/) {
    Camera* camera = Camera::getVisitingCamera();
    if (_state != State::WAITING || !_visible || !_enabled || camera == nullptr) {
        return false;
    }
    // _visible covers only the menu's own flag, so a hidden ancestor has to be looked for up the
    // parent chain.
    for (const Node* ancestor = _parent; ancestor != nullptr; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible()) {
            return false;
        }
    }
    _selectedItem = getItemForTouch(touch, camera);
    if (_selectedItem == nullptr) {
        return false;
    }
    _state = State::TRACKING_TOUCH;
    // Balanced by the release in stopTracking(). Moves are tested with this camera, not with the
    // one being visited at that later time.
    camera->retain();
    _selectedWithCamera = camera;
    _selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* /*event*/) {
    if (_state != State::TRACKING_TOUCH) {
        return;
    }
    MenuItem* current = getItemForTouch(touch, _selectedWithCamera);
    MenuItem* previous = trackedItem();
    if (current == previous) {
        return;
    }
    // Stored before unselected() runs, so that if that call removes the new item, removeChild()
    // clears the field and trackedItem() below answers null.
    _selectedItem = current;
    if (previous != nullptr) {
        previous->unselected();
    }
    // The unselected item may have removed the new one meanwhile.
    if (MenuItem* item = trackedItem()) {
        item->selected();
    }
}

void Menu::onTouchEnded(Touch* /*touch*/, Event* /*event*/) {
    // The item's callback may remove the menu or the item: both stay alive
    // until the end of the call, and an item removed by its own unselecting
    // is not activated.
    const ScopedRetain self(this);
    if (MenuItem* item = _state == State::TRACKING_TOUCH ? trackedItem() : nullptr) {
        // unselected() may remove the item and drop the menu's reference; this one keeps the
        // pointer valid for the comparison and for release().
        item->retain();
        item->unselected();
        if (trackedItem() == item) {
            item->activate();
        }
        item->release();
    }
    // Runs after activate(), so the state is still TRACKING_TOUCH during the callback and a new
    // touch is refused until it returns.
    stopTracking();
}

void Menu::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    const ScopedRetain self(this);
    if (MenuItem* item = _state == State::TRACKING_TOUCH ? trackedItem() : nullptr) {
        item->unselected();
    }
    stopTracking();
}

}  // namespace lark
