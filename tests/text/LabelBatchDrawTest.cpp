// Plain TrueType labels drawn through the renderer's batching: the pixels
// equal the label's own drawing, labels of one font and colour share one
// draw call per atlas page, and the shared colour states stay bounded and
// alive for the frame that queued them.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/scene/Node.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"
#include "lark/text/TextColorStateCache.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/PixelCheck.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

using test::kSurfaceSize;

class LabelBatchDrawTest : public test::AtlasGLTest {
protected:
    // A flush-driven renderer (llvmpipe) also cuts a long batch into
    // chunks it flushes one by one; counting merges wants it off.
    test::PixelRect draw(Node* node, bool flushDriven = true) {
        startDrawing();
        renderer->setFlushDriven(renderer->isFlushDriven() && flushDriven);
        test::GLCallJournal journal;
        render(node);
        drawCalls = journal.count("glDrawElements");
        return test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    }

    // A label drawn by its own passes: a private program state keeps it off
    // the batched path, with the same program and colour.
    static void drawItselfAlways(Label* label) {
        label->setGLProgramState(GLProgramState::create(label->getGLProgram()));
    }

    size_t drawCalls = 0;
};

struct LookCase {
    const char* name;
    Color4B color;
    Vec2 position;
    float rotation;
    float scale;
    bool distanceField;
};

TEST_F(LabelBatchDrawTest, ABatchedLabelDrawsTheSamePixelsAsItsOwnDrawing) {
    const LookCase cases[] = {
        {"white", Color4B(255, 255, 255, 255), Vec2(3, 20), 0.0f, 1.0f, false},
        {"translucent orange, half-pixel position", Color4B(255, 128, 0, 160), Vec2(3.5f, 20.25f), 0.0f, 1.0f,
         false},
        {"rotated and scaled", Color4B(40, 200, 90, 255), Vec2(10, 8), 20.0f, 1.5f, false},
        {"distance field", Color4B(200, 60, 220, 255), Vec2(2, 18), 0.0f, 1.0f, true},
    };
    for (const LookCase& look : cases) {
        SCOPED_TRACE(look.name);
        auto make = [&look]() {
            TTFConfig config(test::kDejaVuSans, 18);
            config.distanceFieldEnabled = look.distanceField;
            Label* label = Label::createWithTTF(config, "Tg&8");
            label->setAnchorPoint(Vec2::ZERO);
            label->setPosition(look.position);
            label->setRotation(look.rotation);
            label->setScale(look.scale);
            label->setTextColor(look.color);
            return label;
        };
        Label* batched = make();
        ASSERT_NE(batched, nullptr);
        const test::PixelRect batchedPixels = draw(batched);
        EXPECT_EQ(drawCalls, 1u);
        EXPECT_TRUE(batched->getLastDrawPasses().empty()) << "the label drew itself";

        Label* own = make();
        drawItselfAlways(own);
        const test::PixelRect ownPixels = draw(own);
        EXPECT_EQ(own->getLastDrawPasses(), (std::vector<int>{-1}));
        EXPECT_GT(test::countPixels(ownPixels, [](const Color4B& c) { return c.r + c.g + c.b > 0; }), 20);
        EXPECT_TRUE(test::samePixels(batchedPixels, ownPixels));
    }
}

TEST_F(LabelBatchDrawTest, AChangedTextColourIsDrawnInTheNewColour) {
    Label* label = Label::createWithTTF("H", test::kDejaVuSans, 30);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(10, 10);
    label->setTextColor(Color4B(255, 0, 0, 255));
    const test::PixelRect red = draw(label);
    label->setTextColor(Color4B(0, 0, 255, 255));
    const test::PixelRect blue = draw(label);
    const auto isRed = [](const Color4B& c) { return c.r == 255 && c.g == 0 && c.b == 0; };
    const auto isBlue = [](const Color4B& c) { return c.r == 0 && c.g == 0 && c.b == 255; };
    EXPECT_GT(test::countPixels(red, isRed), 50);
    EXPECT_EQ(test::countPixels(red, isBlue), 0);
    EXPECT_EQ(test::countPixels(blue, isBlue), test::countPixels(red, isRed));
    EXPECT_EQ(test::countPixels(blue, isRed), 0);
}

// 1,000 ten-character labels of one font, in the order given.
struct CountCase {
    const char* name;
    // The colour of label i.
    Color4B (*colorOf)(int index);
    size_t expectedRunsPerPage;
};

Color4B oneColour(int) {
    return Color4B(255, 255, 255, 255);
}
Color4B twoColoursInOrder(int index) {
    return index < 500 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
}
Color4B twoColoursAlternating(int index) {
    return index % 2 == 0 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
}

TEST_F(LabelBatchDrawTest, ConsecutiveLabelsOfOneFontAndColourShareADrawCallPerPage) {
    const CountCase cases[] = {
        {"one colour", oneColour, 1},
        {"two colours, ordered by colour", twoColoursInOrder, 2},
        {"two colours, alternating", twoColoursAlternating, 1000},
    };
    for (const CountCase& each : cases) {
        SCOPED_TRACE(each.name);
        Node* root = Node::create();
        FontAtlas* atlas = nullptr;
        for (int i = 0; i < 1000; ++i) {
            Label* label = Label::createWithTTF("0123456789", test::kDejaVuSans, 12);
            ASSERT_NE(label, nullptr);
            label->setTextColor(each.colorOf(i));
            label->setPosition(static_cast<float>(i % 50), static_cast<float>(i / 20));
            root->addChild(label);
            atlas = label->getFontAtlas();
        }
        draw(root, false);
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->getTextures().size(), 1u);
        EXPECT_EQ(drawCalls, each.expectedRunsPerPage * atlas->getTextures().size());
    }
}

TEST_F(LabelBatchDrawTest, ColourStatesStayBoundedAndLiveThroughTheFrameThatQueuedThem) {
    // More colours in one frame than the atlas keeps states for: states
    // dropped while labels are visited are still applied when the frame
    // renders (the sanitizer build would see a freed one).
    Node* root = Node::create();
    FontAtlas* atlas = nullptr;
    const int labels = static_cast<int>(TextColorStateCache::kMostStates) * 2 + 5;
    for (int i = 0; i < labels; ++i) {
        Label* label = Label::createWithTTF("I", test::kDejaVuSans, 12);
        ASSERT_NE(label, nullptr);
        label->setTextColor(Color4B(static_cast<uint8_t>(i), 255, 255, 255));
        label->setPosition(static_cast<float>(i % 60), 10.0f);
        root->addChild(label);
        atlas = label->getFontAtlas();
    }
    const test::PixelRect pixels = draw(root);
    EXPECT_EQ(drawCalls, static_cast<size_t>(labels));
    EXPECT_GT(test::countPixels(pixels, [](const Color4B& c) { return c.g == 255; }), 20);
    ASSERT_NE(atlas, nullptr);
    EXPECT_LE(atlas->getTextColorStates().size(), TextColorStateCache::kMostStates);
}

TEST_F(LabelBatchDrawTest, EffectsKeepTheLabelsOwnDrawing) {
    Label* shadowed = Label::createWithTTF("ab", test::kDejaVuSans, 16);
    ASSERT_NE(shadowed, nullptr);
    shadowed->enableShadow(Color4B(0, 0, 255, 255), Size(2, -2));
    draw(shadowed);
    EXPECT_EQ(shadowed->getLastDrawPasses(), (std::vector<int>{-1, -1}));
    EXPECT_EQ(drawCalls, 2u);
}

}  // namespace
}  // namespace lark
