/*
 * Checks what a camera reports and computes against matrices and points worked out by hand, with a
 * director that has a fixed view size but runs without a window. Most tests pick a director
 * projection first and build the camera after it, because a camera takes its matrix from the
 * projection in force when it is made. From there they follow the matrices outward: projection and
 * view, their product, then the projecting, unprojecting, depth and frustum queries that rest on
 * it. Several tests query, change the camera and query again, so that a result kept from before
 * the change would show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/AABB.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::LogCapture;

// The expected numbers below follow from this size: an aspect ratio of 960 / 640 = 1.5 and a view
// centre of (480, 320).
constexpr float kWidth = 960.0f;
constexpr float kHeight = 640.0f;

// Compares element by element with a non-fatal check, so one run reports the index of each element
// that is off. It serves matrices reached by different arithmetic; those built by the same call
// are compared with == instead.
void expectMatrixNear(const Mat4& actual, const Mat4& expected, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << "element " << i;
    }
}

// The volume starts at 0 on the left and bottom, not centred, so with a camera at the origin a
// world point (x, y) lands on window position (x, y).
Mat4 orthographic(float width, float height, float nearPlane, float farPlane) {
    Mat4 m;
    Mat4::createOrthographicOffCenter(0.0f, width, 0.0f, height, nearPlane, farPlane, &m);
    return m;
}

// A director with a 960 x 640 view in the projection the test asks for.
class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { director = test::startHeadlessDirector(Size(kWidth, kHeight)); }

    void TearDown() override {
        // The visiting camera is class-wide state and would otherwise carry over into the next
        // test.
        Camera::setVisitingCamera(nullptr);
        // Cameras and scenes made with create() are not released by the tests; draining the pool
        // here lets them go while the director still exists, so this has to come before the
        // shutdown.
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    // Set again for each test by SetUp. A test that shuts the director down itself must fetch the
    // instance anew before using this pointer.
    Director* director = nullptr;
};

TEST_F(CameraTest, DefaultCameraUnderTheTwoDimensionalProjectionIsOrthographicAtTheOrigin) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);

    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    // Exact equality holds because both sides come from the same inputs. The near plane is
    // negative, so content on both sides of z = 0 is in view.
    EXPECT_EQ(camera->getProjectionMatrix(), orthographic(kWidth, kHeight, -1024.0f, 1024.0f));
    EXPECT_EQ(camera->getViewMatrix(), Mat4::IDENTITY);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(camera->getDepth(), 0);
    // Depth 0 gives 32512; a depth of -1 gives 32511 and so sorts earlier.
    EXPECT_EQ(camera->getRenderOrder(), 32512);
    EXPECT_EQ(camera->getCameraFlag(), 1);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), -1024.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), 1024.0f);
}

TEST_F(CameraTest, DefaultCameraUnderTheThreeDimensionalProjectionMatchesTheDirector) {
    director->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);

    // About 553.35 for a height of 640, which puts the far plane at about 553.35 + 320 = 873.35.
    const float zEye = kHeight / 1.1566f;
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    Mat4 perspective;
    Mat4::createPerspective(60.0f, kWidth / kHeight, 10.0f, zEye + kHeight / 2.0f, &perspective);
    EXPECT_EQ(camera->getProjectionMatrix(), perspective);
    EXPECT_EQ(camera->getPosition3D(), Vec3(kWidth / 2.0f, kHeight / 2.0f, zEye));
    EXPECT_FLOAT_EQ(camera->getFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera->getAspectRatio(), 1.5f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), zEye + kHeight / 2.0f);
    // The camera's node transform stands in for the director's look-at.
    expectMatrixNear(camera->getViewProjectionMatrix(),
                     director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), 1e-4f);
}

TEST_F(CameraTest, CustomProjectionLeavesTheCameraAsConstructed) {
    director->setProjection(Director::Projection::CUSTOM);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->getProjectionMatrix(), Mat4::IDENTITY);
    // Depth 0 shows that create() went through even though the projection stayed the identity; a
    // camera that was merely constructed has depth -1.
    EXPECT_EQ(camera->getDepth(), 0);
}

// A camera no initialiser set up (a script's `new lk.Camera()`) projects as
// the director does from where it stands, never through the identity (a box
// two points wide, which magnified the scene hundreds of times).
TEST_F(CameraTest, AConstructedCameraProjectsAsTheDirectorFromWhereItStands) {
    // The same eye distance and far plane as the default 3D camera. Only the matrix is shared with
    // it: the constructed camera stays at the origin.
    const float zEye = kHeight / 1.1566f;
    Mat4 perspective;
    Mat4::createPerspective(60.0f, kWidth / kHeight, 10.0f, zEye + kHeight / 2.0f, &perspective);
    const struct {
        Director::Projection projection;
        Camera::Type type;
        Mat4 matrix;
    } cases[] = {
        {Director::Projection::_2D, Camera::Type::ORTHOGRAPHIC,
         orthographic(kWidth, kHeight, -1024.0f, 1024.0f)},
        {Director::Projection::_3D, Camera::Type::PERSPECTIVE, perspective},
        {Director::Projection::CUSTOM, Camera::Type::PERSPECTIVE, Mat4::IDENTITY},
    };
    for (const auto& c : cases) {
        director->setProjection(c.projection);
        // Built after setProjection, since the constructor reads the projection in force. The test
        // holds the only reference, and the release at the end of the pass destroys the camera.
        auto* camera = new Camera();
        EXPECT_EQ(camera->getProjectionMatrix(), c.matrix) << static_cast<int>(c.projection);
        EXPECT_EQ(camera->getType(), c.type) << static_cast<int>(c.projection);
        // Placed nowhere in particular, and still drawn before a default camera.
        EXPECT_EQ(camera->getPosition3D(), Vec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(camera->getRotation3D(), Vec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(camera->getDepth(), -1);
        camera->release();
    }
    // Under 2D it is the default camera: a point keeps its window position.
    director->setProjection(Director::Projection::_2D);
    auto* camera = new Camera();
    // With the camera at the origin the 2D matrix maps x = 100 to 100 / 960 of the width, which is
    // window x 100 again; the identity would have put this point far outside the view.
    const Vec2 gl = camera->projectGL(Vec3(100.0f, 200.0f, 0.0f));
    EXPECT_NEAR(gl.x, 100.0f, 1e-3f);
    EXPECT_NEAR(gl.y, 200.0f, 1e-3f);
    camera->release();
}

TEST_F(CameraTest, CreatedProjectionsKeepDepthMinusOneAndDrawBeforeADefaultCamera) {
    Camera* perspective = Camera::createPerspective(45.0f, 2.0f, 1.0f, 100.0f);
    Camera* ortho = Camera::createOrthographic(200.0f, 100.0f, -5.0f, 5.0f);
    ASSERT_NE(perspective, nullptr);
    ASSERT_NE(ortho, nullptr);

    EXPECT_EQ(perspective->getDepth(), -1);
    EXPECT_EQ(perspective->getRenderOrder(), 32511);
    EXPECT_EQ(perspective->getType(), Camera::Type::PERSPECTIVE);
    Mat4 expected;
    Mat4::createPerspective(45.0f, 2.0f, 1.0f, 100.0f, &expected);
    EXPECT_EQ(perspective->getProjectionMatrix(), expected);

    EXPECT_EQ(ortho->getDepth(), -1);
    EXPECT_EQ(ortho->getType(), Camera::Type::ORTHOGRAPHIC);
    EXPECT_EQ(ortho->getProjectionMatrix(), orthographic(200.0f, 100.0f, -5.0f, 5.0f));
    // For an orthographic camera the zoom values are the width and height it was given, not a
    // scale factor.
    EXPECT_FLOAT_EQ(ortho->getZoomX(), 200.0f);
    EXPECT_FLOAT_EQ(ortho->getZoomY(), 100.0f);
}

TEST_F(CameraTest, NegativeDepthsOrderBelowPositiveOnes) {
    // The order is 32512 plus the signed depth: -128 gives 32384 and 127 gives 32639. Treating the
    // depth as unsigned would turn -1 into 255 and draw that camera last.
    const struct {
        int8_t depth;
        int32_t order;
    } cases[] = {{-128, 32384}, {-1, 32511}, {0, 32512}, {5, 32517}, {127, 32639}};
    Camera* camera = Camera::create();
    for (const auto& c : cases) {
        camera->setDepth(c.depth);
        EXPECT_EQ(camera->getRenderOrder(), c.order) << static_cast<int>(c.depth);
    }
}

// Projections without a finite matrix are refused and change nothing.
TEST_F(CameraTest, DegenerateProjectionsAreRefused) {
    const float inf = std::numeric_limits<float>::infinity();
    // a and b are width and height for an orthographic case, field of view in degrees and aspect
    // ratio for a perspective one. The rows cover zero and infinite sizes, equal near and far
    // planes, and angles without a usable tangent: half of 180 degrees is 90, and 0 would lead to
    // a division by zero.
    const struct {
        bool perspective;
        float a, b, nearPlane, farPlane;
    } cases[] = {
        {false, 0.0f, 640.0f, -1.0f, 1.0f},  {false, 960.0f, 0.0f, -1.0f, 1.0f},
        {false, 960.0f, 640.0f, 3.0f, 3.0f}, {false, inf, 640.0f, -1.0f, 1.0f},
        {true, 60.0f, 0.0f, 10.0f, 100.0f},  {true, 60.0f, inf, 10.0f, 100.0f},
        {true, 60.0f, 1.5f, 10.0f, 10.0f},   {true, 0.0f, 1.5f, 10.0f, 100.0f},
        {true, 180.0f, 1.5f, 10.0f, 100.0f}, {true, std::nanf(""), 1.5f, 10.0f, 100.0f},
    };
    for (const auto& c : cases) {
        // A new, valid orthographic camera for each row gives a known state to compare with. As it
        // is orthographic, a refused perspective call that had already switched the type would be
        // caught too.
        Camera* camera = Camera::createOrthographic(10.0f, 20.0f, -1.0f, 1.0f);
        const Mat4 before = camera->getProjectionMatrix();
        // Starts after the camera is made, so the count covers the refused call alone: one message
        // per refusal.
        LogCapture logs;
        const bool ok = c.perspective ? camera->initPerspective(c.a, c.b, c.nearPlane, c.farPlane)
                                      : camera->initOrthographic(c.a, c.b, c.nearPlane, c.farPlane);
        EXPECT_FALSE(ok) << c.a << " " << c.b << " " << c.nearPlane << " " << c.farPlane;
        EXPECT_EQ(camera->getProjectionMatrix(), before);
        EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
        EXPECT_FLOAT_EQ(camera->getZoomX(), 10.0f);
        EXPECT_EQ(logs.count(), 1u);
    }
}

TEST_F(CameraTest, WithoutAWindowTheDefaultCameraKeepsAnIdentityProjection) {
    // SetUp has already given the director a view, so it is shut down first; the instance fetched
    // afterwards reports a width of 0. TearDown then shuts down a second time.
    test::shutDownDirector();
    director = Director::getInstance();
    ASSERT_EQ(director->getWinSize().width, 0.0f);
    Camera* camera = Camera::create();
    ASSERT_NE(camera, nullptr);
    // Having no size to build from counts as success, not as a refusal: the matrix stays the
    // identity.
    EXPECT_TRUE(camera->initDefault());
    EXPECT_EQ(camera->getProjectionMatrix(), Mat4::IDENTITY);
    const Mat4& viewProjection = camera->getViewProjectionMatrix();
    // Dividing by the zero window size would leave infinities or NaN here.
    for (float element : viewProjection.m) {
        EXPECT_TRUE(std::isfinite(element));
    }
}

TEST_F(CameraTest, ProjectsWorldPointsToScreenPoints) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    // Screen points count y from the top, GL points from the bottom: y 200 becomes 640 - 200 =
    // 440. The row with z = 500 shows that depth does not shift a point under the orthographic
    // projection.
    const struct {
        Vec3 world;
        Vec2 gl;
        Vec2 screen;
    } cases[] = {
        {Vec3(480.0f, 320.0f, 0.0f), Vec2(480.0f, 320.0f), Vec2(480.0f, 320.0f)},
        {Vec3(100.0f, 200.0f, 0.0f), Vec2(100.0f, 200.0f), Vec2(100.0f, 440.0f)},
        {Vec3(0.0f, 0.0f, 500.0f), Vec2(0.0f, 0.0f), Vec2(0.0f, 640.0f)},
        {Vec3(960.0f, 640.0f, 0.0f), Vec2(960.0f, 640.0f), Vec2(960.0f, 0.0f)},
    };
    for (const auto& c : cases) {
        const Vec2 gl = camera->projectGL(c.world);
        const Vec2 screen = camera->project(c.world);
        EXPECT_NEAR(gl.x, c.gl.x, 1e-3f);
        EXPECT_NEAR(gl.y, c.gl.y, 1e-3f);
        EXPECT_NEAR(screen.x, c.screen.x, 1e-3f);
        EXPECT_NEAR(screen.y, c.screen.y, 1e-3f);
    }
}

TEST_F(CameraTest, ProjectionFollowsTheCameraNode) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    // The view is the inverse of the node's transform, so a point at the camera's own position
    // lands on the bottom left corner, (0, 0).
    camera->setPosition(Vec2(100.0f, 50.0f));
    const Vec2 gl = camera->projectGL(Vec3(100.0f, 50.0f, 0.0f));
    EXPECT_NEAR(gl.x, 0.0f, 1e-3f);
    EXPECT_NEAR(gl.y, 0.0f, 1e-3f);
}

TEST_F(CameraTest, UnprojectsScreenPointsBackIntoTheWorld) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();

    // Depth runs from 0 to 1, so 0.5 is normalised z 0, halfway between the planes at -1024 and
    // 1024: world z 0.
    const Vec3 fromGL = camera->unprojectGL(Vec3(100.0f, 200.0f, 0.5f));
    EXPECT_NEAR(fromGL.x, 100.0f, 1e-3f);
    EXPECT_NEAR(fromGL.y, 200.0f, 1e-3f);
    EXPECT_NEAR(fromGL.z, 0.0f, 1e-3f);

    // The same world point from a screen position, whose y is flipped first: 640 - 440 = 200.
    const Vec3 fromScreen = camera->unproject(Vec3(100.0f, 440.0f, 0.5f));
    EXPECT_NEAR(fromScreen.x, 100.0f, 1e-3f);
    EXPECT_NEAR(fromScreen.y, 200.0f, 1e-3f);

    // z 0 and 1 are the near and far planes (-1024 and 1024 in front of the
    // camera, which looks down -z).
    Vec3 nearPoint;
    const Vec3 src(480.0f, 320.0f, 0.0f);
    camera->unprojectGL(Size(kWidth, kHeight), &src, &nearPoint);
    EXPECT_NEAR(nearPoint.z, 1024.0f, 1e-2f);

    // A viewport size of its own.
    Vec3 half;
    // The middle of a 100 x 50 viewport is normalised (0, 0), which is the middle of the camera's
    // view whatever the viewport's size: (480, 320).
    const Vec3 centre(50.0f, 25.0f, 0.5f);
    camera->unprojectGL(Size(100.0f, 50.0f), &centre, &half);
    EXPECT_NEAR(half.x, 480.0f, 1e-3f);
    EXPECT_NEAR(half.y, 320.0f, 1e-3f);
}

TEST_F(CameraTest, PerspectiveUnprojectRoundTripsProjectGL) {
    director->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    const Vec3 world(300.0f, 150.0f, -40.0f);

    Vec4 clip;
    camera->getViewProjectionMatrix().transformVector(Vec4(world.x, world.y, world.z, 1.0f), &clip);
    const Vec2 gl = camera->projectGL(world);
    // projectGL returns only x and y, so the depth is worked out here: divide by w, then move the
    // range -1 to 1 onto 0 to 1, as unprojectGL expects. The tolerance below is wide because
    // perspective depth is not linear and magnifies rounding.
    const float depth = (clip.z / clip.w + 1.0f) * 0.5f;

    const Vec3 back = camera->unprojectGL(Vec3(gl.x, gl.y, depth));
    EXPECT_NEAR(back.x, world.x, 0.05f);
    EXPECT_NEAR(back.y, world.y, 0.05f);
    EXPECT_NEAR(back.z, world.z, 0.05f);
}

TEST_F(CameraTest, UnprojectDoesNotDivideByAZeroW) {
    Camera* camera = Camera::createOrthographic(2.0f, 2.0f, -1.0f, 1.0f);
    // A view-projection that swaps z and w: the unprojected w is the input's
    // normalised z, 0 for a depth of 0.5.
    const Mat4 swapZW(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                      1.0f, 0.0f);
    // The additional matrix is multiplied on the left of the projection, so the inverse cancels it
    // and swapZW remains; the camera stands at the origin, and its view adds nothing.
    camera->setAdditionalProjection(swapZW * camera->getProjectionMatrix().getInversed());
    expectMatrixNear(camera->getViewProjectionMatrix(), swapZW, 1e-5f);

    Vec3 dst;
    // 240 / 960 and 160 / 640 are both 0.25, which is -0.5 normalised, and depth 0.5 gives z 0.
    // Swapping z and w turns (-0.5, -0.5, 0, 1) into (-0.5, -0.5, 1, 0), and with w 0 the first
    // three values come back undivided.
    const Vec3 src(240.0f, 160.0f, 0.5f);
    camera->unprojectGL(Size(kWidth, kHeight), &src, &dst);
    EXPECT_NEAR(dst.x, -0.5f, 1e-5f);
    EXPECT_NEAR(dst.y, -0.5f, 1e-5f);
    EXPECT_NEAR(dst.z, 1.0f, 1e-5f);
}

TEST_F(CameraTest, UnprojectRefusesAnEmptyViewport) {
    Camera* camera = Camera::createOrthographic(2.0f, 2.0f, -1.0f, 1.0f);
    const Vec3 src(1.0f, 1.0f, 0.5f);
    for (const Size& size : {Size(0.0f, 10.0f), Size(10.0f, 0.0f)}) {
        // Marker values: a refused call must leave the output as the caller had it. Both calls are
        // refused with one message each, hence the count of 2.
        Vec3 dst(7.0f, 8.0f, 9.0f);
        LogCapture logs;
        camera->unproject(size, &src, &dst);
        camera->unprojectGL(size, &src, &dst);
        EXPECT_EQ(dst, Vec3(7.0f, 8.0f, 9.0f));
        EXPECT_EQ(logs.count(), 2u);
    }
}

TEST_F(CameraTest, AdditionalProjectionTakesEffectAtOnce) {
    Camera* camera = Camera::createOrthographic(100.0f, 100.0f, -1.0f, 1.0f);
    // A copy read before the change. Had the camera kept the product from this read, the later one
    // would still equal it.
    const Mat4 before = camera->getViewProjectionMatrix();
    Mat4 scale;
    scale.m[0] = 2.0f;
    camera->setAdditionalProjection(scale);
    EXPECT_EQ(camera->getProjectionMatrix(), scale * orthographic(100.0f, 100.0f, -1.0f, 1.0f));
    EXPECT_NE(camera->getViewProjectionMatrix(), before);
    EXPECT_EQ(camera->getViewProjectionMatrix(), scale * before);
}

TEST_F(CameraTest, DepthInViewIsTheDistanceInFrontOfTheCamera) {
    director->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    const float zEye = kHeight / 1.1566f;
    // Depth is measured along the viewing direction only, zEye - z here, so x and y play no part.
    // A point 5 behind the camera gives -5, not a distance of 5.
    const struct {
        Vec3 at;
        float depth;
    } cases[] = {
        {Vec3(480.0f, 320.0f, 0.0f), zEye},
        {Vec3(100.0f, 50.0f, -30.0f), zEye + 30.0f},
        {Vec3(0.0f, 0.0f, zEye + 5.0f), -5.0f},
    };
    for (const auto& c : cases) {
        Mat4 transform;
        Mat4::createTranslation(c.at, &transform);
        EXPECT_NEAR(camera->getDepthInView(transform), c.depth, 1e-2f);
    }

    // Moving the camera moves the view.
    camera->setPositionZ(zEye + 100.0f);
    // The identity places the object at the world origin, which is now 100 further from the
    // camera.
    EXPECT_NEAR(camera->getDepthInView(Mat4::IDENTITY), zEye + 100.0f, 1e-2f);
}

TEST_F(CameraTest, FrustumCullsBoxesOutsideTheView) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    // In order: inside, cut by the bottom left corner (which still counts as visible), left,
    // right, above, and outside in z, where 2000 to 3000 lies past the limit of 1024.
    const struct {
        AABB box;
        bool visible;
    } cases[] = {
        {AABB(Vec3(100.0f, 100.0f, 0.0f), Vec3(200.0f, 200.0f, 0.0f)), true},
        {AABB(Vec3(-50.0f, -50.0f, 0.0f), Vec3(50.0f, 50.0f, 0.0f)), true},
        {AABB(Vec3(-300.0f, 100.0f, 0.0f), Vec3(-200.0f, 200.0f, 0.0f)), false},
        {AABB(Vec3(1000.0f, 100.0f, 0.0f), Vec3(1100.0f, 200.0f, 0.0f)), false},
        {AABB(Vec3(100.0f, 700.0f, 0.0f), Vec3(200.0f, 800.0f, 0.0f)), false},
        {AABB(Vec3(100.0f, 100.0f, 2000.0f), Vec3(200.0f, 200.0f, 3000.0f)), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(camera->isVisibleInFrustum(c.box), c.visible)
            << c.box.min.x << "," << c.box.min.y << "," << c.box.min.z;
    }
    // The pointer overload accepts null: it answers not visible and logs one message.
    LogCapture logs;
    EXPECT_FALSE(camera->isVisibleInFrustum(static_cast<const AABB*>(nullptr)));
    EXPECT_EQ(logs.count(), 1u);
}

TEST_F(CameraTest, FrustumFollowsACameraThatMoved) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    const AABB leftOfScreen(Vec3(-300.0f, 100.0f, 0.0f), Vec3(-200.0f, 200.0f, 0.0f));
    // Asking before the move matters, as it gives the camera a frustum that has to be rebuilt. At
    // x = -400 the view spans -400 to 560 and takes in the box from -300 to -200.
    EXPECT_FALSE(camera->isVisibleInFrustum(leftOfScreen));
    camera->setPosition(Vec2(-400.0f, 0.0f));
    EXPECT_TRUE(camera->isVisibleInFrustum(leftOfScreen));
}

TEST_F(CameraTest, FrustumFollowsAnAdditionalProjection) {
    director->setProjection(Director::Projection::_2D);
    Camera* camera = Camera::create();
    const AABB rightHalf(Vec3(600.0f, 100.0f, 0.0f), Vec3(700.0f, 200.0f, 0.0f));
    EXPECT_TRUE(camera->isVisibleInFrustum(rightHalf));
    Mat4 zoomIn;
    // Four times the x scale: the box's edges at 600 and 700 are at normalised 0.25 and about
    // 0.46, and move to 1.0 and about 1.83. The box then begins right at the edge of the view, so
    // a box placed further left would still be partly visible.
    zoomIn.m[0] = 4.0f;
    camera->setAdditionalProjection(zoomIn);
    EXPECT_FALSE(camera->isVisibleInFrustum(rightHalf));
}

TEST_F(CameraTest, LookAtTurnsTheNodeAndKeepsItsPosition) {
    Camera* camera = Camera::createPerspective(60.0f, 1.0f, 1.0f, 100.0f);
    camera->setPosition3D(Vec3(10.0f, 0.0f, 0.0f));
    // The direction is taken from where the camera stands, so the position has to be set first.
    camera->lookAt(Vec3(0.0f, 0.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(camera->getPosition3D(), Vec3(10.0f, 0.0f, 0.0f));

    // The target lies straight ahead (-z in view space), 10 away.
    Vec3 target(0.0f, 0.0f, 0.0f);
    camera->getViewMatrix().transformPoint(&target);
    EXPECT_NEAR(target.x, 0.0f, 1e-4f);
    EXPECT_NEAR(target.y, 0.0f, 1e-4f);
    EXPECT_NEAR(target.z, -10.0f, 1e-4f);
    // Up stays up.
    Vec3 above(0.0f, 5.0f, 0.0f);
    camera->getViewMatrix().transformPoint(&above);
    EXPECT_NEAR(above.y, 5.0f, 1e-4f);
}

TEST_F(CameraTest, SetSceneTwiceListsTheCameraOnce) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::create();
    // Compared with the starting count because a scene may list a camera of its own. One
    // setScene(nullptr) must undo both calls above it.
    const std::size_t before = scene->getCameras().size();
    camera->setScene(scene);
    camera->setScene(scene);
    EXPECT_EQ(scene->getCameras().size(), before + 1);
    camera->setScene(nullptr);
    EXPECT_EQ(scene->getCameras().size(), before);
}

TEST_F(CameraTest, ADeadCameraIsNoLongerTheVisitingCamera) {
    auto* camera = new Camera();
    Camera::setVisitingCamera(camera);
    // Drops the only reference. The destructor has to clear the class-wide pointer, or it would be
    // left pointing at freed memory.
    camera->release();
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(CameraTest, DefaultViewportIsClassWide) {
    // The fixture does not reset the default viewport, so the test keeps a copy and puts it back.
    // The checks in between are non-fatal, so a failure does not skip the restore.
    const experimental::Viewport saved = Camera::getDefaultViewport();
    Camera::setDefaultViewport(1.0f, 2.0f, 300.0f, 400.0f);
    EXPECT_FLOAT_EQ(Camera::getDefaultViewport()._left, 1.0f);
    EXPECT_FLOAT_EQ(Camera::getDefaultViewport()._bottom, 2.0f);
    EXPECT_FLOAT_EQ(Camera::getDefaultViewport()._width, 300.0f);
    EXPECT_FLOAT_EQ(Camera::getDefaultViewport()._height, 400.0f);
    Camera::setDefaultViewport(saved);
}

}  // namespace
}  // namespace lark
