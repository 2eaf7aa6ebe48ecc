// Shared pieces of the node tests: a fixture that gives each test a fresh
// director and leaves no script engine or autoreleased object behind, and a
// node that notes its life-cycle calls and draws in a journal.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

using Journal = std::vector<std::string>;

class JournalNode : public Node {
public:
    JournalNode(std::string name, Journal* journal) : _label(std::move(name)), _journal(journal) {
        setName(_label);
    }

    static JournalNode* create(const std::string& name, Journal* journal) {
        auto* node = new JournalNode(name, journal);
        node->autorelease();
        return node;
    }

    void onEnter() override {
        note("enter");
        Node::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("didFinish");
        Node::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("didStart");
        Node::onExitTransitionDidStart();
    }
    void onExit() override {
        note("exit");
        Node::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Node::cleanup();
    }
    void draw(Renderer*, const Mat4&, uint32_t) override { note("draw"); }

    void note(const char* what) { _journal->push_back(_label + "." + what); }

private:
    std::string _label;
    Journal* _journal;
};

class NodeFixture : public ::testing::Test {
protected:
    void SetUp() override {
        lark::test::shutDownDirector();
        director = Director::getInstance();
    }

    void TearDown() override {
        Camera::setVisitingCamera(nullptr);
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        lark::test::shutDownDirector();
    }

    Director* director = nullptr;
    Journal journal;
};

}  // namespace test
}  // namespace lark
