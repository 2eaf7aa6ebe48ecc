// The progress bar widget: an image shown for a percentage (0 to 100) of
// its length, growing from the left or from the right.
//
// A plain bar cuts its image (it shows the first percent of the image's
// width) and stretches the cut by its scale; a nine-sliced bar keeps the
// whole image and shrinks its drawn width. A bar growing from the right is
// anchored at its right end; a plain one is mirrored, a nine-sliced one
// not. The object factory creates it under "LoadingBar"
// (registerWidgetTypes). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class Scale9Sprite;

class LoadingBar : public Widget {
public:
    enum class Direction : int32_t {
        LEFT = 0,
        RIGHT = 1,
    };

    // Autoreleased; null when initialisation fails.
    static LoadingBar* create();
    static LoadingBar* create(const std::string& file, float percent = 0.0f);
    static LoadingBar* create(const std::string& file, TextureSource source, float percent = 0.0f);
    // For the object factory.
    static Ref* createInstance();

    LoadingBar();
    ~LoadingBar() override;

    // "LoadingBar".
    std::string getDescription() const override;
    // Refused (no change) while nine-slicing.
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    void handleSizeChanged() override;

    // An empty name changes nothing; a name that does not load leaves the
    // bar empty.
    void loadTexture(const std::string& file, TextureSource source = TextureSource::FILE);
    // Held within 0 .. 100; a value that is not a number is refused with a
    // log line.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Kept as clamped to the image size; drawn while nine-slicing.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceInfo getRenderFile() const;
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }

protected:
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    // After a new image: its size and uncut region, anchor, flip, insets,
    // colours, fitting, content size and the cut.
    void setupTexture();
    void applyDirectionAnchor();
    void applyFlip();
    // The bar's length and scale from the content size.
    void fitToSize();
    // Cuts (plain) or sizes (nine-sliced) the bar for the percent.
    void updateProgressBar();

    Direction _direction;
    float _percent;
    float _totalLength;
    Scale9Sprite* _barRenderer;
    TextureSource _renderBarSource;
    Size _barRendererTextureSize;
    Rect _originalRect;
    bool _scale9Enabled;
    bool _prevIgnoreSize;
    Rect _capInsets;
    bool _barRendererAdaptDirty;
    std::string _textureFile;
};

}  // namespace ui
}  // namespace lark
