// NodeGrid: visiting order and grouping without a grid, the retained target
// and grid, and what a grid effect puts on the screen, read back from the
// headless GL context: FlipX3D through a Grid3D mirrors the node, SplitRows
// through a TiledGrid3D slides its rows apart.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lark/actions/Grid3DFlipEffects.h"
#include "lark/actions/GridInstantActions.h"
#include "lark/actions/TiledGridSplitEffects.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/scene/Grid3D.h"
#include "lark/scene/NodeGrid.h"
#include "lark/scene/Sprite.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/GridGLTest.h"

namespace lark {
namespace {

using test::everyPixel;
using test::packedColor;
using test::PixelRect;

using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
constexpr uint32_t kBlack = test::kBackground;

// Notes its name when drawn.
class NamedNode : public Node {
public:
    static NamedNode* create(const std::string& name, std::vector<std::string>* drawn) {
        auto* node = new NamedNode();
        node->_label = name;
        node->_drawn = drawn;
        node->autorelease();
        return node;
    }
    void draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) override {
        _drawn->push_back(_label);
    }

private:
    std::string _label;
    std::vector<std::string>* _drawn = nullptr;
};

class NodeGridTest : public test::GridGLTest {
protected:
    // The 2 x 2 checker (red, green on top; blue, white below) over the whole
    // surface, each texel a 32 x 32 quadrant.
    NodeGrid* checkerNode() {
        NodeGrid* node = NodeGrid::create();
        Sprite* sprite = Sprite::createWithTexture(makeTexture(2, 2, {kRed, kGreen, kBlue, kWhite}));
        sprite->setPosition(Vec2(32, 32));
        sprite->setScale(32);
        node->addChild(sprite);
        return node;
    }

    // Quadrant colours top-left, top-right, bottom-left, bottom-right.
    static ::testing::AssertionResult quadrants(const PixelRect& pixels, const uint32_t (&colours)[4]) {
        return everyPixel(pixels, [&colours](int x, int y) -> std::optional<Color4B> {
            return packedColor(colours[(y >= 32 ? 0 : 2) + (x >= 32 ? 1 : 0)]);
        });
    }
};

TEST_F(NodeGridTest, WithoutGridTargetComesBeforeNegativeChildrenInOneGroup) {
    std::vector<std::string> drawn;
    NodeGrid* node = NodeGrid::create();
    node->setTarget(NamedNode::create("target", &drawn));
    node->addChild(NamedNode::create("above", &drawn), 1);
    node->addChild(NamedNode::create("below", &drawn), -1);
    node->visit(renderer, Mat4::IDENTITY, 0);
    EXPECT_EQ(drawn, (std::vector<std::string>{"target", "below", "above"}));

    // The root queue holds one group command; the begin and end commands
    // live in the group's queue.
    size_t groups = 0;
    const RenderQueue& root = renderer->getRenderQueue(0);
    for (int group = 0; group < RenderQueue::QUEUE_COUNT; ++group) {
        for (RenderCommand* command : root.getSubQueue(static_cast<RenderQueue::QueueGroup>(group))) {
            groups += command->getType() == RenderCommand::Type::GROUP ? 1u : 0u;
        }
    }
    EXPECT_EQ(groups, 1u);
    EXPECT_EQ(root.size(), 1u);
    renderer->render();
}

TEST_F(NodeGridTest, SettingTheSameTargetOrGridAgainKeepsThem) {
    NodeGrid* node = NodeGrid::create(Rect(1, 2, 3, 4));
    EXPECT_TRUE(node->getGridRect().equals(Rect(1, 2, 3, 4)));
    Node* target = Node::create();
    Grid3D* grid = Grid3D::create(Size(1, 1));
    ASSERT_NE(grid, nullptr);
    const uint32_t targetCount = target->getReferenceCount();
    const uint32_t gridCount = grid->getReferenceCount();
    node->setTarget(target);
    node->setTarget(target);
    node->setGrid(grid);
    node->setGrid(grid);
    EXPECT_EQ(target->getReferenceCount(), targetCount + 1);
    EXPECT_EQ(grid->getReferenceCount(), gridCount + 1);
    node->setGrid(nullptr);
    EXPECT_EQ(grid->getReferenceCount(), gridCount);
}

TEST_F(NodeGridTest, InactiveGridDrawsLikeNoGrid) {
    const uint32_t upright[4] = {kRed, kGreen, kBlue, kWhite};
    NodeGrid* plain = checkerNode();
    render(plain);
    EXPECT_TRUE(quadrants(readSurface(), upright));

    renderer->clear();
    NodeGrid* withGrid = checkerNode();
    withGrid->setGrid(Grid3D::create(Size(1, 1)));
    render(withGrid);
    EXPECT_TRUE(quadrants(readSurface(), upright));
}

TEST_F(NodeGridTest, FlipX3DAtTheEndDrawsTheMirrorImage) {
    NodeGrid* node = checkerNode();
    FlipX3D* flip = FlipX3D::create(1.0f);
    flip->startWithTarget(node);
    ASSERT_NE(node->getGrid(), nullptr);
    EXPECT_TRUE(node->getGrid()->isActive());
    flip->update(1.0f);
    render(node);
    const uint32_t mirrored[4] = {kGreen, kRed, kWhite, kBlue};
    EXPECT_TRUE(quadrants(readSurface(), mirrored));
    // The window's projection is back for whatever draws next.
    Mat4 expected;
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1024, 1024, &expected);
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), expected);

    // Switched off, the node draws its content directly again.
    StopGrid::create()->startWithTarget(node);
    renderer->clear();
    render(node);
    const uint32_t upright[4] = {kRed, kGreen, kBlue, kWhite};
    EXPECT_TRUE(quadrants(readSurface(), upright));
}

TEST_F(NodeGridTest, SplitRowsHalfwaySlidesTheRowsApart) {
    NodeGrid* node = checkerNode();
    SplitRows* split = SplitRows::create(1.0f, 2);
    split->startWithTarget(node);
    split->update(0.5f);
    render(node);
    // The bottom row moved left by half the window, the top row right.
    const uint32_t expected[4] = {kBlack, kRed, kWhite, kBlack};
    EXPECT_TRUE(quadrants(readSurface(), expected));
}

}  // namespace
}  // namespace lark
