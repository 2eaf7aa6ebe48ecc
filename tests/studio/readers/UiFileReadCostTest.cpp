// What one UI-file read hands out and builds, against the bytes of the file
// it reads (UiReadBudget): widgets whose alike records compress to almost
// nothing, panels or views ten times as heavy, thousands of widgets named
// by one 1 MiB text, and frames sharing one block of tween parameters
// behind zero records, are refused before the copies pile up; so are texts
// drawn at font size 7,000, labels of 16,000 letters sharing one text and
// panels that clip by a stencil, before what they would draw is made (a
// letter in a text area of 16,384 points draws the letter: see
// UiFileFirstLayoutCostTest); bytes after what a reader reads buy
// nothing; long names in either form go through the same text bound;
// 65,025 action nodes that bind no widget walk the tree once; every widget
// class keeps no more than the read is charged for it with a GL context;
// legitimate files that keep much for each of their bytes, or hold
// thousands of widgets (20,000 buttons), still read. Each read is measured
// alone: the same file is read once before, so that what a first read
// starts (the readers, the factory's classes, programs, textures) is not
// counted, in any order and in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/TextureCache.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/text/Label.h"
#include "lark/ui/Widget.h"
#include "lark/ui/WidgetLabels.h"
#include "lark/ui/WidgetSearchOrder.h"
#include "tests/studio/readers/ReaderTestSupport.h"
#include "tests/support/HeapInUse.h"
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
// it peaked at and kept (what it built, once the pool drained).
struct MeasuredRead {
    Widget* root = nullptr;
    int64_t fileBytes = 0;
    int64_t bodyBytes = 0;
    int64_t peak = 0;
    int64_t kept = 0;
};

Widget* load(const std::string& name) {
    const std::string path = lark::test::fixturePath("studio/readers/" + name);
    GUIReader* reader = GUIReader::getInstance();
    const bool binary = name.compare(name.size() - 4, 4, ".lsb") == 0;
    return binary ? reader->loadBinaryUiFile(path) : reader->loadJsonUiFile(path);
}

// A first read of the file, dropped: what it started (the readers, the
// factory's classes, programs, textures, caches) is not a later read's.
void warmUp(const std::string& name) {
    load(name);
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
}

// What the tree's first frame draws of the texts the read gave: a
// system-font label measures its text when its size is asked for (a visit
// asks) and draws its texture when it is first visited; what it keeps then
// is the read's.
void drawTexts(Widget* root) {
    lark::ui::walkLabelsShown(root, [](lark::Label* label) {
        label->getContentSize();
        label->getTextSprite();
        return false;
    });
}

// Reads the file and draws its texts: the peak above where the read
// started, and what the tree keeps once the pool drained (the root stays
// in the pool).
MeasuredRead measureAlone(const std::string& name) {
    MeasuredRead measured;
    const lark::test::Bytes bytes = lark::test::readFixture("studio/readers/" + name);
    measured.fileBytes = static_cast<int64_t>(bytes.size());
    if (name.compare(name.size() - 4, 4, ".lsb") == 0) {
        BinaryDataDocument document;
        EXPECT_TRUE(document.load(bytes.data(), bytes.size())) << name;
        measured.bodyBytes = static_cast<int64_t>(document.getBodySize());
    }
    const auto start = static_cast<int64_t>(lark::test::heapBytesInUse());
    {
        lark::test::HeapPeak peak;
        measured.root = load(name);
        drawTexts(measured.root);
        measured.peak = peak.bytes();
    }
    if (measured.root != nullptr) {
        measured.root->retain();
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        measured.kept = static_cast<int64_t>(lark::test::heapBytesInUse()) - start;
        measured.root->autorelease();
    }
    return measured;
}

// The file read alone, after a first read of `first` (the file itself
// unless named).
MeasuredRead measuredRead(const std::string& name, const std::string& first = "") {
    warmUp(first.empty() ? name : first);
    return measureAlone(name);
}

// A read the budget must refuse: null, with the one line that names the
// bound it passed and what would have passed it, and no line of a widget
// that could not draw.
MeasuredRead refusedRead(const std::string& name, const std::string& line) {
    warmUp(name);
    lark::test::LogCapture log;
    const MeasuredRead measured = measureAlone(name);
    EXPECT_EQ(measured.root, nullptr) << name;
    EXPECT_EQ(linesContaining(log, line), 1) << name;
    EXPECT_EQ(linesContaining(log, "the read fails"), 1) << name;
    EXPECT_EQ(linesContaining(log, "holds no widget tree"), 0) << name;
    EXPECT_EQ(linesContaining(log, "cannot be"), 0) << name;
    EXPECT_EQ(linesContaining(log, "could not"), 0) << name;
    EXPECT_EQ(linesContaining(log, "no atlas"), 0) << name;
    EXPECT_EQ(linesContaining(log, "no texture atlas"), 0) << name;
    return measured;
}

// The one line that refused the read of a file.
std::string refusalOf(const std::string& name) {
    warmUp(name);
    lark::test::LogCapture log;
    EXPECT_EQ(load(name), nullptr) << name;
    for (const std::string& line : log.lines()) {
        if (line.find("the read fails") != std::string::npos) return line;
    }
    ADD_FAILURE() << name << " was not refused";
    return "";
}

class UiFileReadCostTest : public ReaderTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        ReaderTest::TearDown();
    }

    static MeasuredRead read(const std::string& name) { return measuredRead(name); }
};

TEST_F(UiFileReadCostTest, WidgetsNamedByOneLargeTextAreRefusedBeforeTheyCopyIt) {
    // 4,000 panels of 25 KB of file all named by one 1 MiB text: each
    // widget copied it (4 GB).
    const MeasuredRead measured = refusedRead("shared-name.lsb", "bytes of text:");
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
        const MeasuredRead measured = refusedRead(name, "bytes of widgets:");
        const int64_t allowed =
            UiReadBudget::kBuildFloor + UiReadBudget::kBuildPerFileByte * measured.fileBytes;
        const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
        EXPECT_LE(cost.builtBytes, allowed);
        EXPECT_GT(cost.builtBytes, allowed - 64 * 1024);
        // The body and the widgets the bound allows.
        EXPECT_LE(measured.peak, 2 * measured.bodyBytes + 2 * allowed);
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
        EXPECT_LE(cost.builtBytes,
                  UiReadBudget::kBuildFloor + UiReadBudget::kBuildPerFileByte * measured.fileBytes);
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// With a GL context, as a game reads them: the leaf widgets load their
// images, and what they draw has its GL copies.
class GLReadCostTest : public LeafReaderTest {
protected:
    void TearDown() override {
        ActionManagerEx::destroyInstance();
        LeafReaderTest::TearDown();
    }

    static int64_t allowedFor(const MeasuredRead& measured) {
        return UiReadBudget::kBuildFloor + UiReadBudget::kBuildPerFileByte * measured.fileBytes;
    }
};

TEST_F(GLReadCostTest, WhatWidgetsDrawToSizesTheFileChoosesIsRefusedBeforeItIsMade) {
    const struct {
        const char* name;
        const char* what;
    } files[] = {
        // Five texts "WW" at font size 7,000 (877 bytes of JSON): 450 MB
        // each.
        {"large-font.json", "a text bitmap of"},
        // 64 character-map labels sharing one text of 16,000 digits: about
        // 4 MB of quads, letters and GL copies each, refused at the quads.
        {"shared-digits.lsb", "a texture atlas of"},
        // 65,281 panels clipping by a stencil: each a draw node of 45 KB.
        {"packed-clipping.lsb", "a draw node"},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        const MeasuredRead measured = refusedRead(file.name, std::string("bytes of widgets: ") + file.what);
        EXPECT_LE(GUIReader::getInstance()->getReadCost().builtBytes, allowedFor(measured));
        // The body and what the bound allows, far below the gigabytes the
        // file asks for.
        EXPECT_LE(measured.peak, 2 * measured.bodyBytes + 2 * allowedFor(measured));
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(GLReadCostTest, OneImageNamedManyWaysIsOneTexture) {
    // Twelve image views naming one picture twelve ways: one texture, as
    // one name gives.
    const char* names[] = {
        "ui/controls/normal.png",       "ui/controls/./normal.png",     "ui/controls/././normal.png",
        "ui/controls//normal.png",      "./ui/controls/normal.png",     "ui/./controls/normal.png",
        "ui/controls/.//normal.png",    "./ui/./controls/./normal.png", "ui//controls//normal.png",
        "ui/controls/./././normal.png", "./ui//controls/normal.png",    "ui/./controls//./normal.png"};
    std::string views;
    for (const char* name : names) {
        views +=
            std::string(views.empty() ? "" : ",") +
            R"({"__type": "WidgetData", "classname": "ImageView", "children": [], "options": {"name": "v",
                     "scale9Enable": false, "fileNameData": {"path": ")" +
            name + R"(", "plistFile": "", "resourceType": 0}}})";
    }
    const std::string text = R"({"__type": "UIFileData", "version": "1.6.0.0", "textures": [], "widgetTree":
        {"__type": "WidgetData", "classname": "Panel", "options": {"name": "root"}, "children": [)" +
                             views + "]}}";
    lark::TextureCache* cache = lark::Director::getInstance()->getTextureCache();
    cache->removeAllTextures();
    Widget* root = GUIReader::getInstance()->loadJsonUiText(text.c_str(), text.size(), "names.json");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildrenCount(), 12u);
    EXPECT_EQ(cache->getDescription(), "<TextureCache | Number of textures = 1>");
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(GLReadCostTest, BytesNoReaderReadsBuyNothing) {
    // 200,000 bytes after a binary file's compressed body, or after a NUL
    // that ends a JSON text, which no reader reads: each file is refused
    // at the bound of its bytes without them, with the same line.
    for (const char* stem : {"packed-clipping", "shared-frames", "large-font"}) {
        SCOPED_TRACE(stem);
        const std::string form = std::string(stem) == "large-font" ? ".json" : ".lsb";
        const std::string line = refusalOf(stem + form);
        EXPECT_EQ(refusalOf(std::string(stem) + "-padded" + form), line);
        const std::string bytes =
            std::to_string(lark::test::readFixture(std::string("studio/readers/") + stem + form).size());
        EXPECT_NE(line.find("a " + bytes + "-byte file"), std::string::npos) << line;
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// One file of widgets of a class, the widgets it holds, and the file read
// before it.
struct ClassFile {
    const char* name;
    size_t widgets;
    const char* first;
};

class EveryClassReadTest : public GLReadCostTest, public ::testing::WithParamInterface<ClassFile> {};

TEST_P(EveryClassReadTest, KeepsNoMoreThanItIsChargedAndReadsInFull) {
    // 2,000 widgets of one class with the options an editor writes (views
    // take about 20 bytes of binary file each, the leaf widgets 20 to 40, a
    // JSON file hundreds), panels clipping by a stencil, texts in a
    // TrueType font at eight sizes, a screen of 20,000 buttons. What each
    // class keeps, its GL objects and the GL copies of what it draws
    // included, is charged: the heap the read keeps stays within its
    // charge, and so does its peak but for the file and the document read
    // from it; the charge stays within three times that peak.
    const ClassFile& file = GetParam();
    lark::test::LogCapture log;
    const MeasuredRead measured = measuredRead(file.name, file.first);
    ASSERT_NE(measured.root, nullptr);
    EXPECT_FALSE(log.contains("the read fails"));
    EXPECT_EQ(widgetsUnder(measured.root), file.widgets);
    const UiReadBudget::Cost& cost = GUIReader::getInstance()->getReadCost();
    EXPECT_EQ(cost.widgets, int64_t(file.widgets));
    EXPECT_LE(cost.builtBytes, allowedFor(measured));
    EXPECT_LE(measured.kept, cost.builtBytes);
    EXPECT_LE(measured.peak, cost.builtBytes + 4 * measured.fileBytes + measured.bodyBytes);
    EXPECT_LE(cost.builtBytes, 3 * std::max(measured.peak, measured.kept));
}

// Two widgets of each class and variant below, with the same resources.
constexpr const char* kEveryClass = "ui/every_class.lsb";

const ClassFile kClassFiles[] = {
    {"ui/ordinary_Panel.json", 2009, kEveryClass},
    {"ui/ordinary_ScrollView.json", 2009, kEveryClass},
    {"ui/ordinary_ListView.json", 2009, kEveryClass},
    {"ui/ordinary_PageView.json", 2009, kEveryClass},
    {"ui/ordinary_Panel.lsb", 2009, kEveryClass},
    {"ui/ordinary_ClippingPanel.lsb", 2009, kEveryClass},
    {"ui/ordinary_ScrollView.lsb", 2009, kEveryClass},
    {"ui/ordinary_ListView.lsb", 2009, kEveryClass},
    {"ui/ordinary_PageView.lsb", 2009, kEveryClass},
    {"ui/ordinary_ImageView.lsb", 2009, kEveryClass},
    {"ui/ordinary_Text.lsb", 2009, kEveryClass},
    {"ui/ordinary_TrueTypeText.lsb", 2009, kEveryClass},
    {"ui/ordinary_Button.lsb", 2009, kEveryClass},
    {"ui/ordinary_CheckBox.lsb", 2009, kEveryClass},
    {"ui/ordinary_Slider.lsb", 2009, kEveryClass},
    {"ui/ordinary_LoadingBar.lsb", 2009, kEveryClass},
    {"ui/ordinary_TextBMFont.lsb", 2009, kEveryClass},
    {"ui/ordinary_TextAtlas.lsb", 2009, kEveryClass},
    {"ui/ordinary_TextField.lsb", 2009, kEveryClass},
    // 20,000 buttons, each with its own name: 557 KB of binary file, 12 MB
    // of JSON.
    {"ui/buttons20000.lsb", 20081, kEveryClass},
    {"ui/buttons20000.json", 20081, kEveryClass},
    // The leaf readers' benchmark screen.
    {"../ui/mix1000.lsb", 1002, ""},
    // 16,000 text fields of empty options in 64 panels: 26 KB of binary
    // file, each field drawing its placeholder, the dearest file per byte
    // an editor writes.
    {"../ui/text_fields16000.lsb", 16065, kEveryClass},
    {"../ui/text_fields16000.json", 16065, kEveryClass},
};

INSTANTIATE_TEST_SUITE_P(ClassFiles, EveryClassReadTest, ::testing::ValuesIn(kClassFiles),
                         [](const ::testing::TestParamInfo<ClassFile>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c != '\0'; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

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
    const MeasuredRead measured = refusedRead("shared-frames.lsb", "bytes of actions:");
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
    // A first read starts the store; the measured one is the read alone.
    ActionManagerEx::getInstance()->initWithBinary("frames.lsb", root, &document, animation);
    lark::test::LogCapture log;
    lark::test::HeapPeak peak;
    ActionManagerEx::getInstance()->initWithBinary("frames.lsb", root, &document, animation);
    EXPECT_EQ(linesContaining(log, "bytes of actions:"), 1);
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
