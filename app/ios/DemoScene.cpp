/*
 * Builds a scene of five solid squares, four fixed and one moving, and draws them through the
 * engine's renderer. DemoScene::init creates and places the squares, hooks up touch and asks for
 * per-frame updates; from then on update moves the mover and a touch recolours the button. Each
 * square fills its own vertex array once and hands the renderer a command that points at it, so a
 * colour change only has to rewrite the vertices.
 */
#include "DemoScene.h"

#include <new>

#include "lark/core/Director.h"
#include "lark/core/EventDispatcher.h"
#include "lark/core/EventListenerTouch.h"
#include "lark/core/Touch.h"
#include "lark/core/math/BlendFunc.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"

namespace pelu {

namespace {

// Layout: four static squares near the corners (centres in design points)
// and one square moving left and right across the middle.
constexpr float kLeftX = 200.0f;
constexpr float kRightX = 760.0f;
constexpr float kTopY = 480.0f;
constexpr float kBottomY = 160.0f;
constexpr float kMoverY = 320.0f;
// These limits are for the mover's centre. Its side is 60, so its edges reach from 330 to 630,
// clear of the corner squares, which cover 140 to 260 and 700 to 820. One crossing takes 240 / 160
// = 1.5 seconds.
constexpr float kMoverMinX = 360.0f;
constexpr float kMoverMaxX = 600.0f;
constexpr float kMoverSpeed = 160.0f;  // points per second

const lark::Color4B kRed(230, 40, 40, 255);
const lark::Color4B kGreen(40, 200, 60, 255);
const lark::Color4B kBlue(40, 80, 230, 255);
const lark::Color4B kYellow(240, 220, 40, 255);
const lark::Color4B kOrange(250, 140, 20, 255);
const lark::Color4B kMagenta(220, 40, 220, 255);

}  // namespace

// ---------------------------------------------------------------------------
// ColorQuad

ColorQuad* ColorQuad::create(float side, const lark::Color4B& color) {
    // The nothrow form gives null instead of throwing, and deleting null does nothing, so one
    // failure path serves both a failed allocation and a failed init. The caller gets an
    // autoreleased square and has to give it a parent or retain it to keep it.
    auto* quad = new (std::nothrow) ColorQuad();
    if (quad != nullptr && quad->initWithSide(side, color)) {
        quad->autorelease();
        return quad;
    }
    delete quad;
    return nullptr;
}

bool ColorQuad::initWithSide(float side, const lark::Color4B& color) {
    if (!Node::init()) {
        return false;
    }
    setContentSize(lark::Size(side, side));
    // The vertices run from 0 to side, so it is this anchor that makes setPosition place the
    // centre: a side of 120 at x = 200 covers 140 to 260.
    setAnchorPoint(lark::Vec2(0.5f, 0.5f));
    // Local corners: bottom-left, top-left, bottom-right, top-right.
    _verts[0].vertices = lark::Vec3(0.0f, 0.0f, 0.0f);
    _verts[1].vertices = lark::Vec3(0.0f, side, 0.0f);
    _verts[2].vertices = lark::Vec3(side, 0.0f, 0.0f);
    _verts[3].vertices = lark::Vec3(side, side, 0.0f);
    setQuadColor(color);
    return true;
}

void ColorQuad::setQuadColor(const lark::Color4B& color) {
    _quadColor = color;
    for (auto& vert : _verts) {
        vert.colors = color;
    }
}

void ColorQuad::draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) {
    // The renderer moves the vertices to world space itself, so the program
    // must not apply the model-view again.
    lark::GLProgramState* state = lark::GLProgramState::getOrCreateWithGLProgramName(
        lark::GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP);
    if (state == nullptr) {
        return;
    }
    lark::TrianglesCommand::Triangles triangles;
    triangles.verts = _verts;
    triangles.indices = _indices;
    // Four corners serve two triangles: the indices 0, 1, 2 and 2, 1, 3 share the diagonal from
    // top-left to bottom-right.
    triangles.vertCount = 4;
    triangles.indexCount = 6;
    // The command, the vertices and the indices are members, not locals, so they still exist if
    // the renderer reads them after draw has returned.
    _command.init(getGlobalZOrder(), static_cast<GLuint>(0), state, lark::BlendFunc::DISABLE, triangles,
                  transform, flags);
    renderer->addCommand(&_command);
}

// ---------------------------------------------------------------------------
// DemoScene

DemoScene* DemoScene::create() {
    auto* scene = new (std::nothrow) DemoScene();
    if (scene != nullptr && scene->init()) {
        scene->autorelease();
        return scene;
    }
    delete scene;
    return nullptr;
}

bool DemoScene::init() {
    if (!Scene::init()) {
        return false;
    }
    struct Placement {
        float x;
        float y;
        lark::Color4B color;
    };
    const Placement placements[] = {
        {kLeftX, kTopY, kRed},
        {kRightX, kTopY, kGreen},
        {kLeftX, kBottomY, kBlue},
        {kRightX, kBottomY, kYellow},
    };
    for (const auto& placement : placements) {
        ColorQuad* quad = ColorQuad::create(kQuadSide, placement.color);
        if (quad == nullptr) {
            return false;
        }
        quad->setPosition(placement.x, placement.y);
        addChild(quad);
        // Exact float comparison works here because the table was filled from the same constants;
        // the match is the blue square at (200, 160).
        if (_button == nullptr && placement.x == kLeftX && placement.y == kBottomY) {
            _button = quad;
        }
    }

    _mover = ColorQuad::create(kQuadSide * 0.5f, kOrange);
    if (_mover == nullptr) {
        return false;
    }
    _mover->setPosition(kMoverMinX, kMoverY);
    addChild(_mover);

    // Touching the bottom-left square toggles its colour.
    auto* listener = lark::EventListenerTouchOneByOne::create();
    // A touch outside the square returns false before anything changes. A hit flips the flag first
    // and takes the colour from it, so the first hit gives magenta and the second blue again.
    listener->onTouchBegan = [this](lark::Touch* touch, lark::Event*) {
        if (_button == nullptr || !_button->getBoundingBox().containsPoint(touch->getLocation())) {
            return false;
        }
        _buttonToggled = !_buttonToggled;
        _button->setQuadColor(_buttonToggled ? kMagenta : kBlue);
        return true;
    };
    lark::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener,
                                                                                                this);

    scheduleUpdate();
    return true;
}

void DemoScene::update(float dt) {
    if (_mover == nullptr) {
        return;
    }
    // A frame of 1/60 s moves the square about 2.67 points. An overshoot is cut off at the limit,
    // not reflected: from 360 with dt = 2 the sum is 680, so the square stops at 600 and turns
    // back from there.
    float x = _mover->getPositionX() + _direction * kMoverSpeed * dt;
    if (x >= kMoverMaxX) {
        x = kMoverMaxX;
        _direction = -1.0f;
    } else if (x <= kMoverMinX) {
        x = kMoverMinX;
        _direction = 1.0f;
    }
    _mover->setPositionX(x);
}

}  // namespace pelu
