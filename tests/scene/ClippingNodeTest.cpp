// Clipping through the stencil buffer: what a clipping node queues, the
// stencil test its content runs under (one bit per nested layer), layers
// beyond the buffer's bits, the alpha threshold's program states, the
// stencil's life cycle, and the pixels of circle stencils over a red layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/ClippingNode.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/StencilStateManager.h"
#include "tests/scene/SelfDrawnTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::isColor;

// Notes the stencil test and layer in force when its command runs.
class StencilProbe : public Node {
public:
    struct Seen {
        GLint ref = -1;
        GLint valueMask = -1;
        GLint func = 0;
        int layer = -2;
    };

    static StencilProbe* create() { return createAutoreleased<StencilProbe>(); }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override {
        _command.init(_globalZOrder, transform, flags);
        _command.func = [this]() {
            glGetIntegerv(GL_STENCIL_REF, &seen.ref);
            glGetIntegerv(GL_STENCIL_VALUE_MASK, &seen.valueMask);
            glGetIntegerv(GL_STENCIL_FUNC, &seen.func);
            seen.layer = StencilStateManager::getCurrentLayer();
        };
        renderer->addCommand(&_command);
    }

    Seen seen;

private:
    CustomCommand _command;
};

class ClippingNodeTest : public test::SelfDrawnGLTest {
protected:
    // A white disc of radius 14 around the centre, in the clipping node's
    // space.
    static DrawNode* disc(const Vec2& centre, float radius = 14.0f) {
        DrawNode* node = DrawNode::create();
        node->drawSolidCircle(centre, radius, 0.0f, 48, Color4F(1, 1, 1, 1));
        return node;
    }

    static LayerColor* redLayer() { return LayerColor::create(Color4B(255, 0, 0, 255), 64, 64); }

    size_t queuedInRoot() const { return renderer->getRenderQueue(0).size(); }
};

TEST_F(ClippingNodeTest, WithoutChildrenQueuesNothingNotEvenTheStencil) {
    ClippingNode* clipper = ClippingNode::create(disc(Vec2(32, 32)));
    clipper->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(queuedInRoot(), 0u);
    renderer->render();
    EXPECT_TRUE(isColor(32, 32, black()));
}

TEST_F(ClippingNodeTest, WithChildrenQueuesOneGroup) {
    ClippingNode* clipper = ClippingNode::create(disc(Vec2(32, 32)));
    clipper->addChild(redLayer());
    clipper->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(queuedInRoot(), 1u);
    renderer->render();
}

TEST_F(ClippingNodeTest, CircleStencilShowsRedInsideAndClearColourOutside) {
    struct Case {
        bool inverted;
        Color4B inside, outside;
    };
    for (const Case& c : {Case{false, red(), black()}, Case{true, black(), red()}}) {
        SCOPED_TRACE(c.inverted ? "inverted" : "plain");
        renderer->clear();
        ClippingNode* clipper = ClippingNode::create(disc(Vec2(32, 32)));
        clipper->setInverted(c.inverted);
        clipper->addChild(redLayer());
        render(clipper);
        // The stencil itself leaves no colour: white never shows.
        EXPECT_TRUE(isColor(32, 32, c.inside));
        EXPECT_TRUE(isColor(32 + 10, 32, c.inside));
        EXPECT_TRUE(isColor(32, 32 - 10, c.inside));
        EXPECT_TRUE(isColor(32 + 18, 32, c.outside));
        EXPECT_TRUE(isColor(3, 3, c.outside));
        EXPECT_TRUE(isColor(60, 60, c.outside));
        EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
    }
}

TEST_F(ClippingNodeTest, WithoutStencilPlainHidesAndInvertedShowsEveryChild) {
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted ? "inverted" : "plain");
        renderer->clear();
        ClippingNode* clipper = ClippingNode::create();
        clipper->setInverted(inverted);
        clipper->addChild(redLayer());
        render(clipper);
        const test::PixelRect pixels = test::PixelRect::read(0, 0, test::kSurfaceSize, test::kSurfaceSize);
        EXPECT_EQ(test::countPixels(pixels, inverted ? red() : black()),
                  test::kSurfaceSize * test::kSurfaceSize);
    }
}

TEST_F(ClippingNodeTest, NestedNodesDrawOnlyWhereBothStencilsDrew) {
    // Outer disc left of centre, inner disc right of it: they overlap
    // around x = 32.
    for (bool innerInverted : {false, true}) {
        SCOPED_TRACE(innerInverted ? "inner inverted" : "both plain");
        renderer->clear();
        ClippingNode* outer = ClippingNode::create(disc(Vec2(24, 32)));
        ClippingNode* inner = ClippingNode::create(disc(Vec2(40, 32)));
        inner->setInverted(innerInverted);
        inner->addChild(redLayer());
        outer->addChild(inner);
        render(outer);
        // Inside both discs; inside the outer only; inside the inner only;
        // inside neither.
        EXPECT_TRUE(isColor(32, 32, innerInverted ? black() : red()));
        EXPECT_TRUE(isColor(13, 32, innerInverted ? red() : black()));
        EXPECT_TRUE(isColor(51, 32, black()));
        EXPECT_TRUE(isColor(3, 60, black()));
    }
}

TEST_F(ClippingNodeTest, NestedContentIsTestedAgainstMasksOneAndThree) {
    ClippingNode* outer = ClippingNode::create(disc(Vec2(32, 32)));
    ClippingNode* inner = ClippingNode::create(disc(Vec2(32, 32)));
    StencilProbe* outerProbe = StencilProbe::create();
    StencilProbe* innerProbe = StencilProbe::create();
    outer->addChild(outerProbe);
    outer->addChild(inner);
    inner->addChild(innerProbe);
    render(outer);
    EXPECT_EQ(outerProbe->seen.func, GL_EQUAL);
    EXPECT_EQ(outerProbe->seen.ref, 1);
    EXPECT_EQ(outerProbe->seen.valueMask, 1);
    EXPECT_EQ(outerProbe->seen.layer, 0);
    EXPECT_EQ(innerProbe->seen.func, GL_EQUAL);
    EXPECT_EQ(innerProbe->seen.ref, 3);
    EXPECT_EQ(innerProbe->seen.valueMask, 3);
    EXPECT_EQ(innerProbe->seen.layer, 1);
    // Afterwards GL is as before: no stencil test, every layer closed.
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);
}

TEST_F(ClippingNodeTest, LayersBeyondTheStencilBitsAreRefusedNotWrapped) {
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_EQ(bits, 8);
    // Eight inverted layers without stencil pass everywhere; the ninth would
    // need bit 8. Its stencil (a disc) must neither clip nor show, and its
    // content, the left half in red, is clipped by the eight around it only.
    test::LogCapture log;
    Node* root = Node::create();
    Node* parent = root;
    for (int i = 0; i < 8; ++i) {
        ClippingNode* layer = ClippingNode::create();
        layer->setInverted(true);
        parent->addChild(layer);
        parent = layer;
    }
    ClippingNode* ninth = ClippingNode::create(disc(Vec2(48, 32)));
    ninth->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 32, 64));
    StencilProbe* probe = StencilProbe::create();
    ninth->addChild(probe);
    parent->addChild(ninth);
    render(root);

    EXPECT_TRUE(log.contains("stencil layer 8 exceeds the 8 stencil bits"));
    EXPECT_EQ(probe->seen.layer, 8);
    EXPECT_EQ(probe->seen.ref, 0xFF);
    EXPECT_TRUE(isColor(8, 32, red()));
    EXPECT_TRUE(isColor(28, 10, red()));
    EXPECT_TRUE(isColor(48, 32, black()));
    EXPECT_TRUE(isColor(40, 32, black()));
    EXPECT_EQ(StencilStateManager::getCurrentLayer(), -1);

    // One line per node, not one per frame.
    log.clear();
    render(root);
    EXPECT_FALSE(log.contains("exceeds"));
}

TEST_F(ClippingNodeTest, AlphaThresholdOneRestoresTheStencilsPrograms) {
    Texture2D* texture = makeTexture(1, 1, {0xFFFFFFFF});
    Sprite* stencil = Sprite::createWithTexture(texture);
    Sprite* stencilChild = Sprite::createWithTexture(texture);
    stencil->addChild(stencilChild);
    GLProgramState* before = stencil->getGLProgramState();
    GLProgramState* childBefore = stencilChild->getGLProgramState();
    ASSERT_NE(before, nullptr);
    GLProgram* program = stencil->getGLProgram();

    ClippingNode* clipper = ClippingNode::create(stencil);
    clipper->addChild(redLayer());
    clipper->setAlphaThreshold(0.5f);
    render(clipper);
    GLProgramState* alphaState = clipper->getAlphaTestProgramState();
    ASSERT_NE(alphaState, nullptr);
    EXPECT_EQ(stencil->getGLProgramState(), alphaState);
    EXPECT_EQ(stencilChild->getGLProgramState(), alphaState);
    EXPECT_EQ(alphaState->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(
                                              GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV));

    clipper->setAlphaThreshold(1.0f);
    EXPECT_EQ(stencil->getGLProgramState(), before);
    EXPECT_EQ(stencil->getGLProgram(), program);
    EXPECT_EQ(stencilChild->getGLProgramState(), childBefore);

    // 1 again when 1 is stored changes nothing.
    GLProgramState* other = GLProgramState::create(program);
    stencil->setGLProgramState(other);
    clipper->setAlphaThreshold(1.0f);
    EXPECT_EQ(stencil->getGLProgramState(), other);
}

// Two clipping nodes with different thresholds in one frame, each over a
// stencil whose left half has alpha 0.5 and right half alpha 1: the one at
// 0.3 keeps both halves, the one at 0.7 only the right half, whichever was
// visited last.
TEST_F(ClippingNodeTest, EachNodeTestsItsStencilWithItsOwnThreshold) {
    Texture2D* halves = makeTexture(2, 1, {0xFFFFFF80, 0xFFFFFFFF});
    auto makeClipper = [&](float threshold, float x) {
        Sprite* stencil = Sprite::createWithTexture(halves);
        stencil->setAnchorPoint(Vec2::ZERO);
        stencil->setScale(16.0f);
        stencil->setPosition(Vec2(x, 16));
        ClippingNode* clipper = ClippingNode::create(stencil);
        clipper->setAlphaThreshold(threshold);
        clipper->addChild(redLayer());
        return clipper;
    };
    Node* root = Node::create();
    root->addChild(makeClipper(0.3f, 0));
    root->addChild(makeClipper(0.7f, 32));
    render(root);
    // Low threshold, from x = 0: both halves.
    EXPECT_TRUE(isColor(8, 24, red()));
    EXPECT_TRUE(isColor(24, 24, red()));
    // High threshold, from x = 32: the right half only.
    EXPECT_TRUE(isColor(40, 24, black()));
    EXPECT_TRUE(isColor(56, 24, red()));
    // Outside both stencils.
    EXPECT_TRUE(isColor(8, 56, black()));
}

TEST_F(ClippingNodeTest, StencilFollowsTheNodesLifeCycle) {
    ClippingNode* clipper = ClippingNode::create();
    Node* first = Node::create();
    clipper->setStencil(first);
    EXPECT_FALSE(first->isRunning());
    clipper->onEnter();
    clipper->onEnterTransitionDidFinish();
    EXPECT_TRUE(first->isRunning());

    Node* second = Node::create();
    clipper->setStencil(second);
    EXPECT_FALSE(first->isRunning());
    EXPECT_TRUE(second->isRunning());
    // The same stencil again: no exit, no enter.
    int enters = 0;
    second->setOnEnterCallback([&enters]() { ++enters; });
    clipper->setStencil(second);
    EXPECT_EQ(enters, 0);
    EXPECT_TRUE(second->isRunning());

    clipper->onExitTransitionDidStart();
    clipper->onExit();
    EXPECT_FALSE(second->isRunning());
    EXPECT_EQ(clipper->getStencil(), second);
}

}  // namespace
}  // namespace lark
