/*
 * Checks render state blocks, first as plain data and then against a real GL context. A block
 * holds values together with bits for the states that differ from the defaults, set through typed
 * setters or from text. RenderState objects form a parent chain, and bind applies the blocks of
 * that chain and restores what an earlier one changed. The GL tests share the static default block
 * and the context's own state, which the fixture resets together before and after each test.
 */
#include <gtest/gtest.h>

#include "lark/renderer/RenderState.h"
#include "lark/renderer/RenderStateBlock.h"
#include "lark/scene/Director.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"

namespace lark {
namespace {

using Block = RenderState::StateBlock;

TEST(RenderStateBlock, NewBlockHasNoBitsAndBlendToggles) {
    Block* block = new Block();
    EXPECT_EQ(block->getBits(), 0);
    EXPECT_TRUE(block->isDepthTestEnabled());
    EXPECT_EQ(block->getDepthFunction(), static_cast<GLenum>(GL_LESS));
    // Blending is on by default, so turning it off records the bit and turning it on again removes
    // it.
    block->setBlend(false);
    EXPECT_EQ(block->getBits(), Block::RS_BLEND);
    block->setBlend(true);
    EXPECT_EQ(block->getBits(), 0);
    block->release();
}

TEST(RenderStateBlock, KnowsTheKeysMaterialFilesMayWrite) {
    for (const char* key : {"blend", "blendSrc", "blendDst", "cullFace", "cullFaceSide", "frontFace",
                            "depthTest", "depthWrite", "depthFunc"}) {
        EXPECT_TRUE(Block::isStateProperty(key)) << key;
    }
    // Keys must match whole and in the same case: neither Blend nor blendy passes for blend.
    for (const char* key : {"Blend", "blendy", "stencilTest", ""}) {
        EXPECT_FALSE(Block::isStateProperty(key)) << key;
    }
}

TEST(RenderStateBlock, StatePropertiesFromText) {
    struct Case {
        const char* key;
        const char* value;
        int64_t bits;
    };
    // The bits are those left in a new block. Just the lower-case word true switches the depth
    // test on: True reads as off, which differs from the default of on and so records a bit. The
    // unknown side and the unknown key leave nothing recorded.
    const Case cases[] = {
        {"depthTest", "True", Block::RS_DEPTH_TEST},
        {"depthTest", "true", 0},
        {"cullFaceSide", "sideways", 0},
        {"cullFaceSide", "front", Block::RS_CULL_FACE_SIDE},
        {"depthFunc", "lequal", Block::RS_DEPTH_FUNC},
        {"frontFace", "cw", Block::RS_FRONT_FACE},
        {"cullFace", "true", Block::RS_CULL_FACE},
        {"depthWrite", "true", Block::RS_DEPTH_WRITE},
        {"unknownKey", "true", 0},
    };
    for (const Case& c : cases) {
        Block* block = new Block();
        block->setStateProperty(c.key, c.value);
        EXPECT_EQ(block->getBits(), c.bits) << c.key << "=" << c.value;
        block->release();
    }
    Block* block = new Block();
    block->setStateProperty("depthFunc", "lequal");
    EXPECT_EQ(block->getDepthFunction(), static_cast<GLenum>(GL_LEQUAL));
    block->setStateProperty("blendSrc", "src_alpha");
    block->setStateProperty("blendDst", "one_minus_src_alpha");
    EXPECT_EQ(block->getBlendSrc(), static_cast<GLenum>(GL_SRC_ALPHA));
    EXPECT_EQ(block->getBlendDst(), static_cast<GLenum>(GL_ONE_MINUS_SRC_ALPHA));
    EXPECT_TRUE(block->getBits() & Block::RS_BLEND_FUNC);
    // Unlike the word true, factor names are accepted in upper case. ONE and ZERO are the default
    // pair, so once both are back the blend function bit goes.
    block->setStateProperty("blendSrc", "ONE");
    block->setStateProperty("blendDst", "ZERO");
    EXPECT_FALSE(block->getBits() & Block::RS_BLEND_FUNC);
    block->setStateProperty("blendSrc", "bogus");
    EXPECT_EQ(block->getBlendSrc(), static_cast<GLenum>(GL_ONE));
    block->release();
}

TEST(RenderStateBlock, CopyIntoCopiesBits) {
    Block* a = new Block();
    Block* b = new Block();
    a->setCullFace(true);
    a->setDepthFunction(GL_ALWAYS);
    a->copyInto(b);
    EXPECT_EQ(b->getBits(), a->getBits());
    EXPECT_TRUE(b->isCullFaceEnabled());
    EXPECT_EQ(b->getDepthFunction(), static_cast<GLenum>(GL_ALWAYS));
    a->release();
    b->release();
}

TEST(RenderStateChain, TopmostWalksTheParents) {
    RenderState* material = new RenderState();
    RenderState* technique = new RenderState();
    RenderState* pass = new RenderState();
    technique->setParent(material);
    pass->setParent(technique);
    // getTopmost climbs from the pass and stops below the given ancestor. Passing the last result
    // back in walks down the chain, material, technique, pass, and ends with nullptr.
    EXPECT_EQ(pass->getTopmost(nullptr), material);
    EXPECT_EQ(pass->getTopmost(material), technique);
    EXPECT_EQ(pass->getTopmost(technique), pass);
    EXPECT_EQ(pass->getTopmost(pass), nullptr);
    material->release();
    technique->release();
    pass->release();
}

class RenderStateGLTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        // No context means no GL calls may follow. TearDown has the same check, because it runs
        // even when SetUp stopped early.
        if (context == nullptr) {
            return;
        }
        // A fresh default block that matches GL's real state.
        RenderState::finalize();
        RenderState::initialize();
        // Set directly in GL: a fresh block records nothing, so it would not undo a state an
        // earlier test left on.
        glDisable(GL_CULL_FACE);
        glDepthFunc(GL_LESS);
    }
    void TearDown() override {
        if (context != nullptr) {
            RenderState::finalize();
            RenderState::initialize();
            glDisable(GL_CULL_FACE);
            glDepthFunc(GL_LESS);
        }
        test::GLTest::TearDown();
    }
};

TEST_F(RenderStateGLTest, RestoreDefaultsWithNothingRecordedMakesNoCall) {
    test::GLCallJournal journal;
    Block::restoreDefaults(0);
    EXPECT_TRUE(journal.entries.empty());
}

TEST_F(RenderStateGLTest, PassChainAppliesAndRestores) {
    RenderState* material = new RenderState();
    RenderState* technique = new RenderState();
    RenderState* pass = new RenderState();
    technique->setParent(material);
    pass->setParent(technique);
    material->getStateBlock()->setCullFace(true);
    pass->getStateBlock()->setDepthFunction(GL_ALWAYS);
    // The cull flag comes from the material at the top and the depth function from the pass, so
    // both showing up proves that both ends of the chain are applied.
    pass->bind(nullptr);
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_TRUE);
    EXPECT_EQ(func, GL_ALWAYS);

    RenderState* plainMaterial = new RenderState();
    RenderState* plainPass = new RenderState();
    // This chain sets nothing itself. Binding it must still turn culling off and bring GL_LESS
    // back, since the default block remembers what the first chain changed; afterwards its bits
    // are 0 again.
    plainPass->setParent(plainMaterial);
    plainPass->bind(nullptr);
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(glIsEnabled(GL_CULL_FACE), GL_FALSE);
    EXPECT_EQ(func, GL_LESS);
    EXPECT_EQ(RenderState::getDefaultStateBlock()->getBits(), 0);
    for (RenderState* s : {material, technique, pass, plainMaterial, plainPass}) {
        s->release();
    }
}

}  // namespace
}  // namespace lark
