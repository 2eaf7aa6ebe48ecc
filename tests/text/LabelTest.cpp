// Label: defaults, font sources, text setters under hostile input, letters
// handed out, effects' bookkeeping and atlas purges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/math/SaturatingCast.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/text/Label.h"
#include "lark/text/LabelLetter.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestRenderer.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

class LabelTest : public test::TextGLTest {};

TEST(SaturatingIntTest, FloatsBeyondTheIntRangeHoldAtItsEnds) {
    const std::pair<float, int32_t> cases[] = {
        {3e9f, INT32_MAX}, {2147483648.0f, INT32_MAX}, {-3e9f, INT32_MIN},    {23.9f, 23},
        {-23.9f, -23},     {std::nanf(""), 0},         {INFINITY, INT32_MAX},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingInt(c.first), c.second) << c.first;
    }
}

TEST_F(LabelTest, SystemFontSizesBeyondTheIntRangeStayDefined) {
    // A size a file gave as the largest int reads back as 2^31 in a float.
    for (float size : {2147483648.0f, 3e9f, -3e9f}) {
        Label* label = Label::createWithSystemFont("12", "Helvetica", size);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(std::isfinite(label->getContentSize().width)) << size;
    }
}

TEST_F(LabelTest, ANewLabelIsAnEmptyHelveticaSystemFontLabel) {
    Label* label = Label::create();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getSystemFontName(), "Helvetica");
    EXPECT_EQ(label->getSystemFontSize(), 12.0f);
    EXPECT_EQ(label->getLabelType(), Label::LabelType::STRING_TEXTURE);
    EXPECT_EQ(label->getOverflow(), Label::Overflow::NONE);
    EXPECT_TRUE(label->isWrapEnabled());
    EXPECT_EQ(label->getBMFontSize(), -1.0f);
    EXPECT_EQ(label->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_EQ(label->getHorizontalAlignment(), TextHAlignment::LEFT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(label->getBlendFunc().src, BlendFunc::ALPHA_PREMULTIPLIED.src);
    EXPECT_EQ(label->getDescription(), "<Label | Tag = -1, Label = >");
    EXPECT_EQ(label->getStringNumLines(), 0);
}

TEST_F(LabelTest, TheSameTextDoesNotMarkTheContentDirty) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    EXPECT_FALSE(label->isContentDirty());
    label->setString("ab");
    EXPECT_FALSE(label->isContentDirty());
    label->setString("abc");
    EXPECT_TRUE(label->isContentDirty());
}

TEST_F(LabelTest, AMissingFontFileGivesNoLabel) {
    test::LogCapture log;
    EXPECT_EQ(Label::createWithTTF("ab", "/no/such/font.ttf", 16), nullptr);
    EXPECT_EQ(Label::createWithBMFont("/no/such/font.fnt", "ab"), nullptr);
}

TEST_F(LabelTest, AnOutlineTurnsTheDistanceFieldOff) {
    TTFConfig config(test::kDejaVuSans, 16);
    config.outlineSize = 2;
    config.distanceFieldEnabled = true;
    Label* label = Label::createWithTTF(config, "a");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_FALSE(label->getTTFConfig().distanceFieldEnabled);
}

// Ill-formed UTF-8 and texts longer than one atlas can draw: a log line
// and the label as it was, through every setter that takes text.
TEST_F(LabelTest, HostileTextsLeaveTheLabelUnchanged) {
    const std::string hostile[] = {
        std::string("a\xC3", 2),          // truncated sequence
        std::string("\xC0\xAF", 2),       // overlong '/'
        std::string("\xED\xA0\x80", 3),   // a surrogate
        std::string("\xF4\x90\x80\x80"),  // above U+10FFFF
        std::string("\xFF"),
        std::string(1 << 20, 'x'),  // 1 MB
    };
    Label* ttf = Label::createWithTTF("keep", test::kDejaVuSans, 16);
    ASSERT_NE(ttf, nullptr);
    Label* system = Label::createWithSystemFont("keep", "DejaVu Sans", 16);
    ASSERT_NE(system, nullptr);
    for (Label* label : {ttf, system}) {
        const Size before = label->getContentSize();
        for (const std::string& text : hostile) {
            test::LogCapture log;
            label->setString(text);
            EXPECT_TRUE(log.contains("Label::setString")) << text.size();
            EXPECT_EQ(label->getString(), "keep");
            EXPECT_EQ(label->getStringLength(), 4);
            EXPECT_TRUE(label->getContentSize().equals(before));
        }
    }
    // The longest text a label takes is still taken.
    ttf->setString(std::string(Label::kMaxTextLength, 'i'));
    EXPECT_EQ(ttf->getStringLength(), static_cast<int>(Label::kMaxTextLength));
}

TEST_F(LabelTest, LettersAreHandedOutOnlyForLaidOutUnitsWithDefinitions) {
    Label* system = Label::createWithSystemFont("ab", "DejaVu Sans", 16);
    EXPECT_EQ(system->getLetter(0), nullptr);

    // U+4E2D is not in DejaVu Sans.
    Label* label = Label::createWithTTF(u8"a b\u4E2D", test::kDejaVuSans, 16);
    ASSERT_NE(label, nullptr);
    Sprite* a = label->getLetter(0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(label->getLetter(0), a);
    EXPECT_NE(dynamic_cast<LabelLetter*>(a), nullptr);
    EXPECT_EQ(a->getParent(), label);
    EXPECT_GT(a->getContentSize().width, 0.0f);

    Sprite* space = label->getLetter(1);
    ASSERT_NE(space, nullptr);
    EXPECT_TRUE(space->getContentSize().equals(Size::ZERO));

    EXPECT_EQ(label->getLetter(3), nullptr);
    for (int index : {-1, -100, 4, 1000, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(label->getLetter(index), nullptr) << index;
    }
}

TEST_F(LabelTest, AHandedOutLetterMovesItsQuad) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(label, nullptr);
    Sprite* b = label->getLetter(1);
    ASSERT_NE(b, nullptr);
    TextureAtlas* atlas = label->getBatchNodes().at(0)->getTextureAtlas();
    const int64_t index = b->getAtlasIndex();
    ASSERT_GE(index, 0);
    const float before = atlas->getQuads()[index].bl.vertices.x;
    b->setPosition(b->getPosition() + Vec2(5, 0));
    b->updateTransform();
    EXPECT_NEAR(atlas->getQuads()[index].bl.vertices.x, before + 5.0f, 1e-3);
    b->setVisible(false);
    EXPECT_EQ(atlas->getQuads()[index].bl.colors.a, 0);
    b->setVisible(true);
    EXPECT_EQ(atlas->getQuads()[index].bl.colors.a, 255);
    // Letters past a shorter text are dropped.
    label->setString("a");
    label->getContentSize();
    EXPECT_EQ(b->getParent(), nullptr);
}

TEST_F(LabelTest, OneBatchNodeReservesAQuadPerUnit) {
    Label* label = Label::createWithTTF(std::string(100, 'a'), test::kDejaVuSans, 12);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    ASSERT_EQ(label->getBatchNodes().size(), 1u);
    EXPECT_GE(label->getBatchNodes()[0]->getTextureAtlas()->getCapacity(), 100);
    EXPECT_EQ(label->getBatchNodes()[0]->getTextureAtlas()->getTotalQuads(), 100);
}

TEST_F(LabelTest, TheOnlyLabelOfAnAtlasTakesItAwayWithIt) {
    const size_t before = FontAtlasCache::size();
    auto* label = new Label();
    ASSERT_TRUE(label->setTTFConfig(TTFConfig(test::kDejaVuSans, 31)));
    EXPECT_EQ(FontAtlasCache::size(), before + 1);
    label->setString("x");
    label->getContentSize();
    label->release();
    EXPECT_EQ(FontAtlasCache::size(), before);
}

TEST_F(LabelTest, BoldAddsItsKerningOnce) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(label, nullptr);
    label->disableEffect();
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f);
    label->enableBold();
    label->enableBold();
    EXPECT_EQ(label->getAdditionalKerning(), 1.0f);
    EXPECT_TRUE(label->isShadowEnabled());
    label->disableEffect(LabelEffect::BOLD);
    EXPECT_EQ(label->getAdditionalKerning(), 0.0f);
    EXPECT_FALSE(label->isShadowEnabled());
}

TEST_F(LabelTest, EffectsOnTheirLabelTypes) {
    Label* ttf = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(ttf, nullptr);
    ttf->enableOutline(Color4B(255, 0, 0, 255), 2);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::OUTLINE);
    FontAtlas* outlined = ttf->getFontAtlas();
    ttf->enableOutline(Color4B(0, 255, 0, 255), 2);
    EXPECT_EQ(ttf->getFontAtlas(), outlined);
    EXPECT_EQ(ttf->getEffectColor().g, 1.0f);
    ttf->disableEffect(LabelEffect::OUTLINE);
    EXPECT_EQ(ttf->getLabelEffectType(), LabelEffect::NORMAL);
    EXPECT_EQ(ttf->getTTFConfig().outlineSize, 0);

    ttf->enableUnderline();
    ASSERT_NE(ttf->getUnderlineNode(), nullptr);
    EXPECT_EQ(ttf->getUnderlineNode()->getLocalZOrder(), 100000);
    ttf->enableItalics();
    EXPECT_EQ(ttf->getRotationSkewX(), 12.0f);
    ttf->disableEffect();
    EXPECT_EQ(ttf->getUnderlineNode(), nullptr);
    EXPECT_EQ(ttf->getRotationSkewX(), 0.0f);

    Label* fnt = Label::createWithBMFont(test::fixturePath("bmfont/ui/a.fnt"), "AB");
    ASSERT_NE(fnt, nullptr);
    fnt->enableGlow(Color4B(255, 255, 0, 255));
    EXPECT_EQ(fnt->getLabelEffectType(), LabelEffect::NORMAL);
}

// The purge a label hears: it gives the atlas back and, on the reset,
// takes a fresh one and lays its text out again.
TEST_F(LabelTest, APurgeHandsTheLabelAFreshAtlas) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 17);
    ASSERT_NE(label, nullptr);
    Sprite* letter = label->getLetter(0);
    ASSERT_NE(letter, nullptr);
    FontAtlasCache::purgeCachedData();
    ASSERT_NE(label->getFontAtlas(), nullptr);
    label->getContentSize();
    ASSERT_EQ(label->getBatchNodes().size(), 1u);
    EXPECT_EQ(label->getBatchNodes()[0]->getTexture(), label->getFontAtlas()->getTexture(0));
    EXPECT_EQ(label->getLetter(0), letter);
    EXPECT_EQ(letter->getTexture(), label->getFontAtlas()->getTexture(0));
}

// During a scene transition the event dispatcher is off, so the label
// does not hear the purge: it notices on its next layout or visit that its
// pages are not the atlas's any more and takes a fresh atlas itself.
TEST_F(LabelTest, APurgeNotHeardIsNoticedBeforeTheNextDraw) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 19);
    Label* other = Label::createWithTTF("cd", test::kDejaVuSans, 19);
    ASSERT_NE(label, nullptr);
    ASSERT_NE(other, nullptr);
    label->getContentSize();
    other->getContentSize();
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    dispatcher->setEnabled(false);
    FontAtlasCache::purgeCachedData();
    dispatcher->setEnabled(true);
    EXPECT_EQ(FontAtlasCache::size(), 0u);

    test::LogCapture log;
    label->setString("abc");
    label->getContentSize();
    EXPECT_TRUE(log.contains("purged"));
    ASSERT_NE(label->getFontAtlas(), nullptr);
    ASSERT_EQ(label->getBatchNodes().size(), 1u);
    EXPECT_EQ(label->getBatchNodes()[0]->getTexture(), label->getFontAtlas()->getTexture(0));
    EXPECT_EQ(FontAtlasCache::size(), 1u);

    // The other label notices when it is visited.
    auto renderer = test::makeTestRenderer();
    other->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_EQ(other->getFontAtlas(), label->getFontAtlas());
    EXPECT_EQ(other->getBatchNodes()[0]->getTexture(), other->getFontAtlas()->getTexture(0));
}

// A director reset drops every listener of the dispatcher while labels may
// still live in the scene it then clears: the label must not reach for the
// listeners it registered once they have gone.
TEST_F(LabelTest, ALabelOutlivingTheDispatchersListenersLeavesCleanly) {
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(label, nullptr);
    label->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    Director::getInstance()->getEventDispatcher()->removeAllEventListeners();
    label->release();
}

// The director's reset drops every event listener before it releases the
// scenes; a label of the running scene still gives its two listeners back
// when the scene takes it down (a freed listener shows under AddressSanitizer).
TEST_F(LabelTest, ALabelOfTheRunningSceneSurvivesTheDirectorsReset) {
    Director* director = Director::getInstance();
    Scene* scene = Scene::create();
    Label* label = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(label, nullptr);
    scene->addChild(label);
    director->runWithScene(scene);
    director->mainLoop();
    ASSERT_EQ(director->getRunningScene(), scene);
    test::shutDownDirector();
    EXPECT_EQ(Director::getInstance()->getRunningScene(), nullptr);
}

}  // namespace
}  // namespace lark
