// Sprites drawn while the scene is still being visited: whole director
// frames on the headless context give the same pixels as frames drawn only
// at render, also when something queued or changed later in the visit
// makes the renderer draw the pass again.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/RenderCommand.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/CameraBackgroundBrush.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

constexpr int kSide = 4;
// More quads than a few chunks (1024, then each a quarter larger): chunks
// are drawn ahead before the node placed after kLateAfter sprites is
// visited, and the quads after that node fill another one.
constexpr int kSprites = 10000;
constexpr int kLateAfter = 5000;
constexpr int kSpritesPerTexture = 2500;

int differingPixels(const test::PixelRect& a, const test::PixelRect& b) {
    int differing = 0;
    a.forEach([&](int x, int y, Color4B colour) { differing += colour == b.at(x, y) ? 0 : 1; });
    return differing;
}

std::vector<unsigned char> solid(Color4B colour) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < kSide * kSide; ++i) {
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    }
    return pixels;
}

Texture2D* solidTexture(Color4B colour) {
    const std::vector<unsigned char> pixels = solid(colour);
    auto* texture = new Texture2D();
    EXPECT_TRUE(texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                      Texture2D::PixelFormat::RGBA8888, kSide, kSide, Size(kSide, kSide)));
    texture->autorelease();
    return texture;
}

// Visited after most sprites: queues one command that fills the middle of
// the view with magenta when run, and may change a texture on its visit.
class LateNode : public Node {
public:
    struct Behaviour {
        bool queuesCommand = false;
        float globalOrder = 0.0f;
        bool as3D = false;
        Texture2D* changesTexture = nullptr;
    };

    static LateNode* create(const Behaviour& behaviour) {
        auto* node = new LateNode();
        node->init();
        node->_behaviour = behaviour;
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        if (_behaviour.changesTexture != nullptr) {
            const std::vector<unsigned char> yellow = solid(Color4B(255, 255, 0, 255));
            _behaviour.changesTexture->updateWithData(yellow.data(), 0, 0, kSide, kSide);
        }
        if (_behaviour.queuesCommand) {
            _command.init(_behaviour.globalOrder, transform,
                          _behaviour.as3D ? (flags | RenderCommand::kFlagsRenderAs3D) : flags);
            _command.func = [] {
                glEnable(GL_SCISSOR_TEST);
                glScissor(24, 24, 16, 16);
                glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                glDisable(GL_SCISSOR_TEST);
            };
            renderer->addCommand(&_command);
        }
    }

private:
    Behaviour _behaviour;
    CustomCommand _command;
};

class DrawAheadTest : public test::DirectorGLTest {
protected:
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        renderer = Director::getInstance()->getRenderer();
        if (!renderer->isFlushDriven()) {
            GTEST_SKIP() << "the driver does not rasterise at a flush; nothing is drawn ahead";
        }
        textures = {solidTexture(Color4B(255, 0, 0, 255)), solidTexture(Color4B(0, 255, 0, 200)),
                    solidTexture(Color4B(0, 0, 255, 160)), solidTexture(Color4B(255, 255, 255, 120))};
    }

    void TearDown() override {
        if (renderer != nullptr) {
            renderer->setDrawsAhead(true);
        }
        test::DirectorGLTest::TearDown();
    }

    // Overlapping, partly transparent sprites of four textures in turn, so
    // that their order shows; `late` goes after kLateAfter of them.
    Scene* makeScene(Node* late) {
        Scene* scene = Scene::create();
        for (int i = 0; i < kSprites; ++i) {
            if (i == kLateAfter && late != nullptr) {
                scene->addChild(late);
            }
            Sprite* sprite = Sprite::createWithTexture(textures[static_cast<size_t>(i / kSpritesPerTexture)]);
            // Scattered over the whole view by a multiplicative hash.
            const uint32_t hash = static_cast<uint32_t>(i) * 2654435761u;
            sprite->setPosition(
                Vec2(static_cast<float>((hash >> 8) % 62 + 1), static_cast<float>((hash >> 20) % 62 + 1)));
            sprite->setRotation(static_cast<float>(i % 90));
            scene->addChild(sprite);
        }
        return scene;
    }

    test::PixelRect frame(bool drawsAhead) {
        renderer->setDrawsAhead(drawsAhead);
        Director::getInstance()->mainLoop();
        return test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    }

    // A frame of the running scene with drawing ahead allowed draws nothing
    // ahead and equals one drawn at render; returns it.
    test::PixelRect expectNothingDrawnAhead() {
        const test::PixelRect atRender = frame(false);
        const uint64_t aheadBefore = renderer->getBatchesDrawnAhead();
        test::PixelRect ahead = frame(true);
        EXPECT_EQ(renderer->getBatchesDrawnAhead(), aheadBefore);
        EXPECT_EQ(differingPixels(ahead, atRender), 0);
        return ahead;
    }

    Renderer* renderer = nullptr;
    std::vector<Texture2D*> textures;
};

TEST_F(DrawAheadTest, SpritesDrawnWhileVisitedMakeTheSameFrame) {
    Director::getInstance()->runWithScene(makeScene(nullptr));
    const test::PixelRect atRender = frame(false);
    const uint64_t drawsAtRender = renderer->getDrawnBatches();
    const uint64_t aheadBefore = renderer->getBatchesDrawnAhead();
    const uint64_t redrawsBefore = renderer->getRedrawsAfterDrawingAhead();

    const test::PixelRect ahead = frame(true);

    EXPECT_GT(renderer->getBatchesDrawnAhead(), aheadBefore);
    EXPECT_EQ(renderer->getRedrawsAfterDrawingAhead(), redrawsBefore);
    EXPECT_EQ(differingPixels(ahead, atRender), 0);
    // Each chunk drawn ahead may end inside a run, which then takes one
    // draw more; ten thousand quads make at most five such chunks (1024,
    // 1280, 1600, 2000 and 2500 quads).
    EXPECT_GE(renderer->getDrawnBatches(), drawsAtRender);
    EXPECT_LE(renderer->getDrawnBatches(), drawsAtRender + 5);
}

TEST_F(DrawAheadTest, OnlyTheFirstPassAfterTheClearDrawsAhead) {
    Director::getInstance()->runWithScene(makeScene(nullptr));
    frame(true);
    uint64_t aheadBefore = renderer->getBatchesDrawnAhead();
    frame(true);
    const uint64_t aheadWithOneCamera = renderer->getBatchesDrawnAhead() - aheadBefore;

    Scene* scene = makeScene(nullptr);
    // A second camera sees the same sprites and draws them again over the
    // first pass.
    Camera* second = Camera::create();
    second->setBackgroundBrush(CameraBackgroundBrush::createNoneBrush());
    scene->addChild(second);
    Director::getInstance()->replaceScene(scene);
    const test::PixelRect atRender = frame(false);
    aheadBefore = renderer->getBatchesDrawnAhead();
    const test::PixelRect ahead = frame(true);

    EXPECT_GT(aheadWithOneCamera, 0u);
    EXPECT_EQ(renderer->getBatchesDrawnAhead() - aheadBefore, aheadWithOneCamera);
    EXPECT_EQ(differingPixels(ahead, atRender), 0);
}

struct LateCase {
    const char* name;
    LateNode::Behaviour behaviour;
    bool changesTexture;
    // Whether the pass must be drawn again from the clear.
    bool redraws;
};

void PrintTo(const LateCase& late, std::ostream* out) {
    *out << late.name;
}

class DrawAheadLateTest : public DrawAheadTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(DrawAheadLateTest, WhatCameLaterInTheVisitIsHonoured) {
    const LateCase& late = GetParam();
    LateNode::Behaviour behaviour = late.behaviour;
    if (late.changesTexture) {
        behaviour.changesTexture = textures[0];
    }
    Director::getInstance()->runWithScene(makeScene(LateNode::create(behaviour)));
    const std::vector<unsigned char> red = solid(Color4B(255, 0, 0, 255));
    auto restoreTexture = [&] {
        if (late.changesTexture) {
            textures[0]->updateWithData(red.data(), 0, 0, kSide, kSide);
        }
    };

    restoreTexture();
    const test::PixelRect atRender = frame(false);
    const uint64_t aheadBefore = renderer->getBatchesDrawnAhead();
    const uint64_t redrawsBefore = renderer->getRedrawsAfterDrawingAhead();

    restoreTexture();
    const test::PixelRect ahead = frame(true);

    EXPECT_GT(renderer->getBatchesDrawnAhead(), aheadBefore);
    EXPECT_EQ(renderer->getRedrawsAfterDrawingAhead() - redrawsBefore, late.redraws ? 1u : 0u);
    EXPECT_EQ(differingPixels(ahead, atRender), 0);
    if (late.behaviour.queuesCommand) {
        // The command's magenta shows exactly when it runs after every sprite.
        const bool magentaOnTop = late.behaviour.globalOrder > 0.0f;
        EXPECT_EQ(ahead.at(32, 32) == Color4B(255, 0, 255, 255), magentaOnTop);
    }
}

LateNode::Behaviour command(float globalOrder, bool as3D) {
    LateNode::Behaviour behaviour;
    behaviour.queuesCommand = true;
    behaviour.globalOrder = globalOrder;
    behaviour.as3D = as3D;
    return behaviour;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DrawAheadLateTest,
    ::testing::Values(LateCase{"NegativeGlobalOrder", command(-1.0f, false), false, true},
                      LateCase{"ThreeDimensional", command(0.0f, true), false, true},
                      LateCase{"TextureChanged", LateNode::Behaviour{}, true, true},
                      LateCase{"TwoDimensionalCommand", command(0.0f, false), false, false},
                      LateCase{"PositiveGlobalOrder", command(1.0f, false), false, false}),
    [](const ::testing::TestParamInfo<LateCase>& info) { return std::string(info.param.name); });

// A uniform of the sprites' own program state could still change during the
// visit: such sprites wait for the render.
TEST_F(DrawAheadTest, SpritesWithUniformsOfTheirOwnWaitForTheRender) {
    GLProgram* program = GLProgram::createWithByteArrays(R"(
attribute vec4 a_position;
void main() {
    gl_Position = vec4(a_position.xy / 32.0 - 1.0, 0.0, 1.0);
}
)",
                                                         R"(
uniform vec4 u_tint;
void main() {
    gl_FragColor = u_tint;
}
)");
    ASSERT_NE(program, nullptr);
    GLProgramState* state = GLProgramState::create(program);
    ASSERT_NE(state, nullptr);
    state->setUniformVec4("u_tint", Vec4(0.0f, 0.0f, 1.0f, 1.0f));
    Scene* scene = makeScene(nullptr);
    for (Node* child : scene->getChildren()) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setGLProgramState(state);
        }
    }
    Director::getInstance()->runWithScene(scene);

    const test::PixelRect ahead = expectNothingDrawnAhead();
    EXPECT_EQ(ahead.at(32, 32), Color4B(0, 0, 255, 255));
}

TEST_F(DrawAheadTest, NothingIsDrawnAheadOverAColouredBackground) {
    Scene* scene = makeScene(nullptr);
    scene->getDefaultCamera()->setBackgroundBrush(
        CameraBackgroundBrush::createColorBrush(Color4F(0.0f, 0.5f, 0.0f, 1.0f), 1.0f));
    Director::getInstance()->runWithScene(scene);

    expectNothingDrawnAhead();
}

// A brush of a game's own that paints the background: a redraw from the
// clear would lose its paint, so nothing is drawn ahead over it.
class PaintingBrush : public CameraBackgroundBrush {
public:
    void drawBackground(Camera* /*camera*/) override {
        glClearColor(0.5f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

TEST_F(DrawAheadTest, NothingIsDrawnAheadOverABrushOfTheGamesOwn) {
    Scene* scene = makeScene(nullptr);
    auto* brush = new PaintingBrush();
    scene->getDefaultCamera()->setBackgroundBrush(brush);
    brush->release();
    Director::getInstance()->runWithScene(scene);

    expectNothingDrawnAhead();
}

}  // namespace
}  // namespace lark
