// lark::ui::Scale9Sprite: the cap insets and how they reach the sprite's
// centre rect, the rendering type, the preferred size, the state and its
// program, and dropping the image.
#include "lark/ui/Scale9Sprite.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/ui/Scale9Insets.h"

namespace lark {
namespace ui {

// Starts sliced, in the normal state, with zero margins. Only fields are set; no centre rect or
// program is applied here.
Scale9Sprite::Scale9Sprite()
    : _ninePatch(false),
      _insetLeft(0.0f),
      _insetRight(0.0f),
      _insetTop(0.0f),
      _insetBottom(0.0f),
      _state(State::NORMAL),
      _renderingType(RenderingType::SLICE) {}

Scale9Sprite::~Scale9Sprite() = default;

// --- cap insets

void Scale9Sprite::setCapInsets(const Rect& capInsets) {
    // Refusing before anything is stored means the four margins are replaced together or not at
    // all.
    if (!scale9_insets::isFiniteRect(capInsets)) {
        log("Scale9Sprite::setCapInsets: cap insets (%g, %g, %g, %g) are not finite; the previous ones stay",
            static_cast<double>(capInsets.origin.x), static_cast<double>(capInsets.origin.y),
            static_cast<double>(capInsets.size.width), static_cast<double>(capInsets.size.height));
        return;
    }
    const Size& untrimmed = getUntrimmedSize();
    const Rect insets = scale9_insets::normalise(capInsets, untrimmed);
    // Margins are stored rather than the rect: in a 100-wide image, x 20 with width 50 is kept as
    // left 20 and right 30. They come from the normalised rect, so the getters report corrected
    // values.
    const scale9_insets::Margins margins = scale9_insets::marginsOf(insets, untrimmed);
    _insetLeft = margins.left;
    _insetTop = margins.top;
    _insetRight = margins.right;
    _insetBottom = margins.bottom;
    // Simple drawing keeps the insets for when slicing comes back.
    if (_renderingType != RenderingType::SLICE || getRenderMode() == RenderMode::POLYGON) {
        return;
    }
    setCenterRect(scale9_insets::trimmedCentre(insets, untrimmed, getTextureRect().size,
                                               getUnflippedOffsetFromCenter()));
}

// Rebuilds the rect against the present untrimmed size. Left 20 and right 30 give a centre 50 wide
// in a 100-wide image and 70 wide in a 120-wide one, so the borders keep their widths.
Rect Scale9Sprite::storedInsetsRect() const {
    scale9_insets::Margins margins;
    margins.left = _insetLeft;
    margins.top = _insetTop;
    margins.right = _insetRight;
    margins.bottom = _insetBottom;
    return scale9_insets::rectOf(margins, getUntrimmedSize());
}

// Goes through setCapInsets, so the stored margins are normalised again and may be corrected. In
// simple mode nothing happens; setRenderingType calls this when slicing returns.
void Scale9Sprite::reapplyInsets() {
    if (_renderingType == RenderingType::SLICE) {
        setCapInsets(storedInsetsRect());
    }
}

// The field must be one of this object's margins, and it is written before reapplyInsets, which
// rebuilds the rect from all four. The setter's name serves only the log line.
bool Scale9Sprite::acceptInset(const char* setter, float value, float* field) {
    if (!std::isfinite(value) || value < 0.0f) {
        log("Scale9Sprite::%s: %g is not an inset; %g stays", setter, static_cast<double>(value),
            static_cast<double>(*field));
        return false;
    }
    *field = value;
    reapplyInsets();
    return true;
}

void Scale9Sprite::setInsetLeft(float value) {
    acceptInset("setInsetLeft", value, &_insetLeft);
}

void Scale9Sprite::setInsetTop(float value) {
    acceptInset("setInsetTop", value, &_insetTop);
}

void Scale9Sprite::setInsetRight(float value) {
    acceptInset("setInsetRight", value, &_insetRight);
}

void Scale9Sprite::setInsetBottom(float value) {
    acceptInset("setInsetBottom", value, &_insetBottom);
}

// --- size and rendering type

void Scale9Sprite::setPreferredSize(const Size& size) {
    // The finite test is needed beside the sign test because NaN is not less than zero. A zero
    // size is accepted.
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || size.width < 0.0f ||
        size.height < 0.0f) {
        log("Scale9Sprite::setPreferredSize: %g x %g is not a size; the sprite stays %g x %g",
            static_cast<double>(size.width), static_cast<double>(size.height),
            static_cast<double>(getContentSize().width), static_cast<double>(getContentSize().height));
        return;
    }
    setContentSize(size);
}

void Scale9Sprite::setRenderingType(RenderingType type) {
    // An enum with a fixed underlying type can hold any integer through a cast, so the value is
    // checked.
    if (type != RenderingType::SIMPLE && type != RenderingType::SLICE) {
        log("Scale9Sprite::setRenderingType: %d is not a rendering type", static_cast<int>(type));
        return;
    }
    if (getRenderMode() == RenderMode::POLYGON || type == _renderingType) {
        return;
    }
    // Set first, because reapplyInsets does nothing unless the type is already sliced.
    _renderingType = type;
    if (type == RenderingType::SLICE) {
        reapplyInsets();
    } else {
        // In normalised coordinates this makes the whole image the centre. The stored margins are
        // not touched, which lets slicing restore them.
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    }
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (getRenderMode() == RenderMode::POLYGON) {
        return;
    }
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    // Called even if the type did not change, since setRenderingType returns early in that case
    // and does not touch stretching.
    setStrechEnabled(enabled);
}

// --- state

void Scale9Sprite::setState(State state) {
    if (state != State::NORMAL && state != State::GRAY) {
        log("Scale9Sprite::setState: %d is not a state", static_cast<int>(state));
        return;
    }
    if (state == _state) {
        return;
    }
    // Stored before the program is chosen, because applyStateProgram reads it.
    _state = state;
    applyStateProgram();
}

void Scale9Sprite::applyStateProgram() {
    const char* program = _state == State::GRAY ? GLProgram::SHADER_UI_GRAY_SCALE
                                                : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    // If no program state is returned, the sprite keeps the one it has.
    if (GLProgramState* programState = GLProgramState::getOrCreateWithGLProgramName(program, getTexture())) {
        setGLProgramState(programState);
    }
}

void Scale9Sprite::setTexture(Texture2D* texture) {
    // Comes first: the gray program would otherwise be overwritten, and applyStateProgram passes
    // getTexture(), which must already be the new texture.
    Sprite::setTexture(texture);
    // The sprite gives every new texture the normal program: a gray sprite
    // that loads another image must stay gray.
    if (_state == State::GRAY) {
        applyStateProgram();
    }
}

// --- dropping the image

void Scale9Sprite::resetRender() {
    // An empty frame rather than only a null texture: the sprite would keep
    // its old frame, and a copy made from it would show the image again.
    SpriteFrame* empty = SpriteFrame::createWithTexture(nullptr, Rect::ZERO);
    if (empty == nullptr) {
        log("Scale9Sprite::resetRender: no frame to reset to; the image stays");
        return;
    }
    Sprite::setSpriteFrame(empty);
    // Cleared only once the frame is replaced; on the early return above the image stays, and so
    // does its flag.
    _ninePatch = false;
}

}  // namespace ui
}  // namespace lark
