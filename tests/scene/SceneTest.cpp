/*
 * Runs scenes on a headless director and checks which cameras render, in what order, with which
 * matrices and for which nodes. Recording nodes are placed in the scene, a frame is rendered, and
 * the journals they filled during the camera passes are compared with the expected draws. A scene
 * is either entered by hand and rendered directly or handed to the director, and some results,
 * such as culling, depend on which. The director, the visiting camera and the autorelease pool are
 * shared between tests, so tear-down has to reset them in order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace {

// Notes, for every draw, the flag of the visiting camera and its own name.
class DrawRecorder : public Node {
public:
    DrawRecorder(std::string name, std::vector<std::pair<int, std::string>>* journal)
        : _name(std::move(name)), _journal(journal) {}

    void draw(Renderer*, const Mat4&, uint32_t) override {
        Camera* camera = Camera::getVisitingCamera();
        // Noted before the hook runs, so a draw is on record even when its hook changes the tree.
        // A flag of -1 means that no camera was visiting.
        _journal->emplace_back(camera != nullptr ? camera->getCameraFlag() : -1, _name);
        if (onDraw) {
            onDraw();
        }
    }

    // Optional hook, called inside the camera pass, where the pass's matrices are loaded and the
    // scene is in the middle of rendering.
    std::function<void()> onDraw;

private:
    std::string _name;
    std::vector<std::pair<int, std::string>>* _journal;
};

// Notes, for every draw, the renderer's view of the pass (if any).
class PassViewRecorder : public Node {
public:
    explicit PassViewRecorder(std::vector<RenderPassView>* journal) : _journal(journal) {}

    void draw(Renderer* renderer, const Mat4&, uint32_t) override {
        // Tolerates a null renderer, as the scene may be rendered without one; nothing is noted
        // then.
        const RenderPassView* view = renderer != nullptr ? renderer->getPassView() : nullptr;
        if (view != nullptr) {
            // Copies the view, because the renderer offers it during the pass only and returns
            // null afterwards.
            _journal->push_back(*view);
        }
    }

private:
    std::vector<RenderPassView>* _journal;
};

// A running 960 x 640 scene (entered by hand, not through the director).
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = test::startHeadlessDirector(Size(960.0f, 640.0f));
        director->setProjection(Director::Projection::_2D);
        // Created but not yet entered: tests that need a running scene call onEnter() or give it
        // to the director.
        scene = Scene::create();
        scene->retain();
    }

    void TearDown() override {
        // Exits a scene that was entered by hand; exiting one the director runs would interfere
        // with the director's own shutdown below.
        if (scene->isRunning() && director->getRunningScene() != scene) {
            scene->onExit();
        }
        scene->release();
        Camera::setVisitingCamera(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
        test::shutDownDirector();
    }

    // The default mask of 1 matches the flag of the scene's default camera, so such a node is
    // drawn in that camera's pass.
    DrawRecorder* addRecorder(Node* parent, const std::string& name, uint16_t mask = 1) {
        auto* node = new DrawRecorder(name, &journal);
        node->setCameraMask(mask);
        parent->addChild(node);
        // Gives up the reference from new and leaves the parent as owner. The returned pointer is
        // good for as long as the node stays in the tree.
        node->release();
        return node;
    }

    Camera* addCamera(uint16_t flag, int8_t depth) {
        // The pool also holds the new camera until it is cleared, so removal from the scene alone
        // does not destroy it at once.
        Camera* camera = Camera::create();
        camera->setCameraFlag(flag);
        camera->setDepth(depth);
        scene->addChild(camera);
        return camera;
    }

    // Renders without a renderer, which suits nodes that only record; tests of the pass view must
    // pass a real one.
    void render() { scene->render(nullptr, Mat4::IDENTITY, nullptr); }

    std::vector<int> cameraFlagsOfDraws() const {
        std::vector<int> flags;
        for (const auto& entry : journal) {
            flags.push_back(entry.first);
        }
        return flags;
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
    std::vector<std::pair<int, std::string>> journal;
};

TEST_F(SceneTest, ANewSceneHasItsDefaultCameraAsOnlyChild) {
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    // The camera is a child from the start but joins the camera list when the scene is entered,
    // not when it is created.
    EXPECT_TRUE(scene->getCameras().empty());
    scene->onEnter();
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0], scene->getDefaultCamera());
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(SceneTest, SizeAndAnchorOfAScene) {
    EXPECT_TRUE(scene->getContentSize().equals(Size(960.0f, 640.0f)));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));

    Scene* sized = Scene::createWithSize(Size(100.0f, 50.0f));
    ASSERT_NE(sized, nullptr);
    EXPECT_TRUE(sized->getContentSize().equals(Size(100.0f, 50.0f)));
    // Initialising a scene a second time is allowed and simply takes the new size.
    EXPECT_TRUE(sized->initWithSize(Size(7.0f, 8.0f)));
    EXPECT_TRUE(sized->getContentSize().equals(Size(7.0f, 8.0f)));
}

TEST_F(SceneTest, DescriptionNamesTheTag) {
    scene->setTag(3);
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = 3>");
}

TEST_F(SceneTest, RemoveAllChildrenKeepsTheDefaultCameraEntered) {
    scene->onEnter();
    addRecorder(scene, "a");
    addRecorder(scene, "b");
    addCamera(2, 0);
    ASSERT_EQ(scene->getCameras().size(), 2u);

    // The default camera must survive this without being exited, while the added camera leaves
    // both the children and the camera list. The list shrinks from two to one.
    scene->removeAllChildren();
    ASSERT_EQ(scene->getChildrenCount(), 1u);
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(scene->getChildren().at(0), camera);
    EXPECT_TRUE(camera->isRunning());
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(scene->getCameras()[0], camera);
}

TEST_F(SceneTest, CamerasRenderByRenderOrderThenByArrival) {
    scene->onEnter();
    // A mask with all 16 bits set shares a bit with every camera, so this one node is drawn once
    // per pass and the journal becomes the order of the cameras.
    addRecorder(scene, "node", 0xFFFF);
    addCamera(4, 1);
    addCamera(8, 0);  // same order as the default camera, entered later
    addCamera(16, -3);

    render();
    // By depth: -3 (flag 16), then 0 twice (the default camera, flag 1, before the later flag 8),
    // then 1 (flag 4).
    EXPECT_EQ(cameraFlagsOfDraws(), (std::vector<int>{16, 1, 8, 4}));

    // A new depth re-sorts.
    journal.clear();
    // Moves the default camera from depth 0 to 2, past the one at depth 1, so flag 1 goes from
    // second place to last.
    scene->getDefaultCamera()->setDepth(2);
    render();
    EXPECT_EQ(cameraFlagsOfDraws(), (std::vector<int>{16, 8, 4, 1}));
}

TEST_F(SceneTest, AnInvisibleCameraIsSkipped) {
    scene->onEnter();
    addRecorder(scene, "node", 0xFFFF);
    Camera* hidden = addCamera(2, 1);
    hidden->setVisible(false);
    render();
    // The mask would match the hidden camera as well, so the missing entry for flag 2 is due to
    // visibility alone.
    EXPECT_EQ(cameraFlagsOfDraws(), (std::vector<int>{1}));
}

TEST_F(SceneTest, NodesDrawOnlyForCamerasSharingAMaskBit) {
    scene->onEnter();
    addRecorder(scene, "one", 1);
    addRecorder(scene, "two", 2);
    addRecorder(scene, "both", 3);
    addCamera(2, 1);

    render();
    // Mask and flag are combined bit by bit: 3 & 1 and 3 & 2 are both non-zero, so "both" is drawn
    // twice, whereas 1 & 2 is zero. Within a pass the nodes keep the order in which they were
    // added.
    const std::vector<std::pair<int, std::string>> expected = {
        {1, "one"}, {1, "both"}, {2, "two"}, {2, "both"}};
    EXPECT_EQ(journal, expected);
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(SceneTest, EachPassLoadsTheCamerasViewProjection) {
    scene->onEnter();
    Camera* second = addCamera(2, 1);
    // Moved aside so that the two view projections differ; otherwise a pass that kept the first
    // camera's matrix would go unnoticed.
    second->setPosition(Vec2(100.0f, 0.0f));
    std::vector<Mat4> seen;
    DrawRecorder* node = addRecorder(scene, "node", 3);
    // Reads the matrix from inside the pass, since it is taken off again afterwards. The hook
    // refers to locals of this test, so it must not run once the test body has ended.
    node->onDraw = [&] { seen.push_back(director->getProjectionMatrix(0)); };
    const Mat4 before = director->getProjectionMatrix(0);

    render();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], scene->getDefaultCamera()->getViewProjectionMatrix());
    EXPECT_EQ(seen[1], second->getViewProjectionMatrix());
    EXPECT_NE(seen[0], seen[1]);
    // The matrix from before the frame is back, so the passes left nothing on the stack.
    EXPECT_EQ(director->getProjectionMatrix(0), before);
}

TEST_F(SceneTest, ProjectionChangeSetsTheDefaultCameraUpAgain) {
    Camera* camera = scene->getDefaultCamera();
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    // The camera is not touched directly: the scene listens for the change of projection and sets
    // its default camera up anew.
    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFieldOfView(), 60.0f);
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    // The perspective set-up must leave no trace: back in 2D the camera stands at the origin
    // again.
    EXPECT_EQ(camera->getPosition3D(), Vec3(0.0f, 0.0f, 0.0f));
}

TEST_F(SceneTest, ADeadSceneStopsListeningForProjectionChanges) {
    Scene* other = Scene::create();
    other->retain();
    // Cancels the retain() above, so the pool holds the last reference and clearing it destroys
    // the scene.
    other->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Would reach the dead scene if its listener had stayed.
    director->setProjection(Director::Projection::_3D);
    // The living scene has to follow the same event, which proves that the event was really sent.
    EXPECT_EQ(scene->getDefaultCamera()->getType(), Camera::Type::PERSPECTIVE);
}

TEST_F(SceneTest, CamerasJoinAndLeaveTheListWithTheTree) {
    scene->onEnter();
    Camera* camera = addCamera(2, 0);
    EXPECT_EQ(scene->getCameras().size(), 2u);
    camera->removeFromParent();
    EXPECT_EQ(scene->getCameras().size(), 1u);

    // A camera deeper in the tree joins too.
    auto* holder = new Node();
    scene->addChild(holder);
    holder->release();
    Camera* nested = Camera::create();
    holder->addChild(nested);
    ASSERT_EQ(scene->getCameras().size(), 2u);
    // Removing the holder makes its whole subtree exit, and so the nested camera leaves the list
    // without being removed itself.
    holder->removeFromParent();
    EXPECT_EQ(scene->getCameras().size(), 1u);
}

TEST_F(SceneTest, ACameraThatDiesLeavesTheList) {
    auto* camera = new Camera();
    // Registers the camera without adding it to the tree, so no exit from the tree can take it off
    // the list; its destruction has to.
    camera->setScene(scene);
    ASSERT_EQ(scene->getCameras().size(), 1u);
    // This is the only reference, so the camera is destroyed here.
    camera->release();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneTest, ACameraOutlivingItsSceneForgetsIt) {
    auto* camera = new Camera();
    // Not retained, so the pool alone keeps this scene alive and clearing the pool ends it. The
    // camera comes from new and is not in the pool, so it lives on.
    Scene* other = Scene::create();
    camera->setScene(other);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The scene is gone; the camera must not reach into it.
    camera->setDepth(4);
    // Joining another scene makes the camera leave its former one, which must not follow a pointer
    // to the dead scene.
    camera->setScene(scene);
    EXPECT_EQ(scene->getCameras().size(), 1u);
    camera->release();
    EXPECT_TRUE(scene->getCameras().empty());
}

TEST_F(SceneTest, ACameraRemovedDuringAnotherPassIsNotRenderedAndNotLeaked) {
    scene->onEnter();
    // Depth 1 puts this camera after the default one, so it is removed before its own pass begins.
    Camera* doomed = addCamera(2, 1);
    DrawRecorder* node = addRecorder(scene, "node", 3);
    bool removed = false;
    node->onDraw = [&] {
        if (!removed) {
            removed = true;
            // The scene holds the only reference: this destroys the camera
            // once the frame lets go of it.
            doomed->removeFromParent();
        }
    };
    // Takes away the pool's reference from Camera::create(). Without this the pool would keep the
    // camera alive and the test would not cover its destruction during a frame.
    PoolManager::getInstance()->getCurrentPool()->clear();
    render();
    // The node's mask of 3 also matches flag 2, so a pass of the removed camera would have shown
    // up here.
    EXPECT_EQ(cameraFlagsOfDraws(), (std::vector<int>{1}));
    EXPECT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
}

TEST_F(SceneTest, EveryEyeGetsItsProjectionStackPushedAndPopped) {
    scene->onEnter();
    const Mat4 eyes[2] = {Mat4::IDENTITY, Mat4::IDENTITY};
    // Makes one projection stack per eye, so that index 1 exists before it is read below.
    director->initProjectionMatrixStack(2);
    const Mat4 before0 = director->getProjectionMatrix(0);
    const Mat4 before1 = director->getProjectionMatrix(1);
    Mat4 seen1;
    DrawRecorder* node = addRecorder(scene, "node");
    node->onDraw = [&] { seen1 = director->getProjectionMatrix(1); };
    scene->render(nullptr, eyes, nullptr, 2);
    // The eye transforms are identity matrices, so the second eye sees exactly the camera's own
    // view projection.
    EXPECT_EQ(seen1, scene->getDefaultCamera()->getViewProjectionMatrix());
    EXPECT_EQ(director->getProjectionMatrix(0), before0);
    EXPECT_EQ(director->getProjectionMatrix(1), before1);
}

TEST_F(SceneTest, TheRunningScenesDefaultCameraIsTheClassWideDefault) {
    // The scene already has a default camera, but that does not count until the director runs the
    // scene.
    EXPECT_EQ(Camera::getDefaultCamera(), nullptr);
    director->runWithScene(scene);
    director->mainLoop();
    EXPECT_EQ(Camera::getDefaultCamera(), scene->getDefaultCamera());
}

TEST_F(SceneTest, EachCameraPassGivesTheRendererItsViewAndOnlyTheRunningDefaultCameraCulls) {
    std::vector<RenderPassView> views;
    // One node per camera: mask 1 is drawn by the default camera alone and mask 2 by the second
    // alone. So views[0] and views[1] each belong to a known pass.
    for (const uint16_t mask : {uint16_t{1}, uint16_t{2}}) {
        auto* node = new PassViewRecorder(&views);
        node->setCameraMask(mask);
        scene->addChild(node);
        node->release();
    }
    Camera* second = addCamera(2, 1);
    director->runWithScene(scene);
    director->mainLoop();

    ASSERT_EQ(views.size(), 2u);
    Camera* first = scene->getDefaultCamera();
    EXPECT_TRUE(views[0].culls);
    EXPECT_EQ(views[0].view, first->getViewMatrix());
    EXPECT_EQ(views[0].viewProjection, first->getViewProjectionMatrix());
    EXPECT_EQ(views[0].windowSize.width, 960.0f);
    EXPECT_EQ(views[0].windowSize.height, 640.0f);
    EXPECT_EQ(views[0].visibleRect.size.width, 960.0f);
    EXPECT_EQ(views[0].visibleRect.size.height, 640.0f);
    EXPECT_FALSE(views[1].culls);
    EXPECT_EQ(views[1].viewProjection, second->getViewProjectionMatrix());
    // The view is withdrawn after the frame, so code outside a pass cannot pick up stale matrices.
    EXPECT_EQ(director->getRenderer()->getPassView(), nullptr);
}

TEST_F(SceneTest, ASceneThatIsNotRunningDoesNotCull) {
    std::vector<RenderPassView> views;
    auto* node = new PassViewRecorder(&views);
    scene->addChild(node);
    node->release();
    // Entering by hand makes the scene active but not the director's running scene, and culling
    // depends on the latter.
    scene->onEnter();
    // A real renderer is needed here, because the view of the pass is read from it.
    Renderer* renderer = director->getRenderer();
    scene->render(renderer, Mat4::IDENTITY, nullptr);
    ASSERT_EQ(views.size(), 1u);
    EXPECT_FALSE(views[0].culls);
    EXPECT_EQ(renderer->getPassView(), nullptr);
}

}  // namespace
}  // namespace lark
