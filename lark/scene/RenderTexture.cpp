// RenderTexture: creation, the begin/end pairs and visiting.
#include "lark/scene/RenderTexture.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "lark/base/Configuration.h"
#include "lark/base/Log.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Utils.h"
#include "lark/base/math/BlendFunc.h"
#include "lark/platform/TextureMemory.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"

namespace lark {

namespace {

using Stack = Director::MatrixStackType;

// Gives the configured limit, or asks GL when that is 0 or below, which needs a current context.
// If the query writes nothing the result is 0, and acceptSize then refuses any size.
int maxTextureSize() {
    int size = Configuration::getInstance()->getMaxTextureSize();
    if (size <= 0) {
        // The settings have not asked the driver yet.
        GLint driverSize = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &driverSize);
        size = driverSize;
    }
    return size;
}

}  // namespace

RenderTexture* RenderTexture::create(int w, int h) {
    return create(w, h, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format) {
    return create(w, h, format, 0);
}

RenderTexture* RenderTexture::create(int w, int h, Texture2D::PixelFormat format, GLuint depthStencilFormat) {
    auto* renderTexture = new (std::nothrow) RenderTexture();
    if (renderTexture == nullptr) {
        return nullptr;
    }
    if (!renderTexture->initWithWidthAndHeight(w, h, format, depthStencilFormat)) {
        // Plain delete fits here, since the object has not been handed to the autorelease pool
        // yet. The destructor copes with a half-finished init because it tests each field before
        // letting it go.
        delete renderTexture;
        return nullptr;
    }
    renderTexture->autorelease();
    return renderTexture;
}

// The closures capture this, and the renderer is given the addresses of these member commands. The
// node therefore has to stay alive until the commands queued in a frame have run.
RenderTexture::RenderTexture() {
    // Bound once: beginning, clearing and ending only queue them again.
    _beginCommand.func = [this] { onBegin(); };
    _beginWithClearCommand.func = [this] { onClear(); };
    _clearCommand.func = [this] { onClear(); };
    _clearDepthCommand.func = [this] { onClearDepth(); };
    _endCommand.func = [this] { onEnd(); };
}

// Gives up this node's own references. The child list's hold on the sprite ends later, in Node's
// destructor, so the texture can outlive this body for as long as the sprite or another owner
// keeps it.
RenderTexture::~RenderTexture() {
    if (_sprite != nullptr) {
        _sprite->release();
    }
    if (_textureCopy != nullptr) {
        _textureCopy->release();
    }
    if (_texture != nullptr) {
        _texture->release();
    }
    if (_FBO != 0) {
        glDeleteFramebuffers(1, &_FBO);
    }
    if (_depthRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
    }
}

bool RenderTexture::holdsItsPixelsAlone() const {
    if (_texture == nullptr || _sprite == nullptr) {
        return false;
    }
    // The sprite: this node's field and its child list; the texture: this
    // node's field and the sprite's; besides both, only the frame's drain.
    const PoolManager* pools = PoolManager::getInstance();
    // Pending releases are added to the expected count because they will go without anyone's
    // doing. With one pending, a count of 3 passes; a caller's extra retain makes it 4 and the
    // pixels are kept. A sprite swapped in through setSprite but not added as a child fails the
    // parent test.
    const bool spriteOwnsOnlyIt =
        _sprite->getParent() == this && _sprite->getReferenceCount() == 2 + pools->pendingReleasesOf(_sprite);
    return spriteOwnsOnlyIt && _sprite->getTexture() == _texture &&
           _texture->getReferenceCount() == 2 + pools->pendingReleasesOf(_texture);
}

void RenderTexture::onParkedUnowned() {
    Node::onParkedUnowned();
    // A save queued and not yet written keeps the pixels for it.
    const bool savePending = std::any_of(_pendingSaves.begin(), _pendingSaves.end(),
                                         [](const PendingSave& save) { return !save.done; });
    // An open pair still has commands to queue for these pixels, and another holder of the sprite
    // or texture may still show them. In those cases everything stays until the destructor.
    if (_pixelsGivenBack || savePending || _drawing || !holdsItsPixelsAlone()) {
        return;
    }
    // A texture or renderbuffer still attached to a frame buffer keeps its
    // storage: detach both, then delete them.
    GLint oldFBO = 0;
    // The caller's frame buffer binding is put back after the detaching, so this can run between
    // other GL work without redirecting it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    if (_depthRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &_depthRenderBuffer);
        // Zeroed so that the destructor does not delete the same name a second time.
        _depthRenderBuffer = 0;
    }
    _texture->releaseGLTexture();
    // A count of 1 means this node's field is the sole holder of the copy. The copy is null where
    // init had no need to make one.
    if (_textureCopy != nullptr && _textureCopy->getReferenceCount() == 1) {
        _textureCopy->releaseGLTexture();
    }
    // Swapping with an empty temporary frees the memory; clear() would keep the capacity
    // allocated.
    std::vector<unsigned char>().swap(_readBuffer);
    _pixelsGivenBack = true;
}

// True means the operation is refused, the opposite sense of openPair's result.
bool RenderTexture::pixelsGivenBack(const char* operation) const {
    if (_pixelsGivenBack) {
        log("RenderTexture::%s: its pixels were given back when it was let go; refused", operation);
    }
    return _pixelsGivenBack;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format) {
    return initWithWidthAndHeight(w, h, format, 0);
}

// Turns points into pixels and then into texture dimensions. At scale 2, 100 x 50 points give 200
// x 100 pixels, and without NPOT support a 256 x 128 texture. The outputs can already be written
// when the last check fails, so they count only when this returns true.
bool RenderTexture::acceptSize(int w, int h, int* pixelsWide, int* pixelsHigh, int* textureWide,
                               int* textureHigh) {
    if (w <= 0 || h <= 0) {
        log("RenderTexture::initWithWidthAndHeight: invalid size %d x %d", w, h);
        return false;
    }
    const double scale = Director::getInstance()->getContentScaleFactor();
    // Computed in double, so that a huge size is compared with the limit before the cast to int,
    // where it would overflow.
    const double wide = static_cast<double>(w) * scale;
    const double high = static_cast<double>(h) * scale;
    const int limit = maxTextureSize();
    // Written as a negated range test so that a NaN from the scale factor is refused too, since
    // comparisons with NaN are false. A scale of 0 fails the lower bound.
    if (!(wide >= 1.0 && high >= 1.0 && wide <= limit && high <= limit)) {
        log("RenderTexture::initWithWidthAndHeight: %d x %d points (%.0f x %.0f pixels) is outside 1 to the "
            "maximum texture size %d",
            w, h, wide, high, limit);
        return false;
    }
    *pixelsWide = static_cast<int>(wide);
    *pixelsHigh = static_cast<int>(high);
    *textureWide = *pixelsWide;
    *textureHigh = *pixelsHigh;
    if (!Configuration::getInstance()->supportsNPOT()) {
        *textureWide = nextPowerOfTwo(*pixelsWide);
        *textureHigh = nextPowerOfTwo(*pixelsHigh);
        // Rounding up can pass a limit that the pixel size met: with a limit of 3000, 2500 pixels
        // pass the first check but become 4096 here.
        if (*textureWide > limit || *textureHigh > limit) {
            log("RenderTexture::initWithWidthAndHeight: the %d x %d texture is larger than the maximum "
                "texture size %d",
                *textureWide, *textureHigh, limit);
            return false;
        }
    }
    return true;
}

bool RenderTexture::initWithWidthAndHeight(int w, int h, Texture2D::PixelFormat format,
                                           GLuint depthStencilFormat) {
    int pixelsWide = 0;
    int pixelsHigh = 0;
    int textureWide = 0;
    int textureHigh = 0;
    if (!acceptSize(w, h, &pixelsWide, &pixelsHigh, &textureWide, &textureHigh)) {
        return false;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    _fullRect = _rtTextureRect = Rect(0.0f, 0.0f, static_cast<float>(w), static_cast<float>(h));
    _fullviewPort = Rect(0.0f, 0.0f, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    _contentSizeInPixels = Size(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    // Derived from the truncated pixels, not from w and h: 15 points at scale 1.5 make 22 pixels,
    // which is about 14.67 points.
    _contentSizeInPoints = Size(pixelsWide / scale, pixelsHigh / scale);

    GLint oldFBO = 0;
    GLint oldRBO = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &oldFBO);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &oldRBO);
    _oldFBO = oldFBO;
    _pixelFormat = format;
    // The steps are chained through one flag instead of returning early, so that success and
    // failure both reach the lines that restore the caller's bindings. Whatever was made before a
    // failure stays in the fields for the destructor.
    bool made = makeTexture(&_texture, format, textureWide, textureHigh);
    if (made && Configuration::getInstance()->checkForGLExtension("GL_QCOM")) {
        made = makeTexture(&_textureCopy, format, textureWide, textureHigh);
    }
    made = made && makeFrameBuffer(depthStencilFormat, textureWide, textureHigh);
    if (made) {
        _texture->setAliasTexParameters();
        makeSprite();
    }
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(oldRBO));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(oldFBO));
    if (!made) {
        return false;
    }
    _autoDraw = false;
    // Gives the sprite its second owner, the child list, beside the _sprite field.
    // holdsItsPixelsAlone counts on exactly these two.
    addChild(_sprite);
    return true;
}

bool RenderTexture::makeTexture(Texture2D** texture, Texture2D::PixelFormat format, int textureWide,
                                int textureHigh) {
    // Zeroed so the texture starts transparent; calloc leaves untouched
    // pages to the kernel, which matters for large textures.
    const size_t bytes = static_cast<size_t>(textureWide) * static_cast<size_t>(textureHigh) * 4u;
    if (!TextureMemory::admits(bytes, "a render texture of " + std::to_string(textureWide) + " x " +
                                          std::to_string(textureHigh) + " pixels")) {
        return false;
    }
    void* zeroes = std::calloc(bytes, 1);
    if (zeroes == nullptr) {
        log("RenderTexture: cannot allocate %zu bytes for a %d x %d texture", bytes, textureWide,
            textureHigh);
        return false;
    }
    auto* made = new (std::nothrow) Texture2D();
    const bool ok = made != nullptr && made->initWithData(zeroes, static_cast<ssize_t>(bytes), format,
                                                          textureWide, textureHigh, _contentSizeInPixels);
    // Freed before the outcome is looked at, so neither path leaks the buffer.
    std::free(zeroes);
    if (!ok) {
        log("RenderTexture: cannot make a %d x %d texture", textureWide, textureHigh);
        if (made != nullptr) {
            made->release();
        }
        return false;
    }
    *texture = made;
    return true;
}

// Leaves its frame buffer, and the renderbuffer if it made one, bound on return;
// initWithWidthAndHeight saves the earlier bindings and restores them.
bool RenderTexture::makeFrameBuffer(GLuint depthStencilFormat, int textureWide, int textureHigh) {
    glGenFramebuffers(1, &_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, _depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, textureWide, textureHigh);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, _depthRenderBuffer);
        // The combined format serves both attachment points with one renderbuffer. With another
        // format the stencil attachment stays empty.
        if (depthStencilFormat == kDepth24Stencil8) {
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                      _depthRenderBuffer);
        }
    }
    // Checked after the attachments are in place, because completeness depends on all of them
    // together.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        // The format cannot be drawn into (or the depth format is unknown):
        // drawing would go nowhere.
        log("RenderTexture: the frame buffer is incomplete (0x%04X)", status);
        return false;
    }
    return true;
}

void RenderTexture::makeSprite() {
    // The rectangle covers the drawn part, not the whole texture, so power-of-two padding stays
    // out of sight: 200 x 100 pixels of a 256 x 128 texture.
    Sprite* sprite = Sprite::createWithTexture(_texture, Rect(Vec2::ZERO, _contentSizeInPoints));
    setSprite(sprite);
    // GL draws rows bottom-up.
    _sprite->setFlippedY(true);
    _sprite->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    // Goes with the premultiplied blending above: when the sprite fades, its colour has to shrink
    // along with its alpha, or it would look too bright.
    _sprite->setOpacityModifyRGB(true);
}

void RenderTexture::setSprite(Sprite* sprite) {
    if (sprite != nullptr) {
        // Retained before the old one is released, so that setting the same sprite again cannot
        // destroy it in between.
        sprite->retain();
    }
    if (_sprite != nullptr) {
        _sprite->release();
    }
    _sprite = sprite;
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport) {
    // Moves the origin alone; the rectangle keeps the size in points that init gave it.
    _rtTextureRect.origin = rtBegin;
    _fullRect = fullRect;
    _fullviewPort = fullViewport;
}

// Scales the projection by the window-to-texture ratio. For an 800 x 600 window and a 200 x 100
// texture the ratios are 4 and 6, so the bounds are ±1/4 and ±1/6 and the matrix scales x by 4 and
// y by 6. It changes the top of the projection stack, so openPair pushes first.
void RenderTexture::fitProjection() {
    Director* director = Director::getInstance();
    director->setProjection(director->getProjection());
    const Size window = director->getWinSizeInPixels();
    const float widthRatio = window.width / _contentSizeInPixels.width;
    const float heightRatio = window.height / _contentSizeInPixels.height;
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1.0f, 1.0f, &orthographic);
    director->multiplyMatrix(Stack::MATRIX_STACK_PROJECTION, orthographic);
}

// The shared opening of begin, beginWithClear, clearDepth and auto-draw. The refusals come before
// the first push, so a false result leaves the matrix stacks and the render queue untouched and
// must not be followed by end's work.
bool RenderTexture::openPair(const char* operation) {
    if (pixelsGivenBack(operation)) {
        return false;
    }
    if (_drawing) {
        log("RenderTexture::%s: a begin is still waiting for its end; refused", operation);
        return false;
    }
    // Takes the group's queue now, also when the node was made before any
    // renderer existed.
    _groupCommand.init(_globalZOrder);
    if (_groupCommand.getRenderQueueID() < 0) {
        log("RenderTexture::%s: no renderer to draw with", operation);
        return false;
    }
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    director->pushMatrix(Stack::MATRIX_STACK_PROJECTION);
    // Copied before fitProjection changes the top of the stack, so this is the projection the
    // caller had.
    _projectionMatrix = director->getMatrix(Stack::MATRIX_STACK_PROJECTION);
    director->pushMatrix(Stack::MATRIX_STACK_MODELVIEW);
    _transformMatrix = director->getMatrix(Stack::MATRIX_STACK_MODELVIEW);
    if (!_keepMatrix) {
        fitProjection();
    }

    // The order matters: the group command goes into the queue that is current now, and pushGroup
    // then sends what follows into the group's own queue. The begin command is therefore the first
    // one inside the group.
    renderer->addCommand(&_groupCommand);
    renderer->pushGroup(_groupCommand.getRenderQueueID());

    _beginCommand.init(_globalZOrder);
    renderer->addCommand(&_beginCommand);
    _drawing = true;
    return true;
}

void RenderTexture::begin() {
    openPair("begin");
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
    // The depth and stencil arguments are fillers, as the flags select colour alone. They still
    // replace the stored clear values.
    beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue) {
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue) {
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   GLbitfield flags) {
    // The stored colour, depth, stencil and flags change only once the pair is open, so a refused
    // call leaves the settings of the earlier one in place.
    if (!openPair("beginWithClear")) {
        return;
    }
    _clearColor = Color4F(r, g, b, a);
    _clearDepth = depthValue;
    _clearStencil = stencilValue;
    _clearFlags = flags;
    _beginWithClearCommand.init(_globalZOrder);
    // Queued after openPair has queued the begin command, so the clear follows the binding of the
    // texture's frame buffer.
    Director::getInstance()->getRenderer()->addCommand(&_beginWithClearCommand);
}

void RenderTexture::end() {
    if (!_drawing) {
        log("RenderTexture::end: no begin to end; refused");
        return;
    }
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    _endCommand.init(_globalZOrder);
    // Must be added before popGroup; afterwards it would land in the outer queue and not close the
    // group. The two matrix pops undo openPair's pushes.
    renderer->addCommand(&_endCommand);
    renderer->popGroup();
    director->popMatrix(Stack::MATRIX_STACK_PROJECTION);
    director->popMatrix(Stack::MATRIX_STACK_MODELVIEW);
    _drawing = false;
}

void RenderTexture::clear(float r, float g, float b, float a) {
    // Its own pair only: ending someone else's open pair would unbalance it.
    if (_drawing) {
        log("RenderTexture::clear: a begin is still waiting for its end; refused");
        return;
    }
    // If this is refused, _drawing is still false and the end() below refuses as well: two log
    // lines, and nothing queued.
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue) {
    if (!openPair("clearDepth")) {
        return;
    }
    _clearDepth = depthValue;
    _clearDepthCommand.init(_globalZOrder);
    Director::getInstance()->getRenderer()->addCommand(&_clearDepthCommand);
    end();
}

void RenderTexture::clearStencil(int stencilValue) {
    GLint saved = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &saved);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    // Puts back the GL clear value, so that later stencil clears elsewhere keep the value they had
    // set.
    glClearStencil(saved);
}

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    const uint32_t flags = beginVisit(parentTransform, parentFlags);
    // The sprite is visited directly instead of through the child list. Other children do not go
    // to the screen from here; they reach the texture through draw when auto-draw is on.
    if (_sprite != nullptr) {
        _sprite->visit(renderer, _modelViewTransform, flags);
    }
    if (isVisitableByVisitingCamera()) {
        draw(renderer, _modelViewTransform, flags);
    }
    endVisit();
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Openness is tested through openPair, so a node visited while its own begin waits for an end
    // logs a line and draws nothing into itself.
    if (!_autoDraw || !openPair("draw")) {
        return;
    }
    _clearCommand.init(_globalZOrder);
    Director::getInstance()->getRenderer()->addCommand(&_clearCommand);
    sortAllChildren();
    for (Node* child : _children) {
        // The sprite shows this very texture; drawing it here would read from the texture while
        // rendering into it, which GL leaves undefined.
        if (child != _sprite) {
            child->visit(renderer, transform, flags);
        }
    }
    end();
}

}  // namespace lark
