// The base of the two-state image buttons: the check box, the radio button
// and the tab header.
//
// Five sprites, all protected children: the background, the background
// while pressed, the check mark (the "cross") and the disabled background
// and check mark. The base shows the right ones for the normal, pressed and
// disabled looks, stretches them over the widget's size and keeps the
// selected state; a subclass decides what a touch does and reports its own
// event when the selection changes (notifySelectionChanged). Without a
// pressed background, pressing grows the background and the check mark by
// the zoom scale; without both disabled images the disabled look draws the
// normal ones gray.
//
// The order of the virtual operations below is fixed after the widget's:
// the script bindings rely on it. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Size.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {

class Sprite;
class SpriteFrame;

namespace ui {

class AbstractCheckButton : public Widget {
public:
    AbstractCheckButton();
    ~AbstractCheckButton() override;

    // --- new operations, in slot order
    // The widget's init, then the five images.
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureSource source);

    // --- widget overrides
    // The widget's init, then not selected.
    bool init() override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    void handleSizeChanged() override;

    // --- images. An empty name, or one that does not load, leaves that
    // image empty (the loaded flags say whether a name was given).
    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureSource source = TextureSource::FILE);
    // The widget's size follows the background's when it follows its
    // renderer.
    void loadTextureBackGround(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadTextureBackGround(SpriteFrame* frame);
    void loadTextureBackGroundSelected(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadTextureFrontCross(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadTextureBackGroundDisabled(const std::string& name, TextureSource source = TextureSource::FILE);
    void loadTextureFrontCrossDisabled(const std::string& name, TextureSource source = TextureSource::FILE);

    // Shows or hides the check mark; no event.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }
    // Added to the scale while pressed without a pressed background. A
    // value that is not finite is refused with a log line.
    void setZoomScale(float scale);
    float getZoomScale() const { return _zoomScale; }

    Sprite* getRendererBackground() const { return _images[BACKGROUND].renderer; }
    Sprite* getRendererBackgroundSelected() const { return _images[BACKGROUND_SELECTED].renderer; }
    Sprite* getRendererFrontCross() const { return _images[CROSS].renderer; }
    Sprite* getRendererBackgroundDisabled() const { return _images[BACKGROUND_DISABLED].renderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _images[CROSS_DISABLED].renderer; }

    ResourceInfo getBackNormalFile() const { return fileOf(BACKGROUND); }
    ResourceInfo getBackPressedFile() const { return fileOf(BACKGROUND_SELECTED); }
    ResourceInfo getCrossNormalFile() const { return fileOf(CROSS); }
    ResourceInfo getBackDisabledFile() const { return fileOf(BACKGROUND_DISABLED); }
    ResourceInfo getCrossDisabledFile() const { return fileOf(CROSS_DISABLED); }

protected:
    // --- new operation: after the selection changed through a touch; the
    // subclass reports its event.
    virtual void notifySelectionChanged(bool selected) = 0;

    void createRenderers() override;
    void showNormalState() override;
    void showPressedState() override;
    void showDisabledState() override;
    void adaptRenderers() override;
    // Images by sprite frame (not by name), selection, zoom and loaded
    // flags; names and sources stay empty.
    void copyWidgetProperties(Widget* model) override;

    // A tap on a button that a tap can only turn on (radio buttons, tab
    // headers): the widget's release, then, when not selected, selected
    // and reported.
    void releaseToSelect();

    enum ImageIndex : int {
        BACKGROUND,
        BACKGROUND_SELECTED,
        CROSS,
        BACKGROUND_DISABLED,
        CROSS_DISABLED,
        IMAGE_COUNT
    };

    struct Image {
        Sprite* renderer = nullptr;
        std::string file;
        TextureSource source = TextureSource::FILE;
        bool loaded = false;
        bool adaptDirty = true;
    };

    Image _images[IMAGE_COUNT];
    bool _isSelected;
    float _zoomScale;
    float _backgroundScaleX;
    float _backgroundScaleY;

private:
    ResourceInfo fileOf(ImageIndex index) const;
    // Stores the name, shows the image, refreshes the colours and marks it
    // for fitting.
    void loadImage(ImageIndex index, const std::string& name, TextureSource source, const char* caller);
    // The background and the check mark at the scale, with the program of
    // the look.
    void scaleFrontAndBack(float scaleX, float scaleY);
    void useProgram(Sprite* sprite, bool gray);
};

}  // namespace ui
}  // namespace lark
