// The fixture of the menu tests without GL: a headless director with a
// 960 x 640 window running a scene (whose default camera the touch dispatch
// visits), a menu in it, and touches sent through the director's event
// dispatcher at points given in GL coordinates.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/EventTouch.h"
#include "lark/base/PoolManager.h"
#include "lark/base/Touch.h"
#include "lark/menu/Menu.h"
#include "lark/menu/MenuItem.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "tests/support/FingerTouches.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

constexpr float kWindowWidth = 960.0f;
constexpr float kWindowHeight = 640.0f;

class MenuTest : public ::testing::Test, public FingerTouches {
protected:
    MenuTest() : FingerTouches(kWindowHeight) {}

    void SetUp() override {
        scene = startHeadlessDirectorWithScene(Size(kWindowWidth, kWindowHeight));
        director = Director::getInstance();
        dispatcher = director->getEventDispatcher();
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        shutDownDirector();
    }

    // A plain item of the given size that notes its activations in `calls`
    // under `name`.
    MenuItem* item(const std::string& name, float width = 100.0f, float height = 40.0f) {
        MenuItem* made = MenuItem::create([this, name](Ref*) { calls.push_back(name); });
        made->setContentSize(Size(width, height));
        return made;
    }

    // A menu of the items in the running scene.
    Menu* menuOf(const std::vector<MenuItem*>& items) {
        Vector<MenuItem*> list;
        for (MenuItem* entry : items) {
            list.pushBack(entry);
        }
        Menu* menu = Menu::createWithArray(list);
        scene->addChild(menu);
        return menu;
    }

    // Touches go through the director's dispatcher.
    EventDispatcher* touchDispatcher() const override { return dispatcher; }

    // Steps every running action by dt seconds; an action started since the
    // last step only starts in its first step, so it is stepped once more.
    void step(float dt) { director->getActionManager()->update(dt); }
    void stepNew(float dt) {
        step(0.0f);
        step(dt);
    }

    Director* director = nullptr;
    EventDispatcher* dispatcher = nullptr;
    Scene* scene = nullptr;
    std::vector<std::string> calls;
};

}  // namespace test
}  // namespace lark
