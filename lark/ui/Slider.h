// The horizontal slider: a bar (the track), a progress bar covering the
// track from its left end to the ball, and a ball with normal, pressed and
// disabled images.
//
// The value is a whole percent from 0 to a maximum (100 unless set).
// Touching the bar or the ball moves the ball to the touch, dragging
// follows it; each step reports an event through the slider's callback and
// then the widget's generic event callback (always with code 0). A slider
// without length or without range has percent 0 and its ball at the left
// end. The object factory creates it under "Slider" (registerWidgetTypes).
//
// Implementation: Slider.cpp (images, nine-slice, value, fitting, cloning),
// SliderTouch.cpp (hit rule, touch phases, events, ball looks). Main
// thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {

class Sprite;

namespace ui {

class Scale9Sprite;

class Slider : public Widget {
public:
    enum class EventType : int32_t {
        PERCENT_CHANGED = 0,
        BALL_DOWN = 1,
        BALL_UP = 2,
        BALL_CANCELLED = 3,
    };
    using ccSliderCallback = std::function<void(Ref* sender, EventType type)>;

    // Autoreleased; null when initialisation fails.
    static Slider* create();
    static Slider* create(const std::string& barTextureName, const std::string& normalBallTextureName,
                          TextureSource source = TextureSource::FILE);
    // For the object factory.
    static Ref* createInstance();

    Slider();
    ~Slider() override;

    // --- overrides
    bool init() override;
    // "Slider".
    std::string getDescription() const override;
    // The ball's or the bar's rectangle, not the slider's.
    bool hitTest(const Vec2& point, Camera* camera, Vec3* hitPoint) override;
    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    // Refused (no change) while nine-slicing.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    void handleSizeChanged() override;

    // --- images. An empty name, or one that does not load, leaves that
    // image empty.
    void loadBarTexture(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadProgressBarTexture(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadSlidBallTextures(const std::string& normal, const std::string& pressed = "",
                              const std::string& disabled = "", TextureSource source = TextureSource::FILE);
    void loadSlidBallTextureNormal(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadSlidBallTexturePressed(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadSlidBallTextureDisabled(const std::string& name, TextureSource source = TextureSource::FILE);

    // --- nine-slice of the bar and the progress bar
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsBarRenderer(const Rect& capInsets);
    void setCapInsetProgressBarRenderer(const Rect& capInsets);
    const Rect& getCapInsetsBarRenderer() const { return _capInsetsBarRenderer; }
    const Rect& getCapInsetsProgressBarRenderer() const { return _capInsetsProgressBarRenderer; }

    // --- value. The percent is held within 0 .. the maximum; a new maximum
    // is only stored (the percent follows at the next setPercent).
    void setPercent(int32_t percent);
    int32_t getPercent() const { return _percent; }
    void setMaxPercent(int32_t percent) { _maxPercent = percent; }
    int32_t getMaxPercent() const { return _maxPercent; }

    // Added to the ball's scale while pressed without a pressed image; a
    // value that is not finite is refused with a log line.
    void setZoomScale(float scale);
    float getZoomScale() const { return _zoomScale; }

    void addEventListener(const ccSliderCallback& callback) { _eventCallback = callback; }

    Sprite* getSlidBallNormalRenderer() const { return _slidBallNormalRenderer; }
    Sprite* getSlidBallPressedRenderer() const { return _slidBallPressedRenderer; }
    Sprite* getSlidBallDisabledRenderer() const { return _slidBallDisabledRenderer; }
    Node* getSlidBallRenderer() const { return _slidBallRenderer; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }
    Scale9Sprite* getProgressBarRenderer() const { return _progressBarRenderer; }

    ResourceInfo getBackFile() const;
    ResourceInfo getProgressBarFile() const;
    ResourceInfo getBallNormalFile() const;
    ResourceInfo getBallPressedFile() const;
    ResourceInfo getBallDisabledFile() const;

protected:
    void createRenderers() override;
    void adaptRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    // The percent a touch at the screen point stands for.
    int32_t percentFromTouch(const Vec2& point);
    void reportEvent(EventType type);
    // After the bar's image changed.
    void afterBarLoaded();
    // After the progress bar's image changed.
    void afterProgressBarLoaded();
    void fitBar();
    void fitProgressBar();
    void setBallProgram(bool gray);

    Scale9Sprite* _barRenderer;
    Scale9Sprite* _progressBarRenderer;
    Size _barTextureSize;
    Rect _originalBarRect;
    Size _progressBarTextureSize;
    Rect _originalProgressBarRect;
    Sprite* _slidBallNormalRenderer;
    Sprite* _slidBallPressedRenderer;
    Sprite* _slidBallDisabledRenderer;
    Node* _slidBallRenderer;
    float _barLength;
    int32_t _percent;
    int32_t _maxPercent;
    bool _scale9Enabled;
    bool _prevIgnoreSize;
    float _zoomScale;
    float _sliderBallNormalTextureScaleX;
    float _sliderBallNormalTextureScaleY;
    bool _isSliderBallPressedTextureLoaded;
    bool _isSliderBallDisabledTexturedLoaded;
    Rect _capInsetsBarRenderer;
    Rect _capInsetsProgressBarRenderer;
    ccSliderCallback _eventCallback;
    TextureSource _barTexType;
    TextureSource _progressBarTexType;
    TextureSource _ballNTexType;
    TextureSource _ballPTexType;
    TextureSource _ballDTexType;
    bool _barRendererAdaptDirty;
    bool _progressBarRendererDirty;
    std::string _textureFile;
    std::string _progressBarTextureFile;
    std::string _slidBallNormalTextureFile;
    std::string _slidBallPressedTextureFile;
    std::string _slidBallDisabledTextureFile;
};

}  // namespace ui
}  // namespace lark
