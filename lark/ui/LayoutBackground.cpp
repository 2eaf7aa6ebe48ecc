// lark::ui::Layout: the background colour layers and the background image.
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/LayerGradient.h"
#include "lark/ui/Layout.h"
#include "lark/ui/Scale9Insets.h"
#include "lark/ui/Scale9Sprite.h"

namespace lark {
namespace ui {

namespace {

// Background parts sit below the children: colour, then image.
constexpr int32_t kColorLayerZ = -2;
constexpr int32_t kBackGroundImageZ = -1;
// Shared by the colour layer and the image, so the tag cannot tell them apart; the code reaches
// each part through its own member pointer.
constexpr int32_t kRendererTag = -1;

}  // namespace

// --- colour

void Layout::setBackGroundColorType(BackGroundColorType type) {
    // An enum with a fixed underlying type can hold any int32_t, for instance one cast from a
    // number, so the value is checked before any state changes.
    switch (type) {
        case BackGroundColorType::NONE:
        case BackGroundColorType::SOLID:
        case BackGroundColorType::GRADIENT:
            break;
        default:
            log("Layout::setBackGroundColorType: %d is not a colour type; the type stays %d",
                static_cast<int>(type), static_cast<int>(_colorType));
            return;
    }
    if (type == _colorType) {
        return;
    }
    // At most one layer exists: whichever the old type made goes.
    removeColorLayers();
    // Recorded before the layer is made and kept when creation fails. A type other than NONE
    // therefore does not prove that a layer exists, which is why the setters test the pointers.
    _colorType = type;
    switch (_colorType) {
        case BackGroundColorType::SOLID:
            _colorRender = LayerColor::create();
            if (_colorRender == nullptr) {
                log("Layout::setBackGroundColorType: the colour layer could not be made");
                return;
            }
            // Size, opacity and colour may all have been set while no solid layer existed, so the
            // new layer takes them from the members. Later size changes reach it through
            // fitBackGround.
            _colorRender->setContentSize(_contentSize);
            _colorRender->setOpacity(_cOpacity);
            _colorRender->setColor(_cColor);
            addProtectedChild(_colorRender, kColorLayerZ, kRendererTag);
            break;
        case BackGroundColorType::GRADIENT:
            _gradientRender = LayerGradient::create();
            if (_gradientRender == nullptr) {
                log("Layout::setBackGroundColorType: the gradient layer could not be made");
                return;
            }
            _gradientRender->setContentSize(_contentSize);
            _gradientRender->setOpacity(_cOpacity);
            _gradientRender->setStartColor(_gStartColor);
            _gradientRender->setEndColor(_gEndColor);
            _gradientRender->setVector(_alongVector);
            addProtectedChild(_gradientRender, kColorLayerZ, kRendererTag);
            break;
        case BackGroundColorType::NONE:
            break;
    }
}

// Safe to call with no layer present. Each member is cleared before its layer is removed, so code
// running during the removal cannot reach the departing layer through it.
void Layout::removeColorLayers() {
    if (_colorRender != nullptr) {
        LayerColor* layer = _colorRender;
        _colorRender = nullptr;
        removeProtectedChild(layer, true);
    }
    if (_gradientRender != nullptr) {
        LayerGradient* layer = _gradientRender;
        _gradientRender = nullptr;
        removeProtectedChild(layer, true);
    }
}

// Concerns the solid colour alone: the gradient's two colours keep their values, and a gradient
// layer on show does not change.
void Layout::setBackGroundColor(const Color3B& color) {
    _cColor = color;
    if (_colorRender != nullptr) {
        _colorRender->setColor(color);
    }
}

void Layout::setBackGroundColor(const Color3B& startColor, const Color3B& endColor) {
    _gStartColor = startColor;
    if (_gradientRender != nullptr) {
        _gradientRender->setStartColor(startColor);
    }
    _gEndColor = endColor;
    if (_gradientRender != nullptr) {
        _gradientRender->setEndColor(endColor);
    }
}

// One opacity serves both layer kinds, so a value of 128 set on a solid background carries over
// when the type changes to GRADIENT.
void Layout::setBackGroundColorOpacity(uint8_t opacity) {
    _cOpacity = opacity;
    switch (_colorType) {
        case BackGroundColorType::SOLID:
            if (_colorRender != nullptr) {
                _colorRender->setOpacity(opacity);
            }
            break;
        case BackGroundColorType::GRADIENT:
            if (_gradientRender != nullptr) {
                _gradientRender->setOpacity(opacity);
            }
            break;
        case BackGroundColorType::NONE:
            break;
    }
}

void Layout::setBackGroundColorVector(const Vec2& vector) {
    _alongVector = vector;
    if (_gradientRender != nullptr) {
        _gradientRender->setVector(vector);
    }
}

// --- image

void Layout::createBackGroundImage() {
    // On failure the member stays null, and that is how callers learn of it, since nothing is
    // returned.
    _backGroundImage = Scale9Sprite::create();
    if (_backGroundImage == nullptr) {
        log("Layout: the background image sprite could not be made");
        return;
    }
    // Only a starting mode: both callers in this file set the rendering type again from the
    // nine-slice flag.
    _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
    addProtectedChild(_backGroundImage, kBackGroundImageZ, kRendererTag);
    _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

void Layout::setBackGroundImage(const std::string& fileName, TextureSource texType) {
    // An empty name leaves the current image in place; taking it away is the job of
    // removeBackGroundImage.
    if (fileName.empty()) {
        return;
    }
    if (_backGroundImage == nullptr) {
        createBackGroundImage();
        if (_backGroundImage == nullptr) {
            return;
        }
        _backGroundImage->setRenderingType(_backGroundScale9Enabled ? Scale9Sprite::RenderingType::SLICE
                                                                    : Scale9Sprite::RenderingType::SIMPLE);
    }
    // Name and type are stored whatever the load returns, so getRenderFile reports the last
    // request, even one that loaded nothing.
    _backGroundImageFileName = fileName;
    _bgImageTexType = texType;
    loadBackGroundImage(fileName, texType);
    // Must be read after the load and before fitBackGround, which overwrites the sprite's size.
    // With a 64x32 image sliced over a 300x200 layout, 64x32 is kept here and the sprite is then
    // stretched to 300x200; read later, the image's own size would be lost.
    _backGroundImageTextureSize = _backGroundImage->getContentSize();
    fitBackGround();
    // Colour and opacity set while there was no sprite were only stored, so they are applied here.
    _backGroundImage->setColor(_backGroundImageColor);
    _backGroundImage->setOpacity(_backGroundImageOpacity);
}

bool Layout::loadBackGroundImage(const std::string& fileName, TextureSource texType) {
    // The sprite's own re-initialisers reset the insets to thirds of the
    // image: a sliced background keeps the insets it was given.
    switch (texType) {
        case TextureSource::FILE:
            return _backGroundScale9Enabled
                       ? _backGroundImage->initWithFile(_backGroundImageCapInsets, fileName)
                       : _backGroundImage->initWithFile(fileName);
        case TextureSource::SPRITE_FRAME:
            // The argument order differs from the file variant: here the name comes first and the
            // insets second.
            return _backGroundScale9Enabled
                       ? _backGroundImage->initWithSpriteFrameName(fileName, _backGroundImageCapInsets)
                       : _backGroundImage->initWithSpriteFrameName(fileName);
    }
    // Both known types return above, so only other values get here.
    log("Layout::setBackGroundImage: resource type %d is not a file or a sprite frame; '%s' is not loaded",
        static_cast<int>(texType), printableName(fileName).c_str());
    return false;
}

void Layout::fitBackGround() {
    // Any of the three parts may be missing, so each is tested on its own. A 300x200 layout puts
    // the image at (150, 100).
    if (_backGroundImage != nullptr) {
        _backGroundImage->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
        _backGroundImage->setPreferredSize(_backGroundScale9Enabled ? _contentSize
                                                                    : _backGroundImageTextureSize);
    }
    if (_colorRender != nullptr) {
        _colorRender->setContentSize(_contentSize);
    }
    if (_gradientRender != nullptr) {
        _gradientRender->setContentSize(_contentSize);
    }
}

void Layout::setBackGroundImageScale9Enabled(bool enabled) {
    if (enabled == _backGroundScale9Enabled) {
        return;
    }
    // Set before the sprite is made, because the load and fit steps inside setBackGroundImage read
    // this flag.
    _backGroundScale9Enabled = enabled;
    if (_backGroundImage == nullptr) {
        createBackGroundImage();
        if (_backGroundImage == nullptr) {
            return;
        }
        // Loads nothing without a name: an empty image stays, ready for a
        // later setBackGroundImage.
        setBackGroundImage(_backGroundImageFileName, _bgImageTexType);
    }
    // A sprite that already exists is not reloaded; only its mode and size change. Turning slicing
    // off brings a 64x32 image back from the layout's size to the 64x32 recorded at load.
    if (enabled) {
        _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SLICE);
        _backGroundImage->setPreferredSize(_contentSize);
    } else {
        _backGroundImage->setRenderingType(Scale9Sprite::RenderingType::SIMPLE);
        _backGroundImage->setPreferredSize(_backGroundImageTextureSize);
    }
    // While the image is plain, the setter only stores insets, so switching slicing on has to hand
    // them to the sprite. The argument is the member itself; assigning it to itself changes
    // nothing.
    setBackGroundImageCapInsets(_backGroundImageCapInsets);
}

void Layout::setBackGroundImageCapInsets(const Rect& capInsets) {
    // Catches NaN and infinite values only; whether the insets fit inside the image is not checked
    // here.
    if (!scale9_insets::isFiniteRect(capInsets)) {
        log("Layout::setBackGroundImageCapInsets: cap insets (%g, %g, %g, %g) are not finite; the previous "
            "ones "
            "stay",
            static_cast<double>(capInsets.origin.x), static_cast<double>(capInsets.origin.y),
            static_cast<double>(capInsets.size.width), static_cast<double>(capInsets.size.height));
        return;
    }
    _backGroundImageCapInsets = capInsets;
    if (_backGroundImage != nullptr && _backGroundScale9Enabled) {
        _backGroundImage->setCapInsets(capInsets);
    }
}

// Forgets the name and the loaded size, but keeps the insets, colour, opacity and nine-slice flag,
// which the next image takes over.
void Layout::removeBackGroundImage() {
    if (_backGroundImage == nullptr) {
        return;
    }
    Scale9Sprite* image = _backGroundImage;
    _backGroundImage = nullptr;
    removeProtectedChild(image, true);
    _backGroundImageFileName.clear();
    _backGroundImageTextureSize = Size::ZERO;
}

void Layout::setBackGroundImageColor(const Color3B& color) {
    _backGroundImageColor = color;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setColor(color);
    }
}

void Layout::setBackGroundImageOpacity(uint8_t opacity) {
    _backGroundImageOpacity = opacity;
    if (_backGroundImage != nullptr) {
        _backGroundImage->setOpacity(opacity);
    }
}

// Before an image is set, and after removal, the name is empty while the type still holds its last
// value, so the name tells whether there is an image to load.
ResourceInfo Layout::getRenderFile() const {
    ResourceInfo file;
    file.type = static_cast<int32_t>(_bgImageTexType);
    file.file = _backGroundImageFileName;
    return file;
}

}  // namespace ui
}  // namespace lark
