// A director for tests: a GL view without a screen that renders scenes
// through the scene graph, notes what the director asks of it in a journal
// and gives up its reference when ended (as the platform view does), and a
// way to shut the director down between tests. Its scissor calls work on
// the current GL context, one pixel per point, and note every box set.
#pragma once

#include <string>
#include <vector>

#include "lark/base/GLViewProtocol.h"
#include "lark/gl/ScissorBox.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"

namespace lark {
namespace test {

class HeadlessGLView : public GLViewProtocol {
public:
    HeadlessGLView(const Size& designSize, std::vector<std::string>* journal)
        : _designSize(designSize), _journal(journal) {}

    const Size& getDesignResolutionSize() const override { return _designSize; }
    Size getVisibleSize() const override { return _designSize; }
    Vec2 getVisibleOrigin() const override { return Vec2::ZERO; }
    void setViewPortInPoints(float x, float y, float w, float h) override {
        viewport[0] = x;
        viewport[1] = y;
        viewport[2] = w;
        viewport[3] = h;
        // As the platform view does: cameras set the GL viewport from this
        // when they draw into the view.
        Camera::setDefaultViewport(x, y, w, h);
    }
    void pollEvents() override { note("view.poll"); }
    void renderScene(Scene* scene, Renderer* renderer) override {
        note("view.render");
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }
    void swapBuffers() override { note("view.swap"); }
    void setAnimationInterval(float interval) override { animationInterval = interval; }
    bool isScissorEnabled() const override { return gl::isScissorTestEnabled(); }
    Rect getScissorRect() const override { return gl::getScissorBoxInPixels(); }
    void setScissorInPoints(float x, float y, float w, float h) override {
        scissorBoxes.emplace_back(x, y, w, h);
        gl::setScissorBoxInPixels(x, y, w, h);
    }
    void end() override {
        note("view.end");
        release();
    }

    float viewport[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // The last interval the director handed over; -1 before any.
    float animationInterval = -1.0f;
    // Every scissor box set, in order.
    std::vector<Rect> scissorBoxes;

private:
    void note(const char* entry) {
        if (_journal != nullptr) {
            _journal->push_back(entry);
        }
    }

    Size _designSize;
    std::vector<std::string>* _journal;
};

// Shuts the current director down (its destructor runs), so that the next
// getInstance() builds a fresh one.
inline void shutDownDirector() {
    Director* director = Director::getInstance();
    director->end();
    director->mainLoop();
}

// A fresh director whose view is a headless one of `designSize`.
inline Director* startHeadlessDirector(const Size& designSize) {
    shutDownDirector();
    Director* director = Director::getInstance();
    auto* view = new HeadlessGLView(designSize, nullptr);
    director->setOpenGLView(view);
    view->release();
    return director;
}

// A fresh headless director with its event dispatcher on, running an empty
// scene that one frame has put on stage (so touches reach its nodes through
// its default camera).
inline Scene* startHeadlessDirectorWithScene(const Size& designSize) {
    Director* director = startHeadlessDirector(designSize);
    director->getEventDispatcher()->setEnabled(true);
    Scene* scene = Scene::create();
    director->runWithScene(scene);
    director->mainLoop();
    return scene;
}

}  // namespace test
}  // namespace lark
