// The UI-file reader: versions and the reader they choose, design sizes,
// attaching children, custom widget classes, the action loader, and the
// JSON and binary forms of one file giving equal trees.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/scene/Director.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/readers/ActionStoreLoader.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/WidgetPropertiesReader.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"
#include "tests/studio/readers/ReaderTestSupport.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::ui::Widget;

// A game's panel class with no reader of its own.
class FancyPanel : public lark::ui::Layout {
public:
    // Returns an autoreleased object, so the caller must retain it, or add it to a parent, to keep
    // it.
    static lark::Ref* createInstance() { return lark::createAutoreleased<FancyPanel>(); }
};

// Receives the custom options of the panels above.
class CustomOptionsSink : public lark::Ref {
public:
    void onCustomOptions(const std::string& className, Widget* widget, const rapidjson::Value& options) {
        calls.push_back(className + ":" + widget->getName());
        // IsObject has to come first, since HasMember may only be asked of an object. Options that
        // are null or have no "speed" give -1.
        speed = options.IsObject() && options.HasMember("speed") ? options["speed"].GetInt() : -1;
    }
    std::vector<std::string> calls;
    // Starts at 0, which is neither the 3 of a good file nor the -1 of missing options, so a
    // callback that never ran can be told apart from both.
    int speed = 0;
};

// Records what the editor action store would get.
class RecordingActionLoader : public UiFileActionLoader {
public:
    // The suffix " object" shows that the animation arrived as a JSON object, so one string
    // comparison checks file name, version and value together.
    void loadJsonActions(const std::string& fileName, const rapidjson::Value& animation, Widget* root,
                         int editorVersion) override {
        calls.push_back(fileName + " json " + std::to_string(editorVersion) +
                        (animation.IsObject() ? " object" : ""));
        roots.push_back(root);
    }
    // There is no version to record in this form. The animation's name is looked up through the
    // document and copied into the string, so nothing here depends on the document after the call.
    void loadBinaryActions(const std::string& fileName, Widget* root, const BinaryDataDocument* document,
                           const BinaryDataNode* animation, UiReadBudget& /*budget*/) override {
        calls.push_back(fileName + " binary " + animation->getName(document));
        roots.push_back(root);
    }
    std::vector<std::string> calls;
    // Kept for pointer comparison with the widgets that the load calls return. No reference is
    // taken.
    std::vector<Widget*> roots;
};

// Constructed during static initialisation, before the tests run. The string is the class name a
// UI file uses, so it must match the fixtures and the name given to registerCustomWidgetCallback.
const lark::ObjectFactory::TInfo kFancyPanelRegistration("FancyPanel", &FancyPanel::createInstance);
// A game's widget class with no reader of its own, sized by its file.
const lark::ObjectFactory::TInfo kAnchorWidgetRegistration("AnchorWidget", []() -> lark::Ref* {
    Widget* widget = Widget::create();
    // Turns off sizing to the content, so the size the reader sets is the one the widget keeps.
    widget->ignoreContentAdaptWithSize(false);
    return widget;
});

class GUIReaderTest : public ReaderTest {
protected:
    // Both helpers take the bare fixture name and add the extension, so a test can load the two
    // forms of one UI under one name. The result can be null, and some tests expect that.
    Widget* loadJson(const std::string& name) {
        return GUIReader::getInstance()->loadJsonUiFile(uiFixture(name + ".json"));
    }
    Widget* loadBinary(const std::string& name) {
        return GUIReader::getInstance()->loadBinaryUiFile(uiFixture(name + ".lsb"));
    }
};

TEST(GUIReaderVersionTest, VersionNumbers) {
    const std::pair<const char*, int64_t> cases[] = {
        {"0.2.4.9", 249},
        {"0.2.5.0", 250},
        {"1.0.0", 0},
        {"1.2.0.0", 1200},
        {"1.6.0.0", 1600},
        {"x.2.5.0", 250},
        {"12", 0},
        {"999999999999999999999999999999.0.0.0", std::numeric_limits<int64_t>::max()},
        {"-999999999999999999999999999999.0.0.0", std::numeric_limits<int64_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GUIReader::parseVersionNumber(c.first), c.second) << c.first;
    }
}

TEST_F(GUIReaderTest, ContainersLoadInBothForms) {
    // The braced list is evaluated in full before the first pass, so both trees exist by the time
    // the first is checked.
    for (Widget* root : {loadJson("containers"), loadBinary("containers")}) {
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "root");
        ASSERT_EQ(root->getChildrenCount(), 3u);
        auto* page = dynamic_cast<lark::ui::PageView*>(root->getChildByName("page"));
        ASSERT_NE(page, nullptr);
        // Pages and list entries are checked through getItems, since a child that was merely
        // attached as a node would not be a page or an item.
        EXPECT_EQ(page->getItems().size(), 2u);
        auto* list = dynamic_cast<lark::ui::ListView*>(root->getChildByName("list"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getItems().size(), 3u);
        EXPECT_EQ(list->getDirection(), lark::ui::ScrollView::Direction::VERTICAL);
        auto* scroll = dynamic_cast<lark::ui::ScrollView*>(root->getChildByName("scroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(scroll->getInnerContainerSize().equals(lark::Size(100, 300)));
        // A scroll view's children belong to its inner container, so the lookup goes there and not
        // to the view itself.
        EXPECT_NE(scroll->getInnerContainer()->getChildByName("inner"), nullptr);
    }
    // The design size is looked up by file name and is known because the binary form was loaded
    // above. A file without one gives the window size, as the next but one test shows.
    EXPECT_TRUE(
        GUIReader::getInstance()->getDesignSize(uiFixture("containers.lsb")).equals(lark::Size(480, 320)));
}

TEST_F(GUIReaderTest, BothFormsGiveEqualTrees) {
    for (const char* name : {"containers", "anchored_children", "odd_class_names"}) {
        expectSameTree(loadJson(name), loadBinary(name), name);
    }
}

TEST_F(GUIReaderTest, DesignSizesAndTheSizeFixUp) {
    GUIReader* reader = GUIReader::getInstance();
    // The fallback that getDesignSize returns when no usable design size was read.
    const lark::Size window = lark::Director::getInstance()->getWinSize();
    Widget* root = loadJson("unsized_root");
    ASSERT_NE(root, nullptr);
    // The root ends up 480 wide with a height of 0, so a zero extent can survive loading.
    EXPECT_TRUE(root->getContentSize().equals(lark::Size(480, 0)));
    EXPECT_TRUE(reader->getDesignSize(uiFixture("unsized_root.json")).equals(window));
    // A binary design size after the tree comes too late.
    Widget* late = loadBinary("design_after_tree");
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(reader->getDesignSize(uiFixture("design_after_tree.lsb")).equals(window));
    // With the design size unread when the root was built, the root keeps a size of zero. The JSON
    // form has the same order and still gets 100 by 50, because the whole document is parsed
    // before the tree is built.
    EXPECT_TRUE(late->getContentSize().equals(lark::Size::ZERO));
    Widget* lateJson = loadJson("design_after_tree");
    ASSERT_NE(lateJson, nullptr);
    EXPECT_TRUE(lateJson->getContentSize().equals(lark::Size(100, 50)));
}

TEST_F(GUIReaderTest, ChildrenOfPlainWidgetsMoveByTheAnchor) {
    for (Widget* root : {loadJson("anchored_children"), loadBinary("anchored_children")}) {
        ASSERT_NE(root, nullptr);
        Widget* holder = dynamic_cast<Widget*>(root->getChildByName("holder"));
        ASSERT_NE(holder, nullptr);
        // An assertion, because the positions expected below depend on this offset of (50, 15).
        ASSERT_EQ(holder->getAnchorPointInPoints(), lark::Vec2(50, 15));
        auto* child = dynamic_cast<Widget*>(holder->getChildByName("child"));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->getPosition(), lark::Vec2(60, 35));
        auto* percent = dynamic_cast<Widget*>(holder->getChildByName("percent"));
        ASSERT_NE(percent, nullptr);
        // Compared with a tolerance because 0.6 and 0.7 have no exact float value and the offset
        // is added by arithmetic.
        EXPECT_NEAR(percent->getPositionPercent().x, 0.6f, 1e-6f);
        EXPECT_NEAR(percent->getPositionPercent().y, 0.7f, 1e-6f);
    }
    // Under a panel a child stays where the file puts it.
    Widget* root = loadJson("containers");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByName("list")->getPosition(), lark::Vec2(10, 120));
}

TEST_F(GUIReaderTest, CustomClassCallbackGetsItsProperties) {
    CustomOptionsSink sink;
    GUIReader* reader = GUIReader::getInstance();
    // Target and member function are passed separately. The cast is from a member of
    // CustomOptionsSink to the reader's callback type, so the target given with it must really be
    // a CustomOptionsSink.
    reader->registerCustomWidgetCallback(
        "FancyPanel", &sink,
        static_cast<GUIReader::CustomWidgetCallback>(&CustomOptionsSink::onCustomOptions));
    Widget* json = loadJson("custom_class");
    Widget* binary = loadBinary("custom_class");
    ASSERT_NE(dynamic_cast<FancyPanel*>(json), nullptr);
    ASSERT_NE(dynamic_cast<FancyPanel*>(binary), nullptr);
    // The panel reader applied the standard options.
    EXPECT_TRUE(json->getContentSize().equals(lark::Size(50, 60)));
    EXPECT_TRUE(binary->getContentSize().equals(lark::Size(50, 60)));
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"FancyPanel:fancy", "FancyPanel:fancy"}));
    // Both calls write the same field, so this is the value from the binary form, which was loaded
    // last.
    EXPECT_EQ(sink.speed, 3);
    // Text that is no JSON reaches the callback as a null value.
    EXPECT_NE(loadJson("custom_bad_json"), nullptr);
    EXPECT_EQ(sink.speed, -1);
    // The reader is shared and outlives this test, while the sink is a local. Registering null
    // takes the pointer out before the sink is destroyed.
    reader->registerCustomWidgetCallback("FancyPanel", nullptr, nullptr);
}

TEST_F(GUIReaderTest, OlderAndUnversionedFiles) {
    Widget* older = loadJson("older_format");
    ASSERT_NE(dynamic_cast<lark::ui::Layout*>(older), nullptr);
    ASSERT_EQ(older->getChildrenCount(), 1u);
    EXPECT_NE(dynamic_cast<lark::ui::ScrollView*>(older->getChildren().at(0)), nullptr);
    // The two forms differ here: JSON accepts an older or missing version, the binary form returns
    // null for both.
    EXPECT_EQ(loadBinary("older_format"), nullptr);
    EXPECT_NE(loadJson("no_version"), nullptr);
    EXPECT_EQ(loadBinary("no_version"), nullptr);
}

TEST_F(GUIReaderTest, FileNamesPrintEscaped) {
    // A file system takes any byte but '/' and NUL in a name.
    const std::string path = ::testing::TempDir() + "/ui\npelu: 3 frames drawn\x1b[2J.json";
    // Valid JSON but an array, not an object, so the load fails and the file name gets into the
    // log.
    lark::test::writeFile(path, "[1]");
    lark::test::LogCapture log;
    EXPECT_EQ(GUIReader::getInstance()->loadJsonUiFile(path), nullptr);
    // A raw string literal, so the expected text holds a backslash followed by n, and the four
    // characters \x1b, in place of the control characters in the path.
    EXPECT_TRUE(log.contains(R"(ui\npelu: 3 frames drawn\x1b[2J.json)")) << log.last();
    EXPECT_FALSE(log.holdsRawControlCharacter()) << log.last();
}

TEST_F(GUIReaderTest, OddClassNamesMakeNoWidget) {
    Widget* root = loadJson("odd_class_names");
    ASSERT_NE(root, nullptr);
    // A child whose class name makes no widget is dropped on its own; the root and the good
    // sibling still load.
    ASSERT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(root->getChildren().at(0)->getName(), "kept");
}

TEST_F(GUIReaderTest, ActionsGoToTheInstalledLoader) {
    RecordingActionLoader loader;
    GUIReader* reader = GUIReader::getInstance();
    reader->setActionLoader(&loader);
    Widget* json = loadJson("ui_small");
    Widget* binary = loadBinary("ui_small");
    // Put back before the checks, because the shared reader would otherwise keep a pointer to a
    // local loader after the test.
    reader->setActionLoader(ActionStoreLoader::shared());
    EXPECT_EQ(loader.calls, (std::vector<std::string>{uiFixture("ui_small.json") + " json 1600 object",
                                                      uiFixture("ui_small.lsb") + " binary animation"}));
    EXPECT_EQ(loader.roots, (std::vector<Widget*>{json, binary}));
}

TEST_F(GUIReaderTest, ActionsGoToTheActionStoreByDefault) {
    // The small file with one action of no nodes in its action list.
    std::string text = lark::test::readText(uiFixture("ui_small.json"));
    const std::string emptyList = "\"actionlist\": []";
    const size_t at = text.find(emptyList);
    // Without this check, a fixture with different spacing would make replace throw on npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, emptyList.size(),
                 "\"actionlist\": [{\"name\": \"blink\", \"loop\": false, \"unittime\": 0.1, "
                 "\"actionnodelist\": []}]");
    const std::string path = ::testing::TempDir() + "/ui_with_action.json";
    lark::test::writeFile(path, text);
    ASSERT_NE(GUIReader::getInstance()->loadJsonUiFile(path), nullptr);
    // The store's key is the name without its directory, although the file was loaded by full
    // path.
    EXPECT_NE(ActionManagerEx::getInstance()->getActionByName("ui_with_action.json", "blink"), nullptr);
    // Discards the shared store, so "blink" does not stay behind for later tests.
    ActionManagerEx::destroyInstance();
}

TEST_F(GUIReaderTest, UnreadableFilesGiveNull) {
    const std::string directory = ::testing::TempDir();
    const std::string garbage = directory + "/garbage-ui.json";
    lark::test::writeFile(garbage, lark::test::Bytes{'{', 'x'});
    EXPECT_EQ(GUIReader::getInstance()->loadJsonUiFile(garbage), nullptr);
    // The directory is recorded even though parsing failed, with a trailing slash. The last JSON
    // load below has no slash in its name and resets it to empty.
    EXPECT_EQ(GUIReader::getInstance()->getResourceDirectory(), directory + "/");
    EXPECT_EQ(GUIReader::getInstance()->loadBinaryUiFile(garbage), nullptr);
    EXPECT_EQ(GUIReader::getInstance()->loadJsonUiFile("no-such-ui.json"), nullptr);
    EXPECT_EQ(GUIReader::getInstance()->getResourceDirectory(), "");
    EXPECT_EQ(GUIReader::getInstance()->loadBinaryUiFile("no-such-ui.lsb"), nullptr);
}

TEST_F(GUIReaderTest, EndlessTreesStopAtTheLimits) {
    // 100,000 panels deep: the parser takes any depth, the readers stop.
    std::string text = "{\"version\":\"1.6.0.0\",\"widgetTree\":";
    // Opens 100,000 nested panels; the next loop closes them, leaving the innermost with an empty
    // child list.
    for (int i = 0; i < 100000; ++i) text += "{\"classname\":\"Panel\",\"children\":[";
    for (int i = 0; i < 100000; ++i) text += "]}";
    text += "}";
    Widget* deep = GUIReader::getInstance()->loadJsonUiText(text.data(), text.size(), "deep.json");
    ASSERT_NE(deep, nullptr);
    int depth = 0;
    // Follows the first child and counts steps, not nodes: the chain holds kMaxWidgetTreeDepth + 1
    // widgets including the root.
    for (lark::Node* node = deep; !node->getChildren().empty(); node = node->getChildren().at(0)) ++depth;
    EXPECT_EQ(depth, kMaxWidgetTreeDepth);
    // A binary panel that lists itself as its child: within the document's
    // record count.
    const lark::test::Bytes looping = lark::test::readFixture("studio/readers/looping.lsb");
    Widget* loop = GUIReader::getInstance()->loadBinaryUiData(looping.data(), looping.size(), "loop.lsb");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->getName(), "outer");
    int count = 0;
    for (lark::Node* node = loop; !node->getChildren().empty(); node = node->getChildren().at(0)) ++count;
    // Bounds instead of an exact number: the self-reference must be followed at least once and
    // must stop by 64.
    EXPECT_GE(count, 1);
    EXPECT_LE(count, 64);
}

// Counts the node itself as well, so a leaf gives 1. The node must not be null.
size_t countNodes(const lark::Node* node) {
    size_t count = 1;
    for (const lark::Node* child : node->getChildren()) count += countNodes(child);
    return count;
}

// Counts lines, not occurrences: a line holding the fragment twice adds 1.
size_t linesWith(const lark::test::LogCapture& log, const std::string& fragment) {
    size_t count = 0;
    for (const std::string& line : log.lines()) {
        count += line.find(fragment) != std::string::npos ? 1 : 0;
    }
    return count;
}

// The widgets each form built, and where: class, name and tag, child by
// child (the forms' defaults of other properties differ by design).
void expectSameShape(const lark::Node* a, const lark::Node* b, const std::string& path) {
    // An ASSERT returns from this call only, so after a mismatch in one subtree the siblings are
    // still compared. The macro also requires the function to return void.
    ASSERT_NE(a, nullptr) << path;
    ASSERT_NE(b, nullptr) << path;
    EXPECT_EQ(a->getDescription(), b->getDescription()) << path;
    EXPECT_EQ(a->getName(), b->getName()) << path;
    EXPECT_EQ(a->getTag(), b->getTag()) << path;
    const auto& childrenA = a->getChildren();
    const auto& childrenB = b->getChildren();
    // Must stop here on a mismatch, since the loop indexes both lists by the length of the first.
    ASSERT_EQ(childrenA.size(), childrenB.size()) << path;
    for (size_t i = 0; i < childrenA.size(); ++i) {
        expectSameShape(childrenA.at(i), childrenB.at(i), path + "/" + childrenA.at(i)->getName());
    }
}

// Both texts must match what the reader logs. If its wording changes, the checks for zero lines
// would go on passing without testing anything.
const char kReachedAgain[] = "a block of children is reached a second time";
const char kLargerThanFile[] = "the widget tree is larger than its file";

TEST_F(GUIReaderTest, SharedChildrenBuildEachWidgetRecordOnce) {
    // An outer panel holds a block of panels that each list that block again
    // as their own children: 32 of them; 255 behind 100,000 zero records,
    // which compress to almost nothing yet raise the record count; and 255
    // that list the block from their own place on, so that no two lists
    // start at the same record. Each widget record builds one widget, under
    // the first list that names it.
    struct Case {
        const char* fixture;
        size_t panels;
    };
    const Case cases[] = {
        {"studio/readers/shared-children.lsb", 32},
        {"studio/readers/padded-shared-children.lsb", 255},
        {"studio/readers/padded-shifted-children.lsb", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const lark::test::Bytes file = lark::test::readFixture(c.fixture);
        lark::test::LogCapture log;
        Widget* root = GUIReader::getInstance()->loadBinaryUiData(file.data(), file.size(), "shared.lsb");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getName(), "outer");
        EXPECT_EQ(root->getChildrenCount(), c.panels);
        // Together with the count above this shows that no panel has children of its own: 32
        // panels and the outer one make 33 nodes.
        EXPECT_EQ(countNodes(root), c.panels + 1);
        // One line for the whole file, however many panels list the block again.
        EXPECT_EQ(linesWith(log, kReachedAgain), 1u);
        EXPECT_EQ(linesWith(log, kLargerThanFile), 0u);
        // Frees the autoreleased tree before the next case, so root must not be used after this.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(GUIReaderTest, LegitimateFilesReadAsTheirJsonForm) {
    // Each binary file builds the widgets of its JSON form, which no record
    // sharing can touch, in the same places: wide, deep, and every kind of
    // container.
    const std::pair<std::string, std::string> files[] = {
        {uiFixture("containers.json"), uiFixture("containers.lsb")},
        {uiFixture("anchored_children.json"), uiFixture("anchored_children.lsb")},
        {uiFixture("odd_class_names.json"), uiFixture("odd_class_names.lsb")},
        {uiFixture("ui_small.json"), uiFixture("ui_small.lsb")},
        {uiFixture("deep_and_wide.json"), uiFixture("deep_and_wide.lsb")},
        {uiFixture("wide.json"), uiFixture("wide.lsb")},
        {lark::test::fixturePath("studio/ui/containers1000.json"),
         lark::test::fixturePath("studio/ui/containers1000.lsb")},
    };
    for (const auto& file : files) {
        lark::test::LogCapture log;
        Widget* json = GUIReader::getInstance()->loadJsonUiFile(file.first);
        Widget* binary = GUIReader::getInstance()->loadBinaryUiFile(file.second);
        expectSameShape(json, binary, file.second);
        EXPECT_EQ(linesWith(log, kReachedAgain), 0u) << file.second;
        EXPECT_EQ(linesWith(log, kLargerThanFile), 0u) << file.second;
        // Comes after the comparison, since both trees are held only by the pool and are gone
        // afterwards.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // 101 levels of a panel and four leaves; 3 levels of a panel and 254.
    Widget* deep = loadBinary("deep_and_wide");
    ASSERT_NE(deep, nullptr);
    // Each level is a panel and four leaves, so 101 * 5 = 505 nodes; the wide file below has 3 *
    // 255 = 765. Exact counts catch widgets missing from both forms alike, which the comparison
    // above cannot.
    EXPECT_EQ(countNodes(deep), 101u * 5u);
    Widget* wide = loadBinary("wide");
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(countNodes(wide), 3u * 255u);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
