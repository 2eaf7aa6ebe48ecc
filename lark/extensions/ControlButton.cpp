// lark::extension::ControlButton: construction, the per-state tables, the
// layout around the title and the touch sequence.
#include "lark/extensions/ControlButton.h"

#include <new>

#include "lark/actions/ScaleActions.h"
#include "lark/base/LabelProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ScopedRetain.h"
#include "lark/base/Touch.h"
#include "lark/extensions/ControlSupport.h"
#include "lark/scene/Action.h"
#include "lark/text/Label.h"

namespace lark {
namespace extension {

namespace {

constexpr float kZoomDuration = 0.05f;
// The scale a highlighted button grows to: at 1.1 a button 100 wide shows 110 wide.
constexpr float kDefaultScaleRatio = 1.1f;
constexpr float kDefaultTitleSize = 12.0f;
constexpr float kBackgroundOnlyTitleSize = 30.0f;
// Titles are added above the background sprites, which join with addChild's default order, so a
// background set later doesn't cover the title.
constexpr int kLabelZOrder = 1;

// The title label's kinds: a label keeps its own font facts.
Label* asLabel(Node* node) {
    // Gives null for a title node that is some other kind of LabelProtocol; the font getters then
    // answer with an empty name or 0, and the size setter does nothing.
    return dynamic_cast<Label*>(node);
}

}  // namespace

// --- construction

template <typename Initialise>
ControlButton* ControlButton::makeButton(Initialise initialise) {
    return createAutoreleasedBy<ControlButton>(initialise);
}

ControlButton* ControlButton::create() {
    return createAutoreleased<ControlButton>();
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    return create(label, backgroundSprite, true);
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite,
                                     bool adjustBackgroundSize) {
    // The lambda holds its parameters by reference, so it has to run before this create returns
    // and must not be stored.
    return makeButton([&](ControlButton* button) {
        return button->initWithLabelAndBackgroundSprite(label, backgroundSprite, adjustBackgroundSize);
    });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return makeButton([&](ControlButton* button) {
        return button->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite) {
    return makeButton([&](ControlButton* button) { return button->initWithBackgroundSprite(sprite); });
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() {
    // Balances the references taken through assignRetained in setTitleLabel and
    // setBackgroundSprite; both pointers may be null when init failed early.
    if (_titleLabel != nullptr) {
        _titleLabel->release();
    }
    if (_backgroundSprite != nullptr) {
        _backgroundSprite->release();
    }
}

bool ControlButton::init() {
    // The empty text leaves the title table without an IDLE entry, so the button has no title
    // until setTitleForState gives it one.
    Label* label = Label::createWithSystemFont("", "Helvetica", kDefaultTitleSize);
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::create();
    return initWithLabelAndBackgroundSprite(label, sprite, true);
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                     bool adjustBackgroundSize) {
    // Refused before anything changes: a half-built button would show and
    // lay out nothing.
    if (label == nullptr || backgroundSprite == nullptr) {
        log("ControlButton::initWithLabelAndBackgroundSprite: the label or the background sprite is null");
        return false;
    }
    // Any node will do as a title if it also implements LabelProtocol, because needsLayout writes
    // the current title through that interface.
    auto* text = dynamic_cast<LabelProtocol*>(label);
    if (text == nullptr) {
        log("ControlButton::initWithLabelAndBackgroundSprite: the label has no text to show");
        return false;
    }
    // Control::init calls the virtual flag setters, which land in this class and ask for a layout
    // while there are no parts yet. needsLayout ignores those calls because _parentInited is still
    // false.
    if (!Control::init()) {
        return false;
    }
    _isPushed = false;
    _parentInited = true;
    // Must come before the next assignment: a zero size switches background adjusting on, which
    // would overwrite a false passed in adjustBackgroundSize.
    setPreferredSize(Size::ZERO);
    _doesAdjustBackgroundImage = adjustBackgroundSize;
    needsLayout();
    _zoomOnTouchDown = true;
    _scaleRatio = kDefaultScaleRatio;

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);

    // The state tables are still empty and the label is not yet a child, so white and full opacity
    // stay with the control and the label's own colour can still be read below.
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // Copied before the label joins the tables: a label replacing itself
    // must not lose the text.
    const std::string title = text->getString();
    const Color3B colour = label->getColor();
    // What is registered under IDLE is the fallback for each state without an entry of its own, so
    // a button set up only here also has something to show when LIT or INACTIVE.
    setTitleForState(title, IDLE);
    setTitleColorForState(colour, IDLE);
    setTitleLabelForState(label, IDLE);
    setBackgroundSpriteForState(backgroundSprite, IDLE);

    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite) {
    Label* label = Label::createWithSystemFont("", "Arial", kBackgroundOnlyTitleSize);
    // With adjusting off the sprite keeps its own preferred size, and the title's size only fills
    // in a dimension that is zero or less. A null sprite is refused by the call.
    return initWithLabelAndBackgroundSprite(label, sprite, false);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    Label* label = Label::createWithSystemFont(title, fontName, fontSize);
    return initWithLabelAndBackgroundSprite(label, ui::Scale9Sprite::create(), true);
}

// --- colour and opacity reach every state's parts

template <typename Apply>
void ControlButton::forEachStatePart(Apply apply) {
    // Walks the parts of all states, hidden ones included, so that a part has the right colour and
    // opacity by the time its state comes up. The callback must not add or remove table entries,
    // since that would disturb the iteration.
    for (auto& entry : _backgroundSpriteDispatchTable) {
        apply(entry.second);
    }
    for (auto& entry : _titleLabelDispatchTable) {
        apply(entry.second);
    }
}

void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    forEachStatePart([opacity](Node* part) { part->setOpacity(opacity); });
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    Control::updateDisplayedOpacity(parentOpacity);
    forEachStatePart([parentOpacity](Node* part) { part->updateDisplayedOpacity(parentOpacity); });
}

void ControlButton::setColor(const Color3B& color) {
    Control::setColor(color);
    // The title colour table is left alone, so the next needsLayout paints the shown label in its
    // table colour again, while the sprites keep this one.
    forEachStatePart([&color](Node* part) { part->setColor(color); });
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    Control::updateDisplayedColor(parentColor);
    forEachStatePart([&parentColor](Node* part) { part->updateDisplayedColor(parentColor); });
}

// --- flags

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool selected) {
    // Selection has no state of its own and picks no other parts; it suppresses the zoom and makes
    // onTouchMoved send no events.
    Control::setSelected(selected);
    needsLayout();
}

void ControlButton::setHighlighted(bool highlighted) {
    // Set before the base call, because Control::setHighlighted already triggers a layout and that
    // layout picks the parts by _state.
    _state = highlighted ? LIT : IDLE;
    Control::setHighlighted(highlighted);
    // A quick press and release could otherwise leave two scale actions running at once, each
    // pulling towards a different size. The tag finds the earlier one.
    if (Action* zoom = getActionByTag(kZoomActionTag)) {
        stopAction(zoom);
    }
    needsLayout();
    if (_zoomOnTouchDown) {
        // The target is an absolute scale, not a factor on the current one: 1.1 by default for a
        // highlighted, enabled, unselected button, and 1 in all other cases.
        const float scale = isHighlighted() && isEnabled() && !isSelected() ? _scaleRatio : 1.0f;
        if (Action* zoom = ScaleTo::create(kZoomDuration, scale)) {
            zoom->setTag(kZoomActionTag);
            runAction(zoom);
        }
    }
}

// --- touches

bool ControlButton::onTouchBegan(Touch* touch, Event* /*event*/) {
    // Returning false leaves the touch unclaimed, so no move, end or cancel follows for it. The
    // button's own visibility is tested separately, as hasVisibleParents starts at the parent.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) {
        return false;
    }
    // A target may release the button from its callback; this reference keeps it alive until the
    // handler returns. The other touch handlers do the same.
    ScopedRetain keep(this);
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(PRESS_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event* /*event*/) {
    ScopedRetain keep(this);
    // A button disabled or selected in the middle of a touch loses its highlight and sends nothing
    // for further moves.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) {
            setHighlighted(false);
        }
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight flag remembers whether the last position was inside. Pressing, sliding off,
    // moving on outside, coming back and moving again gives MOVE_OUT_OF, MOVE_OUTSIDE, MOVE_INTO,
    // MOVE_WITHIN. The flag changes before the event goes out, so callbacks see the new look.
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(MOVE_INTO);
    } else if (inside) {
        sendActionsForControlEvents(MOVE_WITHIN);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(MOVE_OUT_OF);
    } else {
        sendActionsForControlEvents(MOVE_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event* /*event*/) {
    ScopedRetain keep(this);
    // Pushed and highlighted are cleared before the event, so a callback that asks the button
    // finds it already released.
    _isPushed = false;
    setHighlighted(false);
    // Decided by where the touch lies now, not by the highlight, which was just cleared.
    sendActionsForControlEvents(isTouchInside(touch) ? LIFT_WITHIN : LIFT_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch* /*touch*/, Event* /*event*/) {
    ScopedRetain keep(this);
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(PRESS_CANCELLED);
}

// --- per-state tables

std::string ControlButton::getTitleForState(int state) {
    // Looks for the state's own title, then the IDLE one, then gives an empty string.
    auto found = _titleDispatchTable.find(state);
    if (found != _titleDispatchTable.end()) {
        return found->second;
    }
    found = _titleDispatchTable.find(IDLE);
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, int state) {
    // An empty title erases the entry instead of storing it: after setTitleForState("", LIT) a lit
    // button shows the IDLE title again.
    _titleDispatchTable.erase(state);
    if (!title.empty()) {
        _titleDispatchTable[state] = title;
    }
    if (state == _state) {
        needsLayout();
    }
}

Color3B ControlButton::getTitleColorForState(int state) const {
    auto found = _titleColorDispatchTable.find(state);
    if (found != _titleColorDispatchTable.end()) {
        return found->second;
    }
    found = _titleColorDispatchTable.find(IDLE);
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, int state) {
    // Every colour is a real entry, so unlike a title it can't be cleared: once set, the state no
    // longer falls back to IDLE.
    _titleColorDispatchTable[state] = color;
    if (state == _state) {
        needsLayout();
    }
}

Node* ControlButton::getTitleLabelForState(int state) {
    // Relies on the table's at giving null for a state without a label. The IDLE lookup can be
    // null too, before anything is registered, so callers test the result.
    if (Node* label = _titleLabelDispatchTable.at(state)) {
        return label;
    }
    return _titleLabelDispatchTable.at(IDLE);
}

void ControlButton::setTitleLabelForState(Node* label, int state) {
    if (Node* previous = _titleLabelDispatchTable.at(state)) {
        // Holds the old label through both removals, since the parent and the table each give it
        // up in turn.
        ScopedRetain keep(previous);
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(state);
    }
    // Null only clears the state's own label, so that it falls back.
    if (label != nullptr) {
        _titleLabelDispatchTable.insert(state, label);
        // Stays hidden until needsLayout picks it; otherwise the labels of several states would
        // show on top of each other.
        label->setVisible(false);
        label->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(label, kLabelZOrder);
    }
    if (state == _state) {
        needsLayout();
    }
}

void ControlButton::setTitleTTFForState(const std::string& fontName, int state) {
    // Builds a new label at size 12 that replaces the state's old one, so a size set earlier is
    // lost: call setTitleTTFSizeForState after this, not before. The text may be the IDLE title
    // when the state has none.
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, kDefaultTitleSize),
                          state);
}

const std::string& ControlButton::getTitleTTFForState(int state) {
    // The function returns a reference, so the empty answer needs an object that outlives the
    // call.
    static const std::string kNoFont;
    Label* label = asLabel(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontName() : kNoFont;
}

void ControlButton::setTitleTTFSizeForState(float size, int state) {
    // A state without its own label shares the IDLE one, so setting size 20 for LIT then resizes
    // the title of IDLE as well.
    if (Label* label = asLabel(getTitleLabelForState(state))) {
        label->setSystemFontSize(size);
    }
}

float ControlButton::getTitleTTFSizeForState(int state) {
    Label* label = asLabel(getTitleLabelForState(state));
    return label != nullptr ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, int state) {
    // If no label comes back, the null just clears the state's own label and the state falls back
    // to IDLE.
    setTitleLabelForState(Label::createWithBMFont(fntFile, getTitleForState(state)), state);
}

const std::string& ControlButton::getTitleBMFontForState(int state) {
    static const std::string kNoFont;
    Label* label = asLabel(getTitleLabelForState(state));
    return label != nullptr ? label->getBMFontFilePath() : kNoFont;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(int state) {
    if (ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(state)) {
        return sprite;
    }
    return _backgroundSpriteDispatchTable.at(IDLE);
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, int state) {
    if (ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(state)) {
        ScopedRetain keep(previous);
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(state);
    }
    if (sprite != nullptr) {
        _backgroundSpriteDispatchTable.insert(state, sprite);
        sprite->setVisible(false);
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        addChild(sprite);
        // A sprite registered after setPreferredSize still has to take the button's fixed size, as
        // that call only reached the sprites present at the time.
        if (!_preferredSize.equals(Size::ZERO)) {
            // One size off first, so that the sprite lays out again even
            // when its size already matched.
            sprite->setPreferredSize(Size(_preferredSize.width + 1.0f, _preferredSize.height + 1.0f));
            sprite->setPreferredSize(_preferredSize);
        }
    }
    if (state == _state) {
        needsLayout();
    }
}

void ControlButton::setBackgroundSpriteFrameForState(const std::string& frameName, int state) {
    ui::Scale9Sprite* sprite = ui::Scale9Sprite::createWithSpriteFrameName(frameName);
    if (sprite == nullptr) {
        log("ControlButton::setBackgroundSpriteFrameForState: no frame '%s'",
            printableName(frameName).c_str());
    }
    // A missing frame is passed on as null, which removes the state's own background, so the state
    // shows the IDLE one.
    setBackgroundSpriteForState(sprite, state);
}

// --- what shows now

void ControlButton::setMargins(int marginH, int marginV) {
    // Each margin counts on both sides, and only while the background adjusts to the title.
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setTitleLabel(Node* label) {
    // Only swaps the reference: the label is not added as a child, and the next needsLayout
    // replaces it with the table's label for the state. To change a title for good, use
    // setTitleLabelForState.
    assignRetained(_titleLabel, label);
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    assignRetained(_backgroundSprite, sprite);
}

void ControlButton::setPreferredSize(const Size& size) {
    // Zero means "fit the title": the background follows the text and margins. Any other size is
    // fixed, and given to the sprites of all states so that the button keeps its size when the
    // state changes.
    if (size.equals(Size::ZERO)) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable) {
            entry.second->setPreferredSize(size);
        }
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& anchor) {
    _labelAnchorPoint = anchor;
    if (_titleLabel != nullptr) {
        _titleLabel->setAnchorPoint(anchor);
    }
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
    _doesAdjustBackgroundImage = adjust;
    needsLayout();
}

void ControlButton::needsLayout() {
    // Until the base init is done there is nothing to arrange; the virtual setters it runs all end
    // up here.
    if (!_parentInited) {
        return;
    }
    // The outgoing parts are hidden before the pointers move on to the new state's parts;
    // afterwards nothing here would reach them and they would stay on screen.
    if (_titleLabel != nullptr) {
        _titleLabel->setVisible(false);
    }
    if (_backgroundSprite != nullptr) {
        _backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(_labelAnchorPoint);

    _currentTitle = getTitleForState(_state);
    _currentTitleColor = getTitleColorForState(_state);

    // Still based on the previous content size. It puts title and background on one common point,
    // so that the union of their boxes measured below is not stretched by an offset between them.
    const Vec2 middle(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    setTitleLabel(getTitleLabelForState(_state));
    if (_titleLabel != nullptr) {
        auto* text = dynamic_cast<LabelProtocol*>(_titleLabel);
        // With no title for the state or for IDLE, the label keeps the text it already has.
        if (text != nullptr && !_currentTitle.empty()) {
            text->setString(_currentTitle);
        }
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(middle);
    }
    setBackgroundSprite(getBackgroundSpriteForState(_state));
    if (_backgroundSprite != nullptr) {
        _backgroundSprite->setPosition(middle);
    }

    // Measured only after the text is set, since the background is sized from it.
    const Size titleSize = _titleLabel != nullptr ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite != nullptr) {
        if (_doesAdjustBackgroundImage) {
            // A title of 80 by 20 with margins 10 and 5 gives a background of 100 by 30.
            _backgroundSprite->setContentSize(Size(titleSize.width + 2.0f * static_cast<float>(_marginH),
                                                   titleSize.height + 2.0f * static_cast<float>(_marginV)));
        } else {
            // Only missing dimensions come from the title: a preferred size of 0 by 40 with a
            // title of 80 by 20 becomes 80 by 40. Margins play no part here.
            Size preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0.0f) {
                preferred.width = titleSize.width;
            }
            if (preferred.height <= 0.0f) {
                preferred.height = titleSize.height;
            }
            _backgroundSprite->setPreferredSize(preferred);
        }
    }

    // The boxes are read again because the background has just been resized.
    const Rect titleBox = _titleLabel != nullptr ? _titleLabel->getBoundingBox() : Rect::ZERO;
    const Rect backgroundBox =
        _backgroundSprite != nullptr ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // The button is as large as both parts together: with centred anchors, a title of 80 by 20
    // over a background of 60 by 30 gives 80 by 30. This is also the area isTouchInside tests,
    // through the bounding box.
    setContentSize(ControlSupport::unionOfRects(titleBox, backgroundBox).size);

    // The new content size has moved the middle, so both parts are placed a second time before
    // they are shown.
    const Vec2 centre(_contentSize.width / 2.0f, _contentSize.height / 2.0f);
    if (_titleLabel != nullptr) {
        _titleLabel->setPosition(centre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite != nullptr) {
        _backgroundSprite->setPosition(centre);
        _backgroundSprite->setVisible(true);
    }
}

}  // namespace extension
}  // namespace lark
