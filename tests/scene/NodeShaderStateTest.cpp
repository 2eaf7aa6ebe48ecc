// A shader state shared between nodes (the cache's states, a copied
// sprite's) is bound to the last node that took it; that node going, or
// taking another state, leaves the state bound to no node rather than to a
// freed one.
#include <gtest/gtest.h>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/Node.h"
#include "tests/support/DirectorGLTest.h"

namespace lark {
namespace {

class NodeShaderStateTest : public test::DirectorGLTest {
protected:
    GLProgram* program() {
        return GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    }
};

TEST_F(NodeShaderStateTest, TheStateForgetsTheNodeThatLetsItGo) {
    GLProgramState* state = GLProgramState::create(program());
    ASSERT_NE(state, nullptr);
    state->retain();
    struct Case {
        const char* how;
        void (*letGo)(Node* node, GLProgramState* other);
    };
    GLProgramState* other = GLProgramState::create(program());
    ASSERT_NE(other, nullptr);
    const Case cases[] = {
        {"dies", [](Node* node, GLProgramState*) { node->release(); }},
        {"takes another state",
         [](Node* node, GLProgramState* next) {
             node->setGLProgramState(next);
             node->release();
         }},
        {"takes another program",
         [](Node* node, GLProgramState*) {
             node->setGLProgram(
                 GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR));
             node->release();
         }},
    };
    for (const Case& c : cases) {
        Node* first = new Node();
        Node* last = new Node();
        first->setGLProgramState(state);
        last->setGLProgramState(state);
        ASSERT_EQ(state->getNodeBinding(), last) << c.how;
        c.letGo(last, other);
        EXPECT_EQ(state->getNodeBinding(), nullptr) << c.how;
        // A node that is not bound leaves the binding alone.
        first->setGLProgramState(state);
        Node* again = new Node();
        again->setGLProgramState(state);
        first->release();
        EXPECT_EQ(state->getNodeBinding(), again) << c.how;
        again->release();
        EXPECT_EQ(state->getNodeBinding(), nullptr) << c.how;
    }
    state->release();
}

}  // namespace
}  // namespace lark
