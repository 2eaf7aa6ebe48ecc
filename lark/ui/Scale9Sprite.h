// A sprite that resizes without distorting its borders: cap insets cut the
// image into nine parts; the corners keep their size, the edges stretch in
// one direction and the centre in both.
//
// The drawing is the sprite's own nine-slice mode: this class turns cap
// insets given in the untrimmed image into the sprite's centre rect, keeps
// the insets while it draws plain ("simple", the whole image stretched as
// one), reads the insets a nine-patch image (".9.png") stores with its
// texture and cuts that image's marker border out of sight, and draws in a
// normal or a gray state. Widgets use it as the renderer behind their
// nine-slice options and reinitialise it whenever they load another image.
//
// The order of the virtual operations below is fixed after the sprite's:
// the generated script bindings rely on it. Insets setters: Scale9Sprite.cpp;
// initialisers and copies: Scale9SpriteInit.cpp; the arithmetic:
// Scale9Insets. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/Sprite.h"

namespace lark {

class SpriteBatchNode;
class SpriteFrame;
class Texture2D;

namespace ui {

class Scale9Sprite : public Sprite {
public:
    enum class State : int32_t {
        NORMAL = 0,
        // Drawn in the luminance of its colours.
        GRAY = 1,
    };

    enum class RenderingType : int32_t {
        // The whole image stretched as one quad.
        SIMPLE = 0,
        // Nine parts cut by the cap insets.
        SLICE = 1,
    };

    // Each returns an autoreleased sprite, or null when its initialiser
    // fails. Zero cap insets stand for a third of the image on every side.
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* frame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    Scale9Sprite();
    ~Scale9Sprite() override;

    // --- new operations, in their fixed order
    //
    // Each initialiser runs the sprite's initialiser of the same kind; when
    // that succeeds the cap insets apply to the new image (a nine-patch
    // texture's own insets win over the given ones). A failing initialiser
    // returns false and leaves the insets as they were.

    // A zero rect takes the whole file.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* frame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    // A region of the sprite's texture in points (a zero rect: the whole
    // texture); without a sprite an empty image that keeps the insets.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                      const Size& untrimmedSize, const Rect& capInsets);
    // A region of the batch node's texture.
    virtual bool initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                   const Rect& capInsets);
    virtual bool initFromBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // Shows a region (points) of the sprite's texture with these insets;
    // false, changing nothing, without a sprite.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& untrimmedSize, const Rect& capInsets);
    // Another frame with its own insets; a null frame changes nothing.
    virtual void setSpriteFrame(SpriteFrame* frame, const Rect& capInsets);

    // --- sprite operations

    bool init() override;
    bool initWithSpriteFrameName(const std::string& name) override;
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;
    // A new texture resets the sprite's program; the gray state keeps its own.
    void setTexture(Texture2D* texture) override;
    using Sprite::initWithSpriteFrame;
    using Sprite::setSpriteFrame;
    using Sprite::setTexture;

    // --- without a virtual slot

    // A new autoreleased sprite showing this one's region with other insets;
    // null when that fails.
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets);

    // Cap insets in the untrimmed image, y from the top. They are stored
    // always and drawn while the rendering type is sliced. Values beyond the
    // image are corrected (an origin restarts at 0, a size becomes 1); a
    // rect that is not finite is refused with a log line.
    void setCapInsets(const Rect& capInsets);
    // The centre the sprite draws: the insets moved into the trimmed rect.
    Rect getCapInsets() const { return getCenterRect(); }
    // Negative or non-finite insets are refused with a log line.
    void setInsetLeft(float value);
    void setInsetTop(float value);
    void setInsetRight(float value);
    void setInsetBottom(float value);
    float getInsetLeft() const { return _insetLeft; }
    float getInsetTop() const { return _insetTop; }
    float getInsetRight() const { return _insetRight; }
    float getInsetBottom() const { return _insetBottom; }

    // The drawn size; a negative or non-finite one is refused with a log
    // line.
    void setPreferredSize(const Size& size);
    Size getPreferredSize() const { return getContentSize(); }
    Size getOriginalSize() const { return getUntrimmedSize(); }

    // Ignored while the sprite draws a polygon; the insets survive simple
    // drawing and come back with slicing. Unknown types are refused.
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    // Sliced and stretched, or simple and unstretched.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _renderingType == RenderingType::SLICE; }

    // Unknown states are refused.
    void setState(State state);
    State getState() const { return _state; }

    Sprite* getSprite() { return this; }

    // Drops the image: the texture and frame go and nothing is drawn, at
    // whatever preferred size, until the next initialiser. The insets stay.
    void resetRender();

    // Makes `copy` show what this sprite shows: image, insets, rendering
    // type, stretching, state, size, placement, rotation, colour and
    // opacity.
    void copyTo(Scale9Sprite* copy) const;

private:
    // The end of every initialiser: false when the sprite's own one failed,
    // else the insets applied to the new image.
    bool sliceAfter(bool spriteInitialised, const char* initialiser, const Rect& capInsets);
    // The insets of a new image: the texture's nine-patch insets when it
    // has them for the current frame (the marker border then cut away),
    // else the given ones.
    void prepareSlices(Texture2D* texture, const Rect& capInsets);
    // The stored insets applied again, while sliced.
    void reapplyInsets();
    // The stored insets as a cap-inset rect in the untrimmed image.
    Rect storedInsetsRect() const;
    // Stores one inset and reapplies; false, with a log line, when refused.
    bool acceptInset(const char* setter, float value, float* field);
    void applyStateProgram();
    // `source` is a nine-patch whose border is already cut away: a sprite
    // initialised from its region would cut again, so take its region and
    // insets as they are.
    void takeNinePatchRegionOf(const Scale9Sprite& source);

    bool _ninePatch;
    float _insetLeft;
    float _insetRight;
    float _insetTop;
    float _insetBottom;
    State _state;
    RenderingType _renderingType;
};

}  // namespace ui
}  // namespace lark
