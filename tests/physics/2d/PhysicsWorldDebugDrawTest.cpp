// The 2D world's debug drawing into a draw node of the running scene.
#include <gtest/gtest.h>

#include "lark/physics/2d/PhysicsBody.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "tests/physics/2d/PhysicsTestSupport.h"
#include "tests/support/GLTest.h"

namespace lark {
namespace {

class PhysicsDebugDrawTest : public test::PhysicsSceneTest {
protected:
    void SetUp() override {
        if (test::SharedGLContext::get() == nullptr) {
            GTEST_SKIP() << "no headless GL context: " << test::SharedGLContext::reason();
        }
        ASSERT_TRUE(test::SharedGLContext::get()->makeCurrent());
        test::PhysicsSceneTest::SetUp();
        director->runWithScene(scene);
        director->mainLoop();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    DrawNode* debugNode() const {
        for (Node* child : scene->getChildren()) {
            if (auto* node = dynamic_cast<DrawNode*>(child)) {
                return node;
            }
        }
        return nullptr;
    }
};

TEST_F(PhysicsDebugDrawTest, ShapesAreRedrawnEveryStepWhileTheMaskAsks) {
    addBodyNode(PhysicsBody::createCircle(10.0f), Vec2(100, 100));
    addBodyNode(PhysicsBody::createBox(Size(20, 20)), Vec2(200, 100));
    stepFrames(1);
    EXPECT_EQ(debugNode(), nullptr);

    world->setDebugDrawMask(PhysicsWorld::kDebugDrawShape);
    stepFrames(2);
    DrawNode* node = debugNode();
    ASSERT_NE(node, nullptr);
    // A 12-sided outlined polygon for the circle and an outlined box, each
    // 9n - 6 vertices; the node is cleared before every drawing.
    EXPECT_EQ(node->getTriangleVertexCount(), (9 * 12 - 6) + (9 * 4 - 6));
    // A moving body's fill is (0.75, 0, 0, 0.3); the outline is opaque red.
    const V2F_C4B_T2F* v = node->getTriangleVertices();
    bool sawFill = false;
    bool sawOutline = false;
    for (int32_t i = 0; i < node->getTriangleVertexCount(); ++i) {
        sawFill = sawFill || v[i].colors == Color4B(191, 0, 0, 76);
        sawOutline = sawOutline || v[i].colors == Color4B(255, 0, 0, 255);
    }
    EXPECT_TRUE(sawFill);
    EXPECT_TRUE(sawOutline);
}

}  // namespace
}  // namespace lark
