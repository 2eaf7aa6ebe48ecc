// The older push button: a control showing a title label over a stretchable
// background, with a title, title colour, label and background per state
// (falling back to the idle state's), sizing itself around them, zooming a
// little while pressed and sending the touch event bits of Control.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "lark/base/Map.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"
#include "lark/extensions/Control.h"
#include "lark/ui/Scale9Sprite.h"

namespace lark {

namespace extension {

class ControlButton : public Control {
public:
    // The tag of the zoom action.
    static constexpr int kZoomActionTag = 0x4C4B0001;

    // An empty button (a 12-point "Helvetica" label); null on failure.
    static ControlButton* create();
    // These return null when the label, the sprite or the initialisation
    // is refused (logged).
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite);
    static ControlButton* create(Node* label, ui::Scale9Sprite* backgroundSprite, bool adjustBackgroundSize);
    static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
    static ControlButton* create(ui::Scale9Sprite* sprite);

    ControlButton();
    ~ControlButton() override;

    std::string getDescription() const override { return "<ControlButton>"; }

    bool init() override;
    // The label must offer the text protocol; neither may be null (refused
    // before anything changes).
    virtual bool initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite,
                                                  bool adjustBackgroundSize);
    virtual bool initWithBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                     float fontSize);

    void setOpacity(uint8_t opacity) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void setColor(const Color3B& color) override;
    void updateDisplayedColor(const Color3B& parentColor) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // State 2 while highlighted, 1 otherwise; zooms when asked to.
    void setHighlighted(bool highlighted) override;
    void needsLayout() override;

    // --- per state (a state without an entry shows state 1's)
    virtual std::string getTitleForState(int state);
    // An empty title removes the state's own.
    virtual void setTitleForState(const std::string& title, int state);
    virtual Color3B getTitleColorForState(int state) const;
    virtual void setTitleColorForState(const Color3B& color, int state);
    virtual Node* getTitleLabelForState(int state);
    // Null clears the state's own label.
    virtual void setTitleLabelForState(Node* label, int state);
    virtual void setTitleTTFForState(const std::string& fontName, int state);
    virtual const std::string& getTitleTTFForState(int state);
    virtual void setTitleTTFSizeForState(float size, int state);
    virtual float getTitleTTFSizeForState(int state);
    virtual void setTitleBMFontForState(const std::string& fntFile, int state);
    virtual const std::string& getTitleBMFontForState(int state);
    virtual ui::Scale9Sprite* getBackgroundSpriteForState(int state);
    // Null clears the state's own background.
    virtual void setBackgroundSpriteForState(ui::Scale9Sprite* sprite, int state);
    virtual void setBackgroundSpriteFrameForState(const std::string& frameName, int state);

    virtual void setMargins(int marginH, int marginV);
    virtual const Color3B& getCurrentTitleColor() const { return _currentTitleColor; }
    // The label and background shown now (not added as children here).
    virtual Node* getTitleLabel() const { return _titleLabel; }
    virtual void setTitleLabel(Node* label);
    virtual ui::Scale9Sprite* getBackgroundSprite() const { return _backgroundSprite; }
    virtual void setBackgroundSprite(ui::Scale9Sprite* sprite);
    virtual const Size& getPreferredSize() const { return _preferredSize; }
    // (0, 0) sizes the background to the title; any other size is given
    // to every background.
    virtual void setPreferredSize(const Size& size);
    virtual bool getZoomOnTouchDown() const { return _zoomOnTouchDown; }
    virtual void setZoomOnTouchDown(bool zoom) { _zoomOnTouchDown = zoom; }
    virtual float getScaleRatio() const { return _scaleRatio; }
    virtual void setScaleRatio(float ratio) { _scaleRatio = ratio; }
    virtual const Vec2& getLabelAnchorPoint() const { return _labelAnchorPoint; }
    virtual void setLabelAnchorPoint(const Vec2& anchor);
    virtual int getVerticalMargin() const { return _marginV; }
    virtual int getHorizontalOrigin() const { return _marginH; }

    void setAdjustBackgroundImage(bool adjust);
    bool doesAdjustBackgroundImage() const { return _doesAdjustBackgroundImage; }
    bool isPushed() const { return _isPushed; }
    const std::string& getCurrentTitle() const { return _currentTitle; }

protected:
    template <typename Initialise>
    static ControlButton* makeButton(Initialise initialise);
    // Every state's background, then every state's label.
    template <typename Apply>
    void forEachStatePart(Apply apply);

    bool _isPushed = false;
    bool _parentInited = false;
    bool _doesAdjustBackgroundImage = false;
    std::string _currentTitle;
    Color3B _currentTitleColor = Color3B::WHITE;
    Node* _titleLabel = nullptr;
    ui::Scale9Sprite* _backgroundSprite = nullptr;
    Size _preferredSize;
    bool _zoomOnTouchDown = false;
    float _scaleRatio = 0.0f;
    Vec2 _labelAnchorPoint;
    std::unordered_map<int, std::string> _titleDispatchTable;
    std::unordered_map<int, Color3B> _titleColorDispatchTable;
    Map<int, Node*> _titleLabelDispatchTable;
    Map<int, ui::Scale9Sprite*> _backgroundSpriteDispatchTable;
    int _marginV = 2;
    int _marginH = 8;
};

}  // namespace extension
}  // namespace lark
