// The image widget: one image from a file or a sprite frame, stretched as
// a whole or nine-sliced over the widget's size.
//
// The renderer is a nine-slice sprite (a protected child) fitted to the
// content size before drawing. While nine-slicing the widget keeps its
// custom size (ignoring it is refused) and restores the previous setting
// when nine-slicing ends. The object factory creates it under "ImageView"
// (registerWidgetTypes). Main thread only.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {
namespace ui {

class Scale9Sprite;

class ImageView : public Widget {
public:
    // Autoreleased; null when initialisation fails.
    static ImageView* create();
    static ImageView* create(const std::string& file, TextureSource source = TextureSource::FILE);
    // For the object factory.
    static Ref* createInstance();

    ImageView();
    ~ImageView() override;

    // --- new operation
    // The widget's init, then the image.
    virtual bool init(const std::string& file, TextureSource source);

    // --- overrides
    // "ImageView".
    std::string getDescription() const override;
    // The node's, then the same on the image.
    void setGLProgram(GLProgram* program) override;
    void setGLProgramState(GLProgramState* programState) override;
    bool init() override;
    void ignoreContentAdaptWithSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _imageTextureSize; }
    void handleSizeChanged() override;

    // An empty name changes nothing; a name that does not load leaves the
    // image empty.
    void loadTexture(const std::string& file, TextureSource source = TextureSource::FILE);
    // A region of the image; ignored while nine-slicing.
    void setTextureRect(const Rect& rect);
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Kept as clamped to the image size; drawn while nine-slicing.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    ResourceInfo getRenderFile() const;
    Scale9Sprite* getImageRenderer() const { return _imageRenderer; }

protected:
    void createRenderers() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copyWidgetProperties(Widget* model) override;

private:
    // After a new image: its size, the colours, the content size.
    void setupTexture();

    bool _scale9Enabled;
    bool _prevIgnoreSize;
    Rect _capInsets;
    Scale9Sprite* _imageRenderer;
    TextureSource _imageSource;
    Size _imageTextureSize;
    bool _imageRendererAdaptDirty;
    std::string _textureFile;
};

}  // namespace ui
}  // namespace lark
