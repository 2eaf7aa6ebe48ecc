// lark::ui::Layout: life, children and their layout parameters, the layout
// type and its pass, and cloning.
#include "lark/ui/Layout.h"

#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/StencilStateManager.h"
#include "lark/ui/LayoutManager.h"
#include "lark/ui/RelativeLayoutManager.h"

namespace lark {
namespace ui {

Layout* Layout::create() {
    return createAutoreleased<Layout>();
}

Ref* Layout::createInstance() {
    return Layout::create();
}

Layout::Layout()
    : _isInterceptTouch(false),
      _backGroundScale9Enabled(false),
      _backGroundImage(nullptr),
      _backGroundImageCapInsets(Rect::ZERO),
      _colorType(BackGroundColorType::NONE),
      _bgImageTexType(TextureSource::FILE),
      _backGroundImageTextureSize(Size::ZERO),
      _backGroundImageColor(Color3B::WHITE),
      _backGroundImageOpacity(255),
      _colorRender(nullptr),
      _gradientRender(nullptr),
      _cColor(Color3B::WHITE),
      _gStartColor(Color3B::WHITE),
      _gEndColor(Color3B::WHITE),
      _alongVector(0.0f, -1.0f),
      _cOpacity(255),
      _clippingEnabled(false),
      _layoutType(Type::ABSOLUTE),
      _clippingType(ClippingType::STENCIL),
      _clippingStencil(nullptr),
      _scissorOldState(false),
      _clippingOldRect(Rect::ZERO),
      _clippingRect(Rect::ZERO),
      _ownClippingBox(Rect::ZERO),
      _clippingParent(nullptr),
      _clippingRectDirty(true),
      _stencilStateManager(std::make_unique<StencilStateManager>()),
      _doLayoutDirty(true),
      _loopFocus(false),
      _passFocusToChild(true),
      _isFocusPassing(false),
      _handingFocusOver(false) {
    // Bound once: each visit only queues the commands again.
    StencilStateManager* manager = _stencilStateManager.get();
    // The stencil commands hold a raw pointer to the object in _stencilStateManager, so it must
    // not be replaced after construction. The scissor commands hold this layout's own address.
    _beforeVisitCmdStencil.func = [manager]() { manager->beginStencilLayer(); };
    _afterDrawStencilCmd.func = [manager]() { manager->beginClippedContent(); };
    _afterVisitCmdStencil.func = [manager]() { manager->endStencilLayer(); };
    _beforeVisitCmdScissor.func = [this]() { beginScissor(); };
    _afterVisitCmdScissor.func = [this]() { endScissor(); };
}

Layout::~Layout() {
    // Gives back the layout's own reference to the stencil node.
    if (_clippingStencil != nullptr) {
        _clippingStencil->release();
        _clippingStencil = nullptr;
    }
}

bool Layout::init() {
    if (!Widget::init()) {
        return false;
    }
    // A layout's size is always the one given to it.
    ignoreContentAdaptWithSize(false);
    setContentSize(Size::ZERO);
    // The position of a layout therefore names its lower left corner, not its centre.
    setAnchorPoint(Vec2::ZERO);
    // The default rule for choosing a child when focus moves in. It captures this layout, so it
    // must not be copied into an object that outlives it.
    _childSearchRule = [this](FocusDirection direction, Widget* base) {
        return findNearestChildIndex(direction, base);
    };
    return true;
}

std::string Layout::getDescription() const {
    return "Layout";
}

// --- entering and leaving

void Layout::onEnter() {
    // When the script handles the event, the base onEnter and the steps below are skipped: the
    // stencil is not entered here and neither dirty flag is set.
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnEnter)) {
        return;
    }
    Widget::onEnter();
    // Only when the layout did enter (a callback may have taken it out).
    if (_clippingStencil != nullptr && _running && !_clippingStencil->isRunning()) {
        // The stencil is driven by hand alongside the layout, as onExit and setCameraMask do too.
        // The isRunning test keeps it from being entered twice.
        _clippingStencil->onEnter();
    }
    // Placement and clipping may be out of date after time spent outside the scene, so both are
    // worked out again.
    _doLayoutDirty = true;
    _clippingRectDirty = true;
}

void Layout::onExit() {
    if (_scriptType == kScriptTypeJavascript &&
        ScriptEngineManager::sendNodeEventToScriptExtended(this, kNodeOnExit)) {
        return;
    }
    Widget::onExit();
    // Mirrors onEnter: a stencil that was not entered is not told to leave.
    if (_clippingStencil != nullptr && _clippingStencil->isRunning()) {
        _clippingStencil->onExit();
    }
}

void Layout::setCameraMask(uint16_t mask, bool applyChildren) {
    Widget::setCameraMask(mask, applyChildren);
    if (_clippingStencil != nullptr) {
        _clippingStencil->setCameraMask(mask, applyChildren);
    }
}

// --- children

void Layout::addChild(Node* child) {
    // A null child is passed on with order 0 and tag 0, leaving its handling to the base class;
    // the tests here merely avoid reading from it.
    addChild(child, child != nullptr ? child->getLocalZOrder() : 0, child != nullptr ? child->getTag() : 0);
}

void Layout::addChild(Node* child, int32_t localZOrder) {
    addChild(child, localZOrder, child != nullptr ? child->getTag() : 0);
}

void Layout::addChild(Node* child, int32_t localZOrder, int32_t tag) {
    // Done before the base call, so the parameter is already in place if adding the child sets off
    // a layout pass. Plain nodes, and null, fail the cast and get none.
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        ensureChildLayoutParameter(widget);
    }
    Widget::addChild(child, localZOrder, tag);
    _doLayoutDirty = true;
}

void Layout::addChild(Node* child, int32_t localZOrder, const std::string& name) {
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        ensureChildLayoutParameter(widget);
    }
    Widget::addChild(child, localZOrder, name);
    _doLayoutDirty = true;
}

void Layout::removeChild(Node* child, bool cleanup) {
    Widget::removeChild(child, cleanup);
    // Set even if nothing was removed; the cost is one extra pass.
    _doLayoutDirty = true;
}

void Layout::removeAllChildren() {
    Widget::removeAllChildren();
    _doLayoutDirty = true;
}

void Layout::removeAllChildrenWithCleanup(bool cleanup) {
    Widget::removeAllChildrenWithCleanup(cleanup);
    _doLayoutDirty = true;
}

// Keeps a parameter of the right kind and replaces another, or a missing one, with a fresh
// default. Going from VERTICAL to HORIZONTAL thus keeps a child's settings, while going from
// VERTICAL to RELATIVE drops its linear ones, and switching back does not restore them. ABSOLUTE
// leaves whatever is there.
void Layout::ensureChildLayoutParameter(Widget* child) {
    if (child == nullptr) {
        return;
    }
    LayoutParameter* current = child->getLayoutParameter();
    switch (_layoutType) {
        case Type::VERTICAL:
        case Type::HORIZONTAL:
            if (LinearLayoutParameter::of(current) == nullptr) {
                child->setLayoutParameter(LinearLayoutParameter::create());
            }
            break;
        case Type::RELATIVE:
            if (RelativeLayoutParameter::of(current) == nullptr) {
                child->setLayoutParameter(RelativeLayoutParameter::create());
            }
            break;
        case Type::ABSOLUTE:
            break;
    }
}

// --- layout type and pass

void Layout::setLayoutType(Type type) {
    switch (type) {
        case Type::ABSOLUTE:
        case Type::VERTICAL:
        case Type::HORIZONTAL:
        case Type::RELATIVE:
            break;
        // An enum class can still hold a value cast from an unlisted integer. Such a value returns
        // before anything changes, so _layoutType stays one that makeLayoutManager knows.
        default:
            log("Layout::setLayoutType: %d is not a layout type; the type stays %d", static_cast<int>(type),
                static_cast<int>(_layoutType));
            return;
    }
    _layoutType = type;
    // Children added under the former type may carry the wrong kind of parameter, so they are
    // converted now instead of in the pass.
    for (Node* child : _children) {
        if (auto* widget = dynamic_cast<Widget*>(child)) {
            ensureChildLayoutParameter(widget);
        }
    }
    _doLayoutDirty = true;
}

void Layout::forceDoLayout() {
    // The request comes first because doLayout returns at once when nothing is marked dirty.
    requestDoLayout();
    doLayout();
}

void Layout::doLayout() {
    if (!_doLayoutDirty) {
        return;
    }
    // Cleared first: a pass that a child's placement asks for from within
    // this one is this one.
    _doLayoutDirty = false;
    // Settles the order of the children before a manager arranges them.
    sortAllChildren();
    LayoutManager* manager = makeLayoutManager();
    if (manager != nullptr) {
        // Arranging can run code that drops the last reference to this layout. The guard is
        // declared before the manager is retained and ends with the block, so the layout lives
        // until the manager has been released.
        const ScopedRetain self(this);
        // The manager comes from create() without a reference of its own, so one is held for the
        // length of the pass.
        manager->retain();
        manager->arrange(this);
        manager->release();
    }
}

// Returns null for ABSOLUTE, where children stay where they were put; doLayout then has nothing to
// arrange, though its dirty flag is already cleared. The caller must retain the result if it needs
// it for long.
LayoutManager* Layout::makeLayoutManager() {
    switch (_layoutType) {
        case Type::VERTICAL:
            return LinearVerticalLayoutManager::create();
        case Type::HORIZONTAL:
            return LinearHorizontalLayoutManager::create();
        case Type::RELATIVE:
            return RelativeLayoutManager::create();
        case Type::ABSOLUTE:
            break;
    }
    return nullptr;
}

void Layout::handleSizeChanged() {
    // The base class handles the new size first. The stencil shape and the background are then
    // refitted at once, while child placement and the clipping rectangle are marked for later.
    Widget::handleSizeChanged();
    updateStencilShape();
    _doLayoutDirty = true;
    _clippingRectDirty = true;
    fitBackGround();
}

// --- cloning

Widget* Layout::createCloneInstance() {
    return Layout::create();
}

void Layout::copyWidgetProperties(Widget* widget) {
    auto* model = dynamic_cast<Layout*>(widget);
    // A model that is not a layout leaves this one unchanged.
    if (model == nullptr) {
        return;
    }
    // Setters are used so that the clone builds its own renderers instead of sharing the model's.
    // The slicing mode precedes the image, and the cap insets follow it so that they apply to the
    // image just loaded.
    setBackGroundImageScale9Enabled(model->_backGroundScale9Enabled);
    setBackGroundImage(model->_backGroundImageFileName, model->_bgImageTexType);
    setBackGroundImageCapInsets(model->_backGroundImageCapInsets);
    setBackGroundColorType(model->_colorType);
    setBackGroundColor(model->_cColor);
    // The single colour and the gradient pair are separate values, so both are copied whichever
    // colour type is active; the clone can then change type and still match the model.
    setBackGroundColor(model->_gStartColor, model->_gEndColor);
    setBackGroundColorOpacity(model->_cOpacity);
    setBackGroundColorVector(model->_alongVector);
    setLayoutType(model->_layoutType);
    setClippingEnabled(model->_clippingEnabled);
    setClippingType(model->_clippingType);
    // These are plain flags with nothing to rebuild, so direct assignment is enough.
    _loopFocus = model->_loopFocus;
    _passFocusToChild = model->_passFocusToChild;
    _isInterceptTouch = model->_isInterceptTouch;
}

}  // namespace ui
}  // namespace lark
