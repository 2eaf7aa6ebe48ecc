// The push button: three images (normal, pressed, disabled), each a
// nine-slice capable sprite, an optional title label created the first
// time a title property is set, and an optional zoom while pressed.
//
// Touch, the click and touch callbacks, the bright and highlight states and
// cloning come from the widget base; the button shows each state, keeps
// its content size in step with its images and title, and copies its own
// properties when cloned. Without a pressed image, pressing grows the
// normal image and the title at once by the zoom scale; with one and the
// pressed action on, the pressed image zooms over 0.05 s. Disabled without
// a disabled image, the normal image is drawn gray.
//
// The button holds one reference to its title label, and the label is a
// protected child; a title label replaced by another leaves the button
// altogether. The object factory creates it under "Button"
// (registerWidgetTypes). The order of the virtual operations below is fixed
// after the widget's: the script bindings rely on it.
//
// Implementation: Button.cpp (images, nine-slice, looks, size, cloning),
// ButtonTitle.cpp (the title). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/FontDefinition.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/TitleFont.h"
#include "lark/ui/Widget.h"

namespace lark {

class Label;

namespace ui {

class Scale9Sprite;

class Button : public Widget {
public:
    // The pressed zoom's duration in seconds.
    static constexpr float kZoomActionTime = 0.05f;

    // Autoreleased; null when initialisation fails.
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureSource source = TextureSource::FILE);
    // For the object factory.
    static Ref* createInstance();

    Button();
    ~Button() override;

    // --- new operations, in slot order
    virtual void setScale9Enabled(bool enabled);
    // The widget's init, then the three images.
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureSource source);
    virtual Size getNormalTextureSize() const { return _normal.textureSize; }
    // The larger of the title's and the normal image's sizes, per axis.
    virtual Size getNormalStateSize() const;

    // --- widget overrides
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    void handleSizeChanged() override;
    // "Button".
    std::string getDescription() const override;

    // --- images. An empty name, or one that does not load, leaves that
    // state without an image.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureSource source = TextureSource::FILE);
    void loadTextureNormal(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadTexturePressed(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadTextureDisabled(const std::string& name, TextureSource source = TextureSource::FILE);
    void resetNormalRender();
    void resetPressedRender();
    void resetDisabledRender();
    ResourceInfo getNormalFile() const;
    ResourceInfo getPressedFile() const;
    ResourceInfo getDisabledFile() const;
    Scale9Sprite* getRendererNormal() const { return _normal.renderer; }
    Scale9Sprite* getRendererClicked() const { return _pressed.renderer; }
    Scale9Sprite* getRendererDisabled() const { return _disabled.renderer; }

    // --- nine-slice. Insets are kept as clamped to each image's size and
    // drawn while nine-slice is on.
    bool isScale9Enabled() const { return _scale9Enabled; }
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _normal.capInsets; }
    const Rect& getCapInsetsPressedRenderer() const { return _pressed.capInsets; }
    const Rect& getCapInsetsDisabledRenderer() const { return _disabled.capInsets; }

    // --- press effect. A zoom scale that is not finite is refused with a
    // log line.
    void setPressedActionEnabled(bool enabled) { _pressedActionEnabled = enabled; }
    bool isPressedActionEnabled() const { return _pressedActionEnabled; }
    void setZoomScale(float scale);
    float getZoomScale() const { return _zoomScale; }

    // --- title (ButtonTitle.cpp); each setter creates the label first.
    // Setting the current text (also "" without a label) does nothing.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color3B& color);
    // White without a label.
    Color3B getTitleColor() const;
    // Truncated to a whole size; a size that is not a finite number within
    // the int range is refused with a log line.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_fontSize); }
    void setTitleFontName(const std::string& name);
    std::string getTitleFontName() const;
    void setTitleAlignment(TextHAlignment hAlignment);
    void setTitleAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    // Replaces the title label; the old one is removed from the button.
    // Null, or a label that has a parent, is refused with a log line.
    void setTitleLabel(Label* label);
    Label* getTitleLabel() const { return _titleRenderer; }
    Label* getTitleRenderer() const { return _titleRenderer; }

protected:
    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

    // One of the three images.
    struct StateImage {
        Scale9Sprite* renderer = nullptr;
        Rect capInsets;
        Size textureSize;
        bool loaded = false;
        bool adaptDirty = true;
        std::string file;
        TextureSource source = TextureSource::FILE;
    };

    // The content size again from the images and title (title and font
    // setters, unified sizing).
    void refreshContentSize();
    // The title label, made on first use.
    Label* titleLabel();
    void centreTitle();

private:
    void loadState(StateImage* state, const std::string& name, TextureSource source, const char* caller);
    // After a state's image changed: the colours (for a loaded image),
    // and for the normal image the button's content size.
    void afterStateLoaded(StateImage* state, bool loaded);
    void resetState(StateImage* state);
    void setStateCapInsets(StateImage* state, const Rect& capInsets);
    void zoomTitle(float scale, bool animated);
    void copyState(StateImage* state, const StateImage& model);

    StateImage _normal;
    StateImage _pressed;
    StateImage _disabled;
    Label* _titleRenderer;
    float _zoomScale;
    bool _prevIgnoreSize;
    bool _scale9Enabled;
    bool _pressedActionEnabled;
    int32_t _fontSize;
    TitleFontKind _fontKind;
    std::string _fontName;
};

}  // namespace ui
}  // namespace lark
