// Reading builder documents: file names, headers, placement, the loaders'
// property names, nested documents and script-controlled documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/LegacyArray.h"
#include "lark/base/PoolManager.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBFile.h"
#include "lark/builder/LKBPlacement.h"
#include "lark/extensions/ControlButton.h"
#include "lark/extensions/ScrollView.h"
#include "lark/menu/MenuItemImage.h"
#include "lark/scene/LayerGradient.h"
#include "lark/scene/ParticleSystemQuad.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/Label.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/builder/BuilderTestSupport.h"
#include "tests/builder/RecordingTargets.h"
#include "tests/support/LogCapture.h"

namespace larkbuilder {
namespace test {
namespace {

using lark::Node;
using lark::Size;
using lark::Vec2;

// Fixture documents are turned into node trees here and compared with the positions, colours,
// names and log lines each one should give. Most tests go through the `read` helper and then ask
// the shared `reader` about that read: its animation manager, the owner's lists, the script flag.
// A few make a reader of their own, for a different loader library or for bytes built in the test.
// Nodes are found by tag, so the tags in the fixtures and the numbers here belong together. A log
// capture is made before the read it watches, since the messages come during the read.
class LKBReaderTest : public BuilderTest {};

// A file version other than the reader's ends the read early: the caller gets null, and the
// manager is left without a root node instead of with a half-made one.
TEST_F(LKBReaderTest, Version4LogsItsWarningAndReadsNothing) {
    lark::test::LogCapture log;
    EXPECT_EQ(read("builder/version4"), nullptr);
    EXPECT_TRUE(log.contains("WARNING! Incompatible lkbi file version (file: 4 reader: 5)"));
    // The manager exists after a failed read too, so it can be asked for its root without a check.
    EXPECT_EQ(reader->getAnimationManager()->getRootNode(), nullptr);
}

// Both spellings of the name have to reach the same file, so a name that already ends in the
// extension must not get a second one. An empty name and a file that is nowhere both give null.
TEST_F(LKBReaderTest, TheExtensionIsAppendedOnlyWhenMissing) {
    EXPECT_NE(read("builder/minimal"), nullptr);
    EXPECT_NE(read("builder/minimal.lkbi"), nullptr);
    EXPECT_EQ(read(""), nullptr);
    EXPECT_EQ(read("builder/absent"), nullptr);
    lark::Scene* scene = reader->createSceneWithNodeGraphFromFile("builder/minimal");
    ASSERT_NE(scene, nullptr);
    // The document's root, tagged 1, becomes a direct child of the scene.
    EXPECT_NE(scene->getChildByTag(1), nullptr);
    // A document that cannot be read gives no scene, not an empty scene.
    EXPECT_EQ(reader->createSceneWithNodeGraphFromFile("builder/version4"), nullptr);
}

// The same document is read again at resolution scale 2 in the next test, so a change to its
// numbers touches both.
TEST_F(LKBReaderTest, PositionsAndSizesFollowTheirContainers) {
    lark::test::LogCapture log;
    Node* root = read("builder/placement");
    ASSERT_NE(root, nullptr);
    // Percent of the 320 x 480 parent given to the reader.
    EXPECT_TRUE(sameSize(root->getContentSize(), Size(320, 480)));
    // Nodes 3 and 4 are placed inside the box, while 5 to 8 are placed in the root, so the
    // expected numbers refer to different containers.
    Node* box = root->getChildByTag(2);
    EXPECT_EQ(box->getChildByTag(3)->getPosition(), Vec2(10, 80));
    EXPECT_EQ(box->getChildByTag(4)->getPosition(), Vec2(33, 50));
    EXPECT_EQ(root->getChildByTag(5)->getPosition(), Vec2(160, 120));
    EXPECT_TRUE(sameSize(root->getChildByTag(5)->getContentSize(), Size(300, 440)));
    EXPECT_TRUE(sameSize(root->getChildByTag(6)->getContentSize(), Size(7, 9)));
    // A value type the reader does not know is reported, and the read goes on: nodes 5, 6 and 8
    // are still checked.
    EXPECT_TRUE(log.contains("Unknown LKB type."));
    // Read but not applied: the parse step's effects stay, the rest not.
    Node* unapplied = root->getChildByTag(8);
    ASSERT_NE(unapplied, nullptr);
    EXPECT_EQ(unapplied->getPosition(), Vec2(30, 40));
    EXPECT_EQ(unapplied->getScaleX(), 2.0f);
    EXPECT_TRUE(unapplied->isVisible());
}

// The scale is a static setting of the reader class, so it is set before the first read and also
// holds for the second document read here. Not everything doubles: node 6 ends at a scale of 3
// while node 7 ends at 1.5.
TEST_F(LKBReaderTest, ResolutionScaleTwoScalesScaledNumbers) {
    LKBReader::setResolutionScale(2.0f);
    Node* root = read("builder/placement");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getChildByTag(6)->getScaleX(), 3.0f);
    EXPECT_EQ(root->getChildByTag(6)->getScaleY(), 3.0f);
    EXPECT_EQ(root->getChildByTag(7)->getScaleX(), 1.5f);
    EXPECT_EQ(root->getChildByTag(7)->getPosition(), Vec2(24, 28));
    // The cast is unchecked, so node 2 of this document has to stay a control button.
    auto* button = static_cast<lark::extension::ControlButton*>(read("builder/properties")->getChildByTag(2));
    EXPECT_EQ(button->getTitleTTFSizeForState(lark::extension::Control::LIT), 24.0f);
}

// Recording loaders stand in for two of the usual ones, so that properties which would otherwise
// leave no trace on the node can be read back with their types.
TEST_F(LKBReaderTest, CustomPropertiesAndDefaultNames) {
    NodeLoaderLibrary* library = NodeLoaderLibrary::create();
    // Both recording loaders go in before the defaults. The casts further down succeed only if
    // registering the defaults leaves names that are already taken alone.
    library->registerLoader("LKLayer", RecordingLayerLoader::create());
    library->registerLoader("LKControlButton", RecordingControlButtonLoader::create());
    library->registerDefaultLoaders();
    LKBReader* own = new LKBReader(library);
    // The reader is handed to the autorelease pool, so a failing assertion that leaves the test
    // early does not leak it.
    own->autorelease();
    lark::test::LogCapture log;
    Node* root = own->readNodeGraphFromFile("builder/properties", nullptr, Size(320, 480));
    ASSERT_NE(root, nullptr);
    auto* layer = dynamic_cast<RecordingLayer*>(root);
    ASSERT_NE(layer, nullptr);
    // The type is checked beside the value: an integer, a float and a boolean must arrive as such,
    // not merely as something that converts to the right number.
    EXPECT_EQ(layer->customProperties["level"].getType(), lark::Value::Type::INTEGER);
    EXPECT_EQ(layer->customProperties["level"].asInt(), 3);
    EXPECT_EQ(layer->customProperties["speed"].getType(), lark::Value::Type::FLOAT);
    EXPECT_EQ(layer->customProperties["speed"].asFloat(), 2.5f);
    EXPECT_EQ(layer->customProperties["shiny"].getType(), lark::Value::Type::BOOLEAN);
    EXPECT_EQ(layer->customProperties["motto"].asString(), "hello");
    // This name is dropped in silence: it is neither kept as a custom property nor reported.
    // 'angle' and 'locked' below, by contrast, are reported as unexpected.
    EXPECT_EQ(layer->customProperties.count("isMouseEnabled"), 0u);
    EXPECT_FALSE(log.contains("'isMouseEnabled'"));
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(log.contains("Unexpected property: 'angle'!"));
    EXPECT_TRUE(log.contains("Unexpected property: 'locked'!"));
    // Rotation about one axis must not spill into the other, hence the check that Y is still zero.
    EXPECT_EQ(layer->getRotationSkewX(), 15.0f);
    EXPECT_EQ(layer->getRotationSkewY(), 0.0f);
    EXPECT_EQ(layer->getAnchorPoint(), Vec2(0.25f, 0.75f));
    EXPECT_EQ(layer->getSkewX(), 10.0f);
    EXPECT_EQ(layer->getSkewY(), 20.0f);

    // A title of no state is a custom property of the button under its
    // whole name; the states' titles stay as the document set them.
    auto* button = dynamic_cast<RecordingControlButton*>(root->getChildByTag(2));
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->customProperties.count("title|7"), 1u);
    EXPECT_EQ(button->customProperties["title|7"].getType(), lark::Value::Type::STRING);
    EXPECT_EQ(button->customProperties["title|7"].asString(), "Odd");
    // A count of one shows that nothing else the document sets on the button ended up among its
    // custom properties.
    EXPECT_EQ(button->customProperties.size(), 1u);
    using lark::extension::Control;
    EXPECT_EQ(button->getTitleForState(Control::IDLE), "Normal");
    EXPECT_EQ(button->getTitleForState(Control::LIT), "Lit");
    // The text must not land on another state either, as it would if an unknown state number fell
    // back to an existing one.
    EXPECT_NE(button->getTitleForState(Control::INACTIVE), "Odd");
    EXPECT_FALSE(log.contains("'title|7'"));
}

// The document of the test above is read with the usual loaders, so here the values are looked for
// on the nodes themselves. The casts are mostly unchecked and rely on the fixture's tags: 2 is the
// button, 3 the nine-part sprite, 4 the particles, 5 the label, 6 the sprite, 7 the scroll view
// and 8 the gradient.
TEST_F(LKBReaderTest, ConcreteLoadersApplyTheirNames) {
    lark::test::LogCapture log;
    Node* root = read("builder/properties");
    ASSERT_NE(root, nullptr);
    using lark::extension::Control;
    auto* button = static_cast<lark::extension::ControlButton*>(root->getChildByTag(2));
    EXPECT_EQ(button->getTitleForState(Control::IDLE), "Normal");
    EXPECT_EQ(button->getTitleForState(Control::LIT), "Lit");
    EXPECT_EQ(button->getTitleColorForState(Control::INACTIVE), lark::Color3B(1, 2, 3));
    EXPECT_TRUE(sameSize(button->getPreferredSize(), Size(80, 30)));
    EXPECT_FALSE(button->getZoomOnTouchDown());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->getLabelAnchorPoint(), Vec2(0.5f, 0.25f));

    auto* nine = static_cast<lark::ui::Scale9Sprite*>(root->getChildByTag(3));
    EXPECT_TRUE(sameSize(nine->getPreferredSize(), Size(60, 40)));
    EXPECT_EQ(nine->getInsetLeft(), 4.0f);
    EXPECT_EQ(nine->getAnchorPoint(), Vec2::ZERO);
    // This message is expected although both preferred sizes checked above took effect. It carries
    // no node name, so the log does not tell which node it came from.
    EXPECT_TRUE(log.contains("Unexpected property: 'preferredSize'!"));
    EXPECT_FALSE(log.contains("'blendFunc'"));

    auto* particles = static_cast<lark::ParticleSystem*>(root->getChildByTag(4));
    EXPECT_EQ(particles->getLife(), 2.0f);
    EXPECT_EQ(particles->getLifeVar(), 0.5f);
    EXPECT_EQ(particles->getSpeed(), 30.0f);
    EXPECT_EQ(particles->getSpeedVar(), 5.0f);
    EXPECT_EQ(particles->getStartColor().g, 0.5f);
    EXPECT_EQ(particles->getStartColorVar().b, 0.3f);
    EXPECT_EQ(particles->getEmitterMode(), lark::ParticleSystem::Mode::RADIUS);
    EXPECT_EQ(particles->getTotalParticles(), 40);
    // Gravity reads back although the emitter is in RADIUS mode, so a setting that does not belong
    // to the mode in force is kept, not dropped.
    EXPECT_EQ(particles->getGravity(), Vec2(0, -10));
    // The named picture is missing: no texture, and the blending is not
    // made additive.
    EXPECT_EQ(particles->getTexture(), nullptr);
    EXPECT_FALSE(particles->isBlendAdditive());

    auto* label = static_cast<lark::Label*>(root->getChildByTag(5));
    EXPECT_EQ(label->getHorizontalAlignment(), lark::TextHAlignment::CENTER);
    EXPECT_EQ(label->getVerticalAlignment(), lark::TextVAlignment::BOTTOM);
    EXPECT_EQ(label->getString(), "Hi");
    EXPECT_TRUE(sameSize(label->getDimensions(), Size(50, 20)));

    // A missing frame keeps the one before, without a message.
    auto* sprite = static_cast<lark::Sprite*>(root->getChildByTag(6));
    EXPECT_NE(sprite->getSpriteFrame(), nullptr);
    EXPECT_TRUE(sameSize(sprite->getContentSize(), Size(20, 16)));
    EXPECT_TRUE(sprite->isFlippedX());
    EXPECT_FALSE(sprite->isFlippedY());
    EXPECT_EQ(sprite->getOpacity(), 128);

    auto* view = static_cast<lark::extension::ScrollView*>(root->getChildByTag(7));
    EXPECT_TRUE(sameSize(view->getViewSize(), Size(50, 60)));
    EXPECT_FALSE(view->isBounceable());
    EXPECT_EQ(view->getDirection(), lark::extension::ScrollView::Direction::VERTICAL);

    auto* gradient = static_cast<lark::LayerGradient*>(root->getChildByTag(8));
    EXPECT_EQ(gradient->getStartColor(), lark::Color3B(255, 0, 0));
    EXPECT_EQ(root->getChildByTag(11)->getOpacity(), 200);
    EXPECT_TRUE(sameSize(root->getChildByTag(9)->getContentSize(), Size(0, 0)));
}

// Binding happens in two steps. During the read the owner is asked to resolve the name the
// document gives, and the call itself comes later, when the item is activated.
TEST_F(LKBReaderTest, OwnerOutletsAndMenuCallbacksBind) {
    RecordingOwner* owner = RecordingOwner::create();
    Node* root = read("builder/properties", owner);
    ASSERT_NE(root, nullptr);
    auto* item = static_cast<lark::MenuItem*>(root->getChildByTag(9)->getChildByTag(10));
    // Checked before the item is activated, so the name must have been resolved by the read, once
    // and with no other name beside it. The owner records "onItem" as the name asked for and
    // "item" as the call made.
    ASSERT_EQ(owner->resolved, std::vector<std::string>{"onItem"});
    item->activate();
    EXPECT_EQ(owner->calls, std::vector<std::string>{"item"});
}

TEST_F(LKBReaderTest, APlaceholderGivesWayToItsNestedRoot) {
    Node* root = read("builder/outer");
    ASSERT_NE(root, nullptr);
    // The nested root answers to tag 7 in the outer document. The next two checks tell it from a
    // placeholder left in place: it is a sprite and no longer an `LKBFile`.
    Node* nested = root->getChildByTag(7);
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(dynamic_cast<LKBFile*>(nested), nullptr);
    EXPECT_NE(dynamic_cast<lark::Sprite*>(nested), nullptr);
    EXPECT_EQ(nested->getPosition(), Vec2(40, 50));
    EXPECT_EQ(nested->getRotation(), 30.0f);
    EXPECT_EQ(nested->getScaleX(), 2.0f);
    EXPECT_EQ(nested->getScaleY(), 3.0f);
    EXPECT_TRUE(nested->isVisible());
    // Only the extra property the nested document exposed is forwarded.
    EXPECT_EQ(nested->getSkewX(), 5.0f);
    EXPECT_EQ(nested->getAnchorPoint(), Vec2(0.5f, 0.5f));
    // Each document root holds its manager; the placeholder's animation
    // moved to the nested root.
    auto* manager = dynamic_cast<LKBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    EXPECT_NE(dynamic_cast<LKBAnimationManager*>(nested->getUserObject()), nullptr);
    // The outer document's manager has to know the base value under the nested root. If it were
    // still filed under the placeholder, the sequence below would turn a node that is no longer in
    // the tree.
    EXPECT_EQ(manager->lookUpBaseValue(nested, "rotation").asFloat(), 30.0f);
    // No scene runs this tree, so the root is entered and left by hand around the animation.
    root->onEnter();
    manager->runAnimationsForSequenceNamed("spin");
    // A step of no length comes first so that the half second after it counts in full. The
    // rotation then goes from its base of 30 to 45.
    advance(0.0f);
    advance(0.5f);
    root->onExit();
    EXPECT_NEAR(nested->getRotation(), 45.0f, 0.01f);
}

// Two fixtures name documents that lead back to themselves and one names a document that does not
// exist. In each case the outer read must succeed and only the placeholder concerned stays empty.
TEST_F(LKBReaderTest, SelfNestingAndMissingNestedDocumentsLeaveTheEmptyPlaceholder) {
    for (const char* name : {"builder/self", "builder/loop-a", "builder/missing-nested"}) {
        lark::test::LogCapture log;
        Node* root = read(name);
        ASSERT_NE(root, nullptr) << name;
        Node* placeholder = root->getChildByTag(2);
        ASSERT_NE(placeholder, nullptr) << name;
        // A self-nesting chain stops where a document would open again.
        while (dynamic_cast<LKBFile*>(placeholder) == nullptr && placeholder->getChildByTag(2) != nullptr) {
            // Each pass goes one nested document deeper. The loop ends at the first `LKBFile`, or
            // at a node with no child tagged 2, and in that second case the cast below fails the
            // test.
            placeholder = placeholder->getChildByTag(2);
        }
        auto* empty = dynamic_cast<LKBFile*>(placeholder);
        ASSERT_NE(empty, nullptr) << name;
        EXPECT_EQ(empty->getNestedRoot(), nullptr) << name;
    }
}

// The nested roots in the tree (placeholders that gave way) and the node
// records read in them.
struct NestedCount {
    int roots = 0;
    int nodes = 0;
};

// Walks the tree depth first. `count` is shared by the whole walk, while `inNested` is passed by
// value: once set it holds for everything below a nested root but does not reach that root's
// siblings.
void countNested(Node* node, bool inNested, NestedCount& count) {
    // The top root is left out because it has no parent, and a placeholder that stayed empty
    // because it is still an `LKBFile`. What remains is recognised by tag 2, so the fixtures
    // counted here must give that tag to their placeholders and to no other node.
    const bool nestedRoot =
        node->getParent() != nullptr && dynamic_cast<LKBFile*>(node) == nullptr && node->getTag() == 2;
    count.roots += nestedRoot ? 1 : 0;
    inNested = inNested || nestedRoot;
    // The flag is updated first, so a nested root counts as a node of its own document. An empty
    // placeholder inside a nested document counts as well.
    count.nodes += inNested ? 1 : 0;
    for (Node* child : node->getChildren()) {
        countNested(child, inNested, count);
    }
}

// Two separate limits are tried, one on documents and one on node records, with a fixture that
// runs into each. Reaching a limit does not fail the read: the placeholders that come later stay
// empty.
TEST_F(LKBReaderTest, OneReadOpensABoundedNumberOfNestedDocuments) {
    // Two placeholders per level, twelve levels: 8190 nested documents; and
    // 100 placeholders naming one document of 700 records: 70,000 records.
    struct Case {
        const char* name;
        int roots;
        const char* logged;
    };
    // The 8190 documents are 2 + 4 + ... + 4096 over the twelve levels, of which 1024 may open.
    // For the wide fan the division drops the remainder: 65536 / 700 is 93, since 93 documents
    // make 65,100 records and a 94th would make 65,800. That leaves 7 of the 100 placeholders
    // empty.
    const Case cases[] = {
        {"builder/fan/0", LKBReader::kMaxNestedDocuments, "comes after one read's 1024 nested documents"},
        {"builder/wide-fan", LKBReader::kMaxNestedNodes / 700,
         "comes after one read's 65536 node records in nested documents"},
    };
    for (const Case& c : cases) {
        lark::test::LogCapture log;
        Node* root = read(c.name);
        ASSERT_NE(root, nullptr) << c.name;
        NestedCount count;
        countNested(root, false, count);
        EXPECT_EQ(count.roots, c.roots) << c.name;
        EXPECT_LE(count.nodes, LKBReader::kMaxNestedNodes) << c.name;
        // The lines are taken before the second read below, which runs while the same capture is
        // still open and could add its own message. One line is expected however many placeholders
        // were refused.
        const auto lines = log.lines();
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("comes after") != std::string::npos; }),
                  1)
            << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
        // The next read has its own budget.
        NestedCount again;
        // If the budget were carried over from the first read, this one would open no nested
        // document at all and count no roots.
        countNested(read(c.name), false, again);
        EXPECT_EQ(again.roots, c.roots) << c.name;
    }
}

// The whole read fails here, unlike the case of a nested document that cannot be opened, which
// costs just its own placeholder.
TEST_F(LKBReaderTest, APlaceholderAsDocumentRootIsRefused) {
    EXPECT_EQ(read("builder/placeholder-root"), nullptr);
}

TEST_F(LKBReaderTest, ScriptControlledDocumentsCollectNamesForTheScriptSide) {
    Node* root = read("builder/script");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(reader->isScriptControlled());
    // Names bound to a document are kept by that document's manager, while names bound to the
    // owner are gathered by the reader across the nested documents. The checks below turn from the
    // one to the other halfway.
    LKBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_EQ(manager->getDocumentControllerName(), "IntroController");
    ASSERT_EQ(manager->getKeyframeCallbacks().size(), 2u);
    // A callback is stored as one string, a number and the name with a colon between them.
    EXPECT_EQ(manager->getKeyframeCallbacks()[0].asString(), "1:onStart");
    EXPECT_EQ(manager->getKeyframeCallbacks()[1].asString(), "2:onDone");
    ASSERT_EQ(manager->getDocumentOutletNames().size(), 1u);
    EXPECT_EQ(manager->getDocumentOutletNames()[0].asString(), "pressButton");
    // The owner lists hold this document's and the nested one's, with each
    // callback's control events beside its name and node.
    const lark::ValueVector names = reader->getOwnerCallbackNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0].asString(), "onPlay");
    EXPECT_EQ(names[1].asString(), "onPress");
    EXPECT_EQ(names[2].asString(), "onNested");
    // The three owner lists run in parallel: entry 2 is "onNested" in the names, 4 in the control
    // events and the node tagged 51 in the nodes. An entry added to one list has to be added to
    // the others, or the script side pairs the wrong things.
    ASSERT_EQ(reader->getOwnerCallbackNodes().size(), 3u);
    ASSERT_EQ(reader->getOwnerCallbackControlEvents().size(), 3u);
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[0].asInt(), 1);
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[1].asInt(), 32);
    EXPECT_EQ(reader->getOwnerCallbackControlEvents()[2].asInt(), 4);
    EXPECT_EQ(reader->getOwnerCallbackNodes().at(2)->getTag(), 51);
    const lark::ValueVector outlets = reader->getOwnerOutletNames();
    ASSERT_EQ(outlets.size(), 2u);
    EXPECT_EQ(outlets[0].asString(), "playItem");
    EXPECT_EQ(outlets[1].asString(), "nestedButton");
    // One entry is for the outer document and one for the nested one. Both lists must have the
    // same length, as a node and its manager are matched by position.
    EXPECT_EQ(reader->getNodesWithAnimationManagers().size(), 2u);
    EXPECT_EQ(reader->getAnimationManagersForNodes().size(), 2u);
}

// A script-controlled document may bind its root to the document itself,
// as an outlet or as the node of a callback. The root holds the manager as
// user object and the manager lists the root, yet the root dies with its
// tree and the manager then lists it no more.
TEST_F(LKBReaderTest, ARootListedByItsOwnDocumentDiesWithItsTree) {
    struct Case {
        const char* what;
        HandBytes bytes;
        // The getter for the list under test, so that one loop can check outlets and callback
        // nodes alike.
        lark::Vector<Node*> (LKBAnimationManager::*listed)() const;
    };
    // Writes what both documents begin with: the magic bytes, version 5 (the reader's own, as the
    // first test shows), and the string table with its count in front. Later numbers refer to
    // strings by their place in this list, starting at 0.
    auto header = [](std::initializer_list<const char*> strings) {
        HandBytes bytes;
        bytes.magic().unsignedInt(5).raw({1}).unsignedInt(uint32_t(strings.size()));
        for (const char* text : strings) bytes.text(text);
        bytes.unsignedInt(0).signedInt(-1);
        return bytes;
    };
    std::vector<Case> cases;
    {
        // LKNode, controller "Panel", target DOCUMENT named "self", nothing else.
        HandBytes bytes = header({"LKNode", "Panel", "self"});
        // These four numbers are string 0 "LKNode", string 1 "Panel", the document as target, and
        // string 2 "self".
        bytes.unsignedInt(0).unsignedInt(1).unsignedInt(1).unsignedInt(2);
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0);
        cases.push_back({"outlet", bytes, &LKBAnimationManager::getDocumentOutletNodes});
    }
    {
        // LKMenuItemImage whose "block" selector names "onTap" on the document.
        HandBytes bytes = header({"LKMenuItemImage", "Panel", "block", "onTap"});
        bytes.unsignedInt(0).unsignedInt(1).unsignedInt(0).unsignedInt(0);
        // In this property, 2 and 3 are the places of "block" and "onTap" in the string table, and
        // the closing 1 names the document as target, as in the outlet case.
        bytes.unsignedInt(1)
            .unsignedInt(0)
            .unsignedInt(21)
            .unsignedInt(2)
            .raw({0})
            .unsignedInt(3)
            .unsignedInt(1);
        bytes.unsignedInt(0);
        cases.push_back({"callback node", bytes, &LKBAnimationManager::getDocumentCallbackNodes});
    }
    for (const Case& c : cases) {
        auto* fresh = new LKBReader(NodeLoaderLibrary::getInstance());
        Node* root = fresh->readNodeGraphFromBytes(c.bytes.data(), nullptr, Size(320, 480));
        ASSERT_NE(root, nullptr) << c.what;
        LKBAnimationManager* manager = fresh->getAnimationManager();
        // The manager is kept past the reader and the root, since it is asked about its list after
        // both are gone.
        manager->retain();
        ASSERT_EQ((manager->*c.listed)().size(), 1u) << c.what;
        EXPECT_EQ((manager->*c.listed)().at(0), root) << c.what;
        // The flag is shared and outlives the node, so it can be read when the root itself may no
        // longer be touched.
        const std::shared_ptr<const bool> alive = root->getLifeFlag();
        fresh->release();
        // With the reader released, clearing the pool drops what still holds the tree.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        // If the list kept the root alive, the root and its manager would hold each other, and the
        // flag would still be true here.
        EXPECT_FALSE(*alive) << c.what;
        // The one reference left is the test's own from `retain`, so the reader and the root have
        // both let go of theirs.
        EXPECT_EQ(manager->getReferenceCount(), 1u) << c.what;
        EXPECT_TRUE((manager->*c.listed)().empty()) << c.what;
        manager->release();
    }
}

TEST_F(LKBReaderTest, OtherDocumentsCollectNoKeyframeCallbacks) {
    ASSERT_NE(read("builder/sequences"), nullptr);
    EXPECT_TRUE(reader->getAnimationManager()->getKeyframeCallbacks().empty());
}

TEST_F(LKBReaderTest, PercentsBeyondEveryIntegerStillTruncate) {
    // 320 * 1e30 / 100 is about 3.2e30, far beyond a 64-bit integer, so truncating by way of an
    // integer type would be undefined. The other half is the everyday case: 33.3 percent of 100
    // becomes 33.
    const Vec2 far = absolutePosition(Vec2(1e30f, 33.3f), 4, Size(320, 100));
    EXPECT_EQ(far.x, std::trunc(320 * 1e30f / 100));
    EXPECT_EQ(far.y, 33.0f);
    // A negative size of about -3.2e35 is still within a float's range and must be cut towards
    // zero in the same way.
    EXPECT_EQ(relativeSize(Size(-1e35f, 50), 1, Size(320, 100)).width, std::trunc(320 * -1e35f / 100));
}

// The textures of every sprite below the ten layers of the reading
// benchmark's document.
std::vector<lark::Texture2D*> spriteTextures(Node* root) {
    // Looks exactly two levels down, at the children of the root's children. A sprite without a
    // texture adds a null entry, so the number of entries is the number of sprites.
    std::vector<lark::Texture2D*> textures;
    for (Node* layer : root->getChildren()) {
        for (Node* child : layer->getChildren()) {
            if (auto* sprite = dynamic_cast<lark::Sprite*>(child)) {
                textures.push_back(sprite->getTexture());
            }
        }
    }
    return textures;
}

TEST_F(LKBReaderTest, AnImageNamedByManyNodesIsLoadedOncePerDocument) {
    Node* first = read("builder/bench-read");
    ASSERT_NE(first, nullptr);
    // Keeping the first tree keeps its texture alive too. Otherwise the reloaded texture could be
    // given the same address, and the comparison of the two pointers further down would prove
    // nothing.
    first->retain();
    const std::vector<lark::Texture2D*> before = spriteTextures(first);
    ASSERT_EQ(before.size(), 660u);
    EXPECT_NE(before.front(), nullptr);
    // The pointers are compared, not the pictures: all 660 sprites must share one texture object.
    EXPECT_EQ(std::count(before.begin(), before.end(), before.front()), 660);

    // A later document asks the cache again: a picture dropped meanwhile
    // is loaded anew, not taken over from the earlier document.
    lark::TextureCache* cache = lark::Director::getInstance()->getTextureCache();
    // The cache gives up its own references here, while the sprites of the first tree go on using
    // the old texture.
    cache->removeAllTextures();
    Node* second = read("builder/bench-read");
    ASSERT_NE(second, nullptr);
    const std::vector<lark::Texture2D*> after = spriteTextures(second);
    ASSERT_EQ(after.size(), 660u);
    // Asked for after the second read, so the cache hands back the texture that read put there.
    // Asked for earlier, this call would do the loading itself and the read would merely find the
    // result.
    lark::Texture2D* reloaded = cache->addImage("builder/pictures/sprite.png");
    ASSERT_NE(reloaded, nullptr);
    EXPECT_NE(reloaded, before.front());
    EXPECT_EQ(std::count(after.begin(), after.end(), reloaded), 660);
    first->release();
}

// The last entry of a path without a slash is the path itself, and a name without an extension
// comes back unchanged. Stripping the extension leaves the directories in place.
TEST_F(LKBReaderTest, PathHelpers) {
    EXPECT_EQ(LKBReader::lastPathEntry("a/b/c.plist"), "c.plist");
    EXPECT_EQ(LKBReader::lastPathEntry("c.plist"), "c.plist");
    EXPECT_EQ(LKBReader::stripExtension("ui/panel.lkb"), "ui/panel");
    EXPECT_EQ(LKBReader::stripExtension("panel"), "panel");
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
