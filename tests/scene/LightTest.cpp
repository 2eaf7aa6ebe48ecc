// Lights: the rotation a direction gives and the direction read back, the
// spot angles' cosines, the light types, and the scene's light list as
// lights enter and leave.
#include <gtest/gtest.h>

#include <cmath>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/AmbientLight.h"
#include "lark/scene/DirectionLight.h"
#include "lark/scene/PointLight.h"
#include "lark/scene/Scene.h"
#include "lark/scene/SpotLight.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

constexpr float kDirectionTolerance = 1e-5f;

::testing::AssertionResult nearVec3(const Vec3& actual, const Vec3& expected) {
    if (std::fabs(actual.x - expected.x) < kDirectionTolerance &&
        std::fabs(actual.y - expected.y) < kDirectionTolerance &&
        std::fabs(actual.z - expected.z) < kDirectionTolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << "), expected (" << expected.x << ", "
           << expected.y << ", " << expected.z << ")";
}

class LightTest : public ::testing::Test {
protected:
    void SetUp() override { test::startHeadlessDirector(Size(960.0f, 640.0f)); }
    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }
};

TEST_F(LightTest, DirectionTurnsTheNodeAndReadsBack) {
    const float s = 1.0f / std::sqrt(3.0f);
    const struct {
        Vec3 direction;
        Vec3 rotation;  // degrees, when the case pins it
        bool pinned;
    } cases[] = {
        {Vec3(0, 0, -1), Vec3(0, 0, 0), true},
        // Straight up or down the turn about y is arbitrary (atan2 of two
        // zeros); only the tilt is pinned.
        {Vec3(0, -1, 0), Vec3(-90, 0, 0), true},
        {Vec3(0, 1, 0), Vec3(90, 0, 0), true},
        {Vec3(-1, 0, 0), Vec3(0, 90, 0), true},
        {Vec3(1, 0, 0), Vec3(0, -90, 0), true},
        {Vec3(s, -s, -s), Vec3(), false},
        {Vec3(-s, s, s), Vec3(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.direction.x) + ", " + std::to_string(c.direction.y) + ", " +
                     std::to_string(c.direction.z));
        DirectionLight* light = DirectionLight::create(c.direction, Color3B(255, 255, 255));
        ASSERT_NE(light, nullptr);
        if (c.pinned) {
            const Vec3 rotation = light->getRotation3D();
            EXPECT_NEAR(rotation.x, c.rotation.x, kDirectionTolerance);
            if (c.direction.y == 0.0f) {
                EXPECT_NEAR(rotation.y, c.rotation.y, kDirectionTolerance);
                EXPECT_NEAR(rotation.z, 0.0f, kDirectionTolerance);
            }
        }
        EXPECT_TRUE(nearVec3(light->getDirection(), c.direction));

        SpotLight* spot = SpotLight::create(c.direction, Vec3(1, 2, 3), Color3B(255, 0, 0), 0.1f, 0.2f, 5);
        ASSERT_NE(spot, nullptr);
        EXPECT_TRUE(nearVec3(spot->getDirection(), c.direction));
    }
}

TEST_F(LightTest, DirectionInWorldFollowsTheParent) {
    Node* parent = Node::create();
    parent->setRotation3D(Vec3(0, 90, 0));
    DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
    parent->addChild(light);
    EXPECT_TRUE(nearVec3(light->getDirection(), Vec3(0, 0, -1)));
    // A quarter turn about y takes -z to -x.
    EXPECT_TRUE(nearVec3(light->getDirectionInWorld(), Vec3(-1, 0, 0)));
    light->setDirection(Vec3(1, 0, 0));
    EXPECT_TRUE(nearVec3(light->getDirection(), Vec3(1, 0, 0)));
}

TEST_F(LightTest, CreationSetsTypeColourPlaceRangeAndAngles) {
    AmbientLight* ambient = AmbientLight::create(Color3B(10, 20, 30));
    PointLight* point = PointLight::create(Vec3(1, 2, 3), Color3B(40, 50, 60), 7);
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(4, 5, 6), Color3B(70, 80, 90), 0.5f, 1.0f, 9);
    DirectionLight* direction = DirectionLight::create(Vec3(0, 0, -1), Color3B(1, 2, 3));
    EXPECT_EQ(direction->getLightType(), LightType::DIRECTIONAL);
    EXPECT_EQ(static_cast<int>(point->getLightType()), 1);
    EXPECT_EQ(static_cast<int>(spot->getLightType()), 2);
    EXPECT_EQ(static_cast<int>(ambient->getLightType()), 3);
    EXPECT_EQ(ambient->getColor(), Color3B(10, 20, 30));
    EXPECT_EQ(direction->getColor(), Color3B(1, 2, 3));
    EXPECT_TRUE(nearVec3(point->getPosition3D(), Vec3(1, 2, 3)));
    EXPECT_EQ(point->getRange(), 7.0f);
    EXPECT_TRUE(nearVec3(spot->getPosition3D(), Vec3(4, 5, 6)));
    EXPECT_EQ(spot->getRange(), 9.0f);
    EXPECT_EQ(spot->getInnerAngle(), 0.5f);
    EXPECT_EQ(spot->getCosInnerAngle(), std::cos(0.5f));
    EXPECT_EQ(spot->getOuterAngle(), 1.0f);
    EXPECT_EQ(spot->getCosOuterAngle(), std::cos(1.0f));
    spot->setInnerAngle(0);
    EXPECT_EQ(spot->getCosInnerAngle(), 1.0f);
    // The base defaults.
    EXPECT_EQ(point->getIntensity(), 1.0f);
    EXPECT_EQ(point->getLightFlag(), 1u);
    EXPECT_TRUE(point->isEnabled());
}

TEST_F(LightTest, SceneListsEachRunningLightOnce) {
    Scene* scene = Scene::create();
    PointLight* point = PointLight::create(Vec3(), Color3B(255, 255, 255), 1);
    AmbientLight* ambient = AmbientLight::create(Color3B(255, 255, 255));
    Node* holder = Node::create();
    holder->addChild(ambient);
    scene->addChild(point);
    scene->addChild(holder);
    EXPECT_TRUE(scene->getLights().empty());  // not running yet

    scene->onEnter();
    ASSERT_EQ(scene->getLights().size(), 2u);
    // Entering the same scene again lists it once.
    point->onExit();
    point->onEnter();
    point->onEnter();
    EXPECT_EQ(scene->getLights().size(), 2u);
    EXPECT_EQ(scene->getLights().back(), point);

    holder->removeFromParent();
    ASSERT_EQ(scene->getLights().size(), 1u);
    EXPECT_EQ(scene->getLights().front(), point);
    scene->onExit();
    EXPECT_TRUE(scene->getLights().empty());
}

}  // namespace
}  // namespace lark
