// What one UI-file read hands out and builds, against the bytes of the file
// (UiReadBudget): widgets whose alike records compress to almost nothing,
// panels or views ten times as heavy, thousands of widgets named by one
// 1 MiB text, and frames sharing one block of tween parameters behind zero
// records, are refused before the copies pile up; long names in either
// form go through the same text bound; 65,025 action nodes that bind no
// widget walk the tree once; legitimate files that keep much for each of
// their bytes, or hold thousands of widgets, still read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Widget.h"
#include "lark/ui/WidgetSearchOrder.h"
#include "tests/studio/readers/ReaderTestSupport.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::ui::Widget;

int linesContaining(const lark::test::LogCapture& log, const std::string& fragment) {
    int count = 0;
    for (const std::string& line : log.lines()) {
        count += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
}

size_t widgetsUnder(Widget* root) {
    size_t count = 0;
    lark::ui::walkWidgetsInSearchOrder(root, [&count](Widget*) {
        ++count;
        return false;
    });
    return count;
}

// One read of a fixture of studio/readers/, its file's size and the heap
// it peaked at.
struct MeasuredRead {
    Widget* root = nullptr;
    int64_t fileBytes = 0;
    int64_t bodyBytes = 0;
    int64_t peak = 0;
};

class UiFileReadCostTest : public ReaderTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        ReaderTest::TearDown();
    }

    static MeasuredRead read(const std::string& name) {
        MeasuredRead measured;
        const lark::test::Bytes bytes = lark::test::readFixture("studio/readers/" + name);
        measured.fileBytes = static_cast<int64_t>(bytes.size());
        const bool binary = name.compare(name.size() - 4, 4, ".lsb") == 0;
        if (binary) {
            BinaryDataDocument document;
            EXPECT_TRUE(document.load(bytes.data(), bytes.size())) << name;
            measured.bodyBytes = static_cast<int64_t>(document.getBodySize());
        }
        const std::string path = lark::test::fixturePath("studio/readers/" + name);
        GUIReader* reader = GUIReader::getInstance();
        lark::test::HeapPeak peak;
        measured.root = binary ? reader->loadBinaryUiFile(path) : reader->loadJsonUiFile(path);
        measured.peak = peak.bytes();
        return measured;
    }

    // Reads a file the budget must refuse: null, with the one line that
    // names the bound it passed.
    static MeasuredRead refusedRead(const std::string& name, const std::string& line) {
        lark::test::LogCapture log;
        const MeasuredRead measured = read(name);
        EXPECT_EQ(measured.root, nullptr) << name;
        EXPECT_EQ(linesContaining(log, line), 1) << name;
        EXPECT_EQ(linesContaining(log, "holds no widget tree"), 0) << name;
        return measured;
    }
};

TEST_F(UiFileReadCostTest, WidgetsNamedByOneLargeTextAreRefusedBeforeTheyCopyIt) {
    // 4,000 panels of 25 KB of file all named by one 1 MiB text: each
    // widget copied it (4 GB).
    const MeasuredRead measured = refusedRead("shared-name.lsb", "bytes of text; the read fails");
    const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
    EXPECT_LE(cost.textBytes, UiReadBudget::kTextFloor + UiReadBudget::kTextPerFileByte * measured.fileBytes);
    // The file's bytes, its body and the text the bound allows, with room
    // for the few widgets built.
    EXPECT_LE(measured.peak, 2 * (measured.fileBytes + measured.bodyBytes + UiReadBudget::kTextFloor +
                                  UiReadBudget::kTextPerFileByte * measured.fileBytes));
}

TEST_F(UiFileReadCostTest, WidgetsPackedIntoAlikeRecordsAreRefusedPastTheFilesBytes) {
    // 3.7 KB of file, 1 MB of body: 65,281 widget records, alike but each
    // its own, built 65,281 panels (129 MB). Counted one each, 5,800 views
    // of 22 KB (128 MB) still passed.
    for (const char* name :
         {"packed-widgets.lsb", "packed-ScrollView.lsb", "packed-ListView.lsb", "packed-PageView.lsb"}) {
        SCOPED_TRACE(name);
        const MeasuredRead measured = refusedRead(name, "KiB of widgets; the read fails");
        const int64_t allowedKiB =
            UiReadBudget::kWidgetFloorKiB + UiReadBudget::kWidgetKiBPerFileByte * measured.fileBytes;
        const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
        EXPECT_LE(cost.widgetKiB, allowedKiB);
        EXPECT_GT(cost.widgetKiB, allowedKiB - 32);
        // The body and the widgets the bound allows.
        EXPECT_LE(measured.peak, 2 * measured.bodyBytes + 2 * 1024 * allowedKiB);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(UiFileReadCostTest, ThousandsOfOrdinaryWidgetsReadInBothForms) {
    // 10,041 panels of empty options take two bytes of binary file each;
    // the benchmarks' screens 20 to 70, their JSON forms hundreds; the
    // smallest JSON elements about 20 bytes a widget.
    const struct {
        const char* name;
        size_t widgets;
    } files[] = {
        {"ui/alike_panels.lsb", 10041},     {"ui/alike_panels.json", 10041},
        {"ui/tiny_elements.json", 25801},   {"../ui/containers1000.lsb", 941},
        {"../ui/containers1000.json", 941}, {"../ui/ui1000.lsb", 1011},
        {"../ui/ui1000.json", 1011},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        lark::test::LogCapture log;
        const MeasuredRead measured = read(file.name);
        ASSERT_NE(measured.root, nullptr);
        EXPECT_FALSE(log.contains("the read fails"));
        EXPECT_EQ(widgetsUnder(measured.root), file.widgets);
        const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
        EXPECT_EQ(cost.widgets, int64_t(file.widgets));
        EXPECT_LE(cost.widgetKiB,
                  UiReadBudget::kWidgetFloorKiB + UiReadBudget::kWidgetKiBPerFileByte * measured.fileBytes);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// With a GL context, as a game reads them: the leaf widgets load their
// images.
class OrdinaryWidgetsReadTest : public LeafReaderTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        LeafReaderTest::TearDown();
    }
};

TEST_F(OrdinaryWidgetsReadTest, ThousandsOfEachClassReadInBothForms) {
    // 2,000 widgets of one class with the options an editor writes: views
    // take about 20 bytes of binary file each, the leaf widgets 20 to 40,
    // a JSON file hundreds (the heavy classes stand for the leaf ones).
    std::vector<std::string> names;
    for (const char* kind : {"Panel", "ScrollView", "ListView", "PageView"}) {
        names.push_back(std::string("ui/ordinary_") + kind + ".json");
    }
    for (const char* kind : {"Panel", "ScrollView", "ListView", "PageView", "ImageView", "Text", "Button",
                             "CheckBox", "Slider", "LoadingBar", "TextBMFont", "TextAtlas", "TextField"}) {
        names.push_back(std::string("ui/ordinary_") + kind + ".lsb");
    }
    GUIReader* reader = GUIReader::getInstance();
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        lark::test::LogCapture log;
        const lark::test::Bytes bytes = lark::test::readFixture("studio/readers/" + name);
        const std::string path = lark::test::fixturePath("studio/readers/" + name);
        const bool binary = name.compare(name.size() - 4, 4, ".lsb") == 0;
        Widget* root = binary ? reader->loadBinaryUiFile(path) : reader->loadJsonUiFile(path);
        ASSERT_NE(root, nullptr);
        EXPECT_FALSE(log.contains("the read fails"));
        EXPECT_EQ(widgetsUnder(root), 2009u);
        const UiReadBudget::Cost& cost = reader->getReadCost();
        EXPECT_EQ(cost.widgets, 2009);
        EXPECT_LE(cost.widgetKiB, UiReadBudget::kWidgetFloorKiB +
                                      UiReadBudget::kWidgetKiBPerFileByte * int64_t(bytes.size()));
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(UiFileReadCostTest, LargeNamesInEitherFormGoThroughTheTextBound) {
    // 48 panels of distinct 64 KiB names, which each form holds once.
    for (const char* name : {"ui/large_names.json", "ui/large_names.lsb"}) {
        SCOPED_TRACE(name);
        const MeasuredRead measured = read(name);
        ASSERT_NE(measured.root, nullptr);
        ASSERT_EQ(measured.root->getChildrenCount(), 48u);
        for (lark::Node* child : measured.root->getChildren()) {
            EXPECT_EQ(child->getName().size(), size_t(64 << 10));
        }
        const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
        EXPECT_GE(cost.textBytes, 48 * (64 << 10));
        EXPECT_LE(cost.textBytes,
                  UiReadBudget::kTextFloor + UiReadBudget::kTextPerFileByte * measured.fileBytes);
        EXPECT_LE(measured.peak, UiReadBudget::kTextFloor + (UiReadBudget::kTextPerFileByte + 8) *
                                                                (measured.fileBytes + measured.bodyBytes));
    }
}

TEST_F(UiFileReadCostTest, FramesSharingABlockBehindPaddingAreRefusedBeforeTheyCopyIt) {
    // 3.8 KB: 255 x 255 x 255 frames share one block of 255 tween
    // parameters and 251 keyframe keys, and 100,000 zero records raise the
    // record count: a read that counted records visited kept about 54 MB.
    const MeasuredRead measured = refusedRead("shared-frames.lsb", "bytes of actions; the read fails");
    const int64_t allowed =
        UiReadBudget::kActionFloor + UiReadBudget::kActionPerFileByte * measured.fileBytes;
    EXPECT_LE(GUIReader::getInstance()->getReadCost().actionBytes, allowed);
    // What was built before the refusal went: the file has no actions.
    EXPECT_EQ(ActionManagerEx::getInstance()->getActionByName("shared-frames.lsb", "shared"), nullptr);
    // The body, the keyframes the bound allows and the actions built from
    // them.
    EXPECT_LE(measured.peak, measured.bodyBytes + 2 * allowed);
}

TEST_F(UiFileReadCostTest, TheActionStoreReadsSharedFramesWithinTheFilesBytes) {
    // The store's own entry point, outside a UI-file load, keeps to the same
    // bound.
    const lark::test::Bytes bytes = lark::test::readFixture("studio/readers/shared-frames.lsb");
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(bytes.data(), bytes.size()));
    Widget* root = Widget::create();
    root->setActionTag(1);
    const BinaryDataNode* children = document.getRootNode()->getChildren(&document);
    const BinaryDataNode* animation = nullptr;
    for (int i = 0; i < document.getRootNode()->getChildCount(); ++i) {
        if (std::string(children[i].getName(&document)) == "animation") animation = &children[i];
    }
    ASSERT_NE(animation, nullptr);
    lark::test::LogCapture log;
    lark::test::HeapPeak peak;
    ActionManagerEx::getInstance()->initWithBinary("frames.lsb", root, &document, animation);
    EXPECT_EQ(linesContaining(log, "bytes of actions; the read fails"), 1);
    EXPECT_TRUE(ActionManagerEx::getInstance()->getActionsOfFile("frames.lsb").empty());
    EXPECT_LE(peak.bytes(), 2 * (UiReadBudget::kActionFloor +
                                 UiReadBudget::kActionPerFileByte * static_cast<int64_t>(bytes.size())));
}

TEST_F(UiFileReadCostTest, ManyIdenticalFramesReadInBothForms) {
    // 765 widgets' nodes of 30 identical frames of five keyframes each: 77 KB
    // keeping some 120 bytes of keyframes for each of its bytes.
    for (const char* name : {"ui/still_frames.json", "ui/still_frames.lsb"}) {
        SCOPED_TRACE(name);
        lark::test::LogCapture log;
        const MeasuredRead measured = read(name);
        ASSERT_NE(measured.root, nullptr);
        EXPECT_FALSE(log.contains("the read fails"));
        const std::string file = name + 3;
        size_t keyframes = 0;
        size_t actions = 0;
        for (ActionObject* action : ActionManagerEx::getInstance()->getActionsOfFile(file)) {
            ++actions;
            for (ActionNode* node : action->getActionNodes()) {
                EXPECT_EQ(node->getBoundObject(), measured.root);
                for (int list = 0; list < ActionNode::kFrameListCount; ++list) {
                    keyframes += node->getFrames(list).size();
                }
            }
        }
        EXPECT_EQ(actions, 3u);
        EXPECT_EQ(keyframes, size_t(3 * 255 * 30 * 5));
    }
    const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
    EXPECT_GE(cost.actionBytes, int64_t(3 * 255 * 30 * 5 * sizeof(ActionFrame)));
}

TEST_F(UiFileReadCostTest, NodesThatBindNoWidgetWalkTheTreeOnce) {
    // 65,025 nodes naming a tag no widget of a 941-widget screen carries: a
    // search from the root for each node visited 61 million widgets.
    for (const char* name : {"ui/unmatched_actions.json", "ui/unmatched_actions.lsb"}) {
        SCOPED_TRACE(name);
        const MeasuredRead measured = read(name);
        ASSERT_NE(measured.root, nullptr);
        const size_t widgets = widgetsUnder(measured.root);
        EXPECT_GT(widgets, 900u);
        const ActionManagerEx::ReadCost& cost = ActionManagerEx::getInstance()->getReadCost();
        EXPECT_EQ(cost.actionNodes, size_t(255 * 255));
        EXPECT_EQ(cost.widgetsVisited, widgets);
        for (ActionObject* action : ActionManagerEx::getInstance()->getActionsOfFile(name + 3)) {
            for (ActionNode* node : action->getActionNodes()) {
                ASSERT_EQ(node->getBoundObject(), nullptr);
            }
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
