// What the widgets of a UI file build after the read, when the tree enters
// a scene and is first drawn, against the read's bound: texts sized by a
// percent of their panel (8 times a 960 x 640 panel), given an area their
// label takes only at its first visit (16,000 points) or a text area of
// 16,384 points draw their letters, not their areas; words that fill those areas at their first layout are
// paid from the read's allowance, refused past it with one line, and draw
// nothing; the 20,000-button screen and 16,000 text fields still read and
// draw every text within it. The tree enters and is drawn as a game shows
// it: entered, visited, rendered on the surface and read back.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Sprite.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/text/Label.h"
#include "lark/ui/Widget.h"
#include "lark/ui/WidgetLabels.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/LayoutTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::ui::Widget;

int linesSaying(const lark::test::LogCapture& log, const std::string& fragment) {
    int count = 0;
    for (const std::string& line : log.lines()) {
        count += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The labels a tree shows: its texts' and text fields', its buttons' titles.
std::vector<lark::Label*> textsShownBy(Widget* root) {
    std::vector<lark::Label*> labels;
    lark::ui::walkLabelsShown(root, [&labels](lark::Label* label) {
        labels.push_back(label);
        return false;
    });
    return labels;
}

// One read, the tree entering and its first frames: the peak above where
// the read started, what the read may build (its bytes' bound), and the
// pixels the tree's texts added to the last frame.
struct ShownRead {
    Widget* root = nullptr;
    int64_t allowed = 0;
    int64_t peak = 0;
    int textPixels = 0;
};

class UiFileFirstLayoutCostTest : public lark::test::LayoutGLTest {
protected:
    void TearDown() override {
        if (_holder != nullptr) {
            _holder->onExit();
            _holder->release();
            _holder = nullptr;
        }
        ActionManagerEx::destroyInstance();
        LayoutGLTest::TearDown();
    }

    static Widget* load(const std::string& name) {
        const std::string path = lark::test::fixturePath("studio/" + name);
        GUIReader* reader = GUIReader::getInstance();
        return name.compare(name.size() - 4, 4, ".lsb") == 0 ? reader->loadBinaryUiFile(path)
                                                             : reader->loadJsonUiFile(path);
    }

    // Reads the file (after a first read of `first`, or of the file itself,
    // dropped, which starts what reads share), puts the tree under a node that enters as a running scene's
    // child does, and draws a frame; then moves the tree so that the top
    // left corner of its first text is the surface's, and draws again.
    ShownRead readAndShow(const std::string& name, const std::string& first = "") {
        load(first.empty() ? name : first);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        ShownRead read;
        read.allowed = UiReadBudget::kBuildFloor +
                       UiReadBudget::kBuildPerFileByte *
                           static_cast<int64_t>(lark::test::readFixture("studio/" + name).size());
        lark::test::HeapPeak peak;
        read.root = load(name);
        if (read.root == nullptr) {
            read.peak = peak.bytes();
            return read;
        }
        if (_holder != nullptr) {
            _holder->onExit();
            _holder->release();
        }
        _holder = lark::Node::create();
        _holder->retain();
        _holder->addChild(read.root);
        _holder->onEnter();
        drawOnSurface(_holder);
        const std::vector<lark::Label*> labels = textsShownBy(read.root);
        if (!labels.empty()) {
            const lark::Vec2 corner = labels.front()->convertToWorldSpace(
                lark::Vec2(0.0f, labels.front()->getContentSize().height));
            _holder->setPosition(lark::Vec2(0.0f, float(lark::test::kSurfaceSize)) - corner);
        }
        const lark::test::PixelRect shown = drawOnSurface(_holder);
        read.peak = peak.bytes();
        for (lark::Label* label : labels) {
            label->setVisible(false);
        }
        const lark::test::PixelRect bare = drawOnSurface(_holder);
        for (lark::Label* label : labels) {
            label->setVisible(true);
        }
        for (int y = 0; y < lark::test::kSurfaceSize; ++y) {
            for (int x = 0; x < lark::test::kSurfaceSize; ++x) {
                const lark::Color4B a = shown.at(x, y);
                const lark::Color4B b = bare.at(x, y);
                read.textPixels += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
            }
        }
        return read;
    }

private:
    lark::Node* _holder = nullptr;
};

TEST_F(UiFileFirstLayoutCostTest, TextsSettledAfterTheReadDrawTheirLettersNotTheirAreas) {
    const struct {
        const char* name;
        size_t texts;
        lark::Size area;
    } files[] = {
        // 20 texts "x" at 8 times their 960 x 640 panel (745 bytes): each
        // drew a 157 MB bitmap at the first frame, 3.2 GB in all.
        {"readers/percent-texts.lsb", 20, lark::Size(7680.0f, 5120.0f)},
        // One text "x" given 16,000 x 16,000 points (417 bytes): a 1 GB
        // bitmap.
        {"readers/settled-area.lsb", 1, lark::Size(16000.0f, 16000.0f)},
        // One text "x" in a text area of 16,384 points (381 bytes), which
        // the read lays out: 1 GiB.
        {"readers/text-area.lsb", 1, lark::Size(16384.0f, 16384.0f)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        lark::test::LogCapture log;
        const ShownRead read = readAndShow(file.name);
        ASSERT_NE(read.root, nullptr);
        EXPECT_EQ(linesSaying(log, "bytes of widgets"), 0);
        const std::vector<lark::Label*> labels = textsShownBy(read.root);
        ASSERT_EQ(labels.size(), file.texts);
        for (lark::Label* label : labels) {
            EXPECT_TRUE(label->getContentSize().equals(file.area));
            lark::Sprite* sprite = label->getTextSprite();
            ASSERT_NE(sprite, nullptr);
            EXPECT_LE(sprite->getTexture()->getPixelsWide(), 32);
            EXPECT_LE(sprite->getTexture()->getPixelsHigh(), 32);
        }
        // The letters show, at their areas' corner.
        EXPECT_GT(read.textPixels, 10);
        EXPECT_LE(read.peak, read.allowed);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(UiFileFirstLayoutCostTest, WhatTextsBuildAtTheirFirstLayoutIsPaidFromTheRead) {
    // Words that fill those areas at font size 300 are wider than any
    // texture on one line, as the read measures them: the read draws
    // nothing of them, and the first frame would have drawn 117 MB for
    // each of 20 texts, or 168 MB in 16,000 points. The read's allowance
    // pays for it and refuses it, with one line; the texts draw nothing.
    for (const char* name : {"readers/percent-words.lsb", "readers/settled-words.lsb"}) {
        SCOPED_TRACE(name);
        lark::test::LogCapture log;
        const ShownRead read = readAndShow(name);
        ASSERT_NE(read.root, nullptr);
        EXPECT_EQ(linesSaying(log, "bytes of widgets by its first drawing: a text bitmap of"), 1);
        EXPECT_EQ(linesSaying(log, "the read fails"), 0);
        for (lark::Label* label : textsShownBy(read.root)) {
            EXPECT_EQ(label->getTextSprite(), nullptr);
        }
        EXPECT_EQ(read.textPixels, 0);
        EXPECT_LE(read.peak, 2 * read.allowed);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(UiFileFirstLayoutCostTest, LargeScreensReadAndDrawEveryTextWithinTheirBound) {
    // 20,000 buttons with a title each (557 KB), 16,000 text fields
    // showing their placeholders (26 KB): what their first frame builds
    // fits what their reads left.
    const struct {
        const char* name;
        size_t texts;
    } files[] = {{"readers/ui/buttons20000.lsb", 0}, {"ui/text_fields16000.lsb", 16000}};
    for (const auto& file : files) {
        const char* name = file.name;
        SCOPED_TRACE(name);
        lark::test::LogCapture log;
        const ShownRead read = readAndShow(name, "readers/ui/every_class.lsb");
        ASSERT_NE(read.root, nullptr);
        EXPECT_EQ(linesSaying(log, "bytes of widgets"), 0);
        size_t shown = 0;
        size_t drawn = 0;
        for (lark::Label* label : textsShownBy(read.root)) {
            const bool showsText = label->getContentSize().width > 0.0f;
            shown += showsText ? 1 : 0;
            drawn += showsText && label->getTextSprite() != nullptr ? 1 : 0;
        }
        EXPECT_EQ(drawn, shown);
        EXPECT_GE(shown, file.texts);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
