// Option tables built from editor XML and applied to widgets and nodes: the
// widget table's conversions, the panel, scroll and list tables, the node
// readers, and the tile-map check.
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "lark/scene/Sprite.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXRecords.h"
#include "lark/studio/ComExtensionData.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/LayoutReader.h"
#include "lark/studio/readers/ListViewReader.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/NodeReaders.h"
#include "lark/studio/readers/PageViewReader.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/studio/readers/ScrollViewReader.h"
#include "lark/ui/LayoutComponent.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"
#include "tests/studio/readers/ReaderTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::ui::Widget;

using FlatOptionsTest = ReaderTest;

// Two halves: the table built from the XML is checked first, then the widget created from that
// table. A failed conversion shows in the first half, a failed setter in the second.
TEST_F(FlatOptionsTest, WidgetTableConversions) {
    XmlTable xml(WidgetReader::getInstance(),
                 "<N Name=\"w\" FlipX=\"true\" FlipY=\"True\" Alpha=\"300\" Tag=\"7\" ActionTag=\"9\" "
                 "HorizontalEdge=\"BothEdge\" VerticalEdge=\"TopEdge\" UserData=\"u\" CallBackName=\"go\">"
                 "<Size X=\"30\" Y=\"40\"/></N>");
    const auto* options = xml.as<flat::WidgetOptionTable>();
    EXPECT_FALSE(options->flippedX());  // only "True" is true
    EXPECT_TRUE(options->flippedY());
    // The value wraps into eight bits and is not clamped: 300 - 256 = 44.
    EXPECT_EQ(options->alpha(), 44);
    // The XML has no scale and no colour, yet the table still carries both, filled with scale 1
    // and opaque 255. The null checks come first because the next lines dereference the pointers.
    ASSERT_NE(options->scale(), nullptr);
    EXPECT_EQ(options->scale()->x(), 1.0f);
    ASSERT_NE(options->color(), nullptr);
    EXPECT_EQ(options->color()->a(), 255);
    EXPECT_EQ(options->color()->r(), 255);

    // dynamic_cast gives null for a null node as well as for one that is no Widget, so the one
    // assertion below covers both.
    Widget* widget =
        dynamic_cast<Widget*>(WidgetReader::getInstance()->createNodeFromFlatOptions(xml.table()));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getName(), "w");
    EXPECT_EQ(widget->getTag(), 7);
    EXPECT_EQ(widget->getActionTag(), 9);
    EXPECT_EQ(widget->getCallbackName(), "go");
    EXPECT_TRUE(widget->getContentSize().equals(lark::Size(30, 40)));
    auto* layout = dynamic_cast<lark::ui::LayoutComponent*>(
        widget->getComponent(lark::ui::LayoutComponent::kComponentName));
    ASSERT_NE(layout, nullptr);
    // "BothEdge" becomes CENTER, while "TopEdge" below keeps its own side as TOP.
    EXPECT_EQ(layout->getHorizontalEdge(), lark::ui::LayoutComponent::HorizontalEdge::CENTER);
    EXPECT_EQ(layout->getVerticalEdge(), lark::ui::LayoutComponent::VerticalEdge::TOP);
    // Applied twice: still one extension component, the latest.
    WidgetReader::getInstance()->applyFlatOptions(widget, xml.table());
    auto* extension = dynamic_cast<ComExtensionData*>(widget->getComponent(ComExtensionData::kComponentName));
    ASSERT_NE(extension, nullptr);
    EXPECT_EQ(extension->getCustomProperty(), "u");
    EXPECT_EQ(extension->getActionTag(), 9);
    // One removal must leave nothing under the name. A second component kept from the first
    // application would be the failure looked for here.
    widget->removeComponent(ComExtensionData::kComponentName);
    EXPECT_EQ(widget->getComponent(ComExtensionData::kComponentName), nullptr);
}

// The colour's A of 0 must not win over Alpha: applying it would give opacity 0 where 200 is
// expected. R, G and B are applied all the same. SpriteAlphaAndUncachedFrame has the opposite
// case, where an A of 128 replaces the Alpha.
TEST_F(FlatOptionsTest, ColourWithoutAlphaLeavesTheOpacity) {
    XmlTable xml(WidgetReader::getInstance(),
                 "<N Alpha=\"200\"><CColor A=\"0\" R=\"10\" G=\"20\" B=\"30\"/></N>");
    Widget* widget =
        dynamic_cast<Widget*>(WidgetReader::getInstance()->createNodeFromFlatOptions(xml.table()));
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->getColor(), lark::Color3B(10, 20, 30));
    EXPECT_EQ(widget->getOpacity(), 200);
}

TEST_F(FlatOptionsTest, PanelScrollListAndPageTables) {
    XmlTable panel(LayoutReader::getInstance(),
                   "<N ClipAble=\"True\" ComboBoxIndex=\"2\" BackColorAlpha=\"128\"><Size X=\"50\" Y=\"60\"/>"
                   "<FirstColor R=\"1\" G=\"2\" B=\"3\"/><EndColor R=\"4\" G=\"5\" B=\"6\"/>"
                   "<FileData Type=\"MarkedSubImage\" Path=\"nowhere.png\" Plist=\"sheet.plist\"/></N>");
    // Building the panel table above has already recorded "sheet.plist" in the shared registry, so
    // no node is needed for this check. It asks for at least one entry, and so does not depend on
    // the list having been empty before.
    const size_t sheets = NodeReaderRegistry::getInstance()->getSpriteSheetOffsets().size();
    EXPECT_GE(sheets, 1u);
    EXPECT_EQ(panel.as<flat::LayoutOptionTable>()->nineSliceSize()->width(), 0.0f);  // no Scale9Enable
    auto* layout = dynamic_cast<lark::ui::Layout*>(
        LayoutReader::getInstance()->createNodeFromFlatOptions(panel.table()));
    ASSERT_NE(layout, nullptr);
    EXPECT_TRUE(layout->isClippingEnabled());
    // ComboBoxIndex 2 selects the gradient, and FirstColor becomes its start colour.
    EXPECT_EQ(layout->getBackGroundColorType(), lark::ui::Layout::BackGroundColorType::GRADIENT);
    EXPECT_EQ(layout->getBackGroundStartColor(), lark::Color3B(1, 2, 3));
    EXPECT_EQ(layout->getBackGroundColorOpacity(), 128);
    EXPECT_TRUE(layout->getContentSize().equals(lark::Size(50, 60)));
    // The frame is not cached: no image.
    EXPECT_TRUE(layout->getRenderFile().file.empty());

    // The temporary XmlTable lives until the end of this full expression, so the table stays valid
    // for the whole call. Storing the result of table() in a variable and using it in a later
    // statement would leave it dangling.
    auto* page = PageViewReader::getInstance()->createNodeFromFlatOptions(
        XmlTable(PageViewReader::getInstance(), "<N ClipAble=\"True\"/>").table());
    EXPECT_NE(dynamic_cast<lark::ui::PageView*>(page), nullptr);

    XmlTable scroll(ScrollViewReader::getInstance(), "<N ScrollDirectionType=\"Vertical_Horizontal\"/>");
    const auto* scrollOptions = scroll.as<flat::ScrollViewOptionTable>();
    // "Vertical_Horizontal" is stored as 3, which the reader turns into Direction::BOTH on the
    // created view below.
    EXPECT_EQ(scrollOptions->scrollDirection(), 3);
    // None of the next four values is in the XML. They are the defaults written when the table is
    // built: bar on, auto-hide on after 0.2 seconds, inner height 300.
    EXPECT_TRUE(scrollOptions->scrollBarOn());
    EXPECT_TRUE(scrollOptions->scrollBarAutoHideOn());
    EXPECT_FLOAT_EQ(scrollOptions->scrollBarAutoHideSeconds(), 0.2f);
    EXPECT_EQ(scrollOptions->innerContainerSize()->height(), 300.0f);
    auto* scrollView = dynamic_cast<lark::ui::ScrollView*>(
        ScrollViewReader::getInstance()->createNodeFromFlatOptions(scroll.table()));
    ASSERT_NE(scrollView, nullptr);
    EXPECT_EQ(scrollView->getDirection(), lark::ui::ScrollView::Direction::BOTH);

    struct ListCase {
        const char* xml;
        lark::ui::ScrollView::Direction direction;
    };
    // A missing DirectionType and an explicit "Horizontal" give different results: the first list
    // ends up horizontal, the last stays vertical. The entry at index 1 is used again after the
    // loop for its ItemMargin, so keep it in that place.
    const ListCase lists[] = {
        {"<N/>", lark::ui::ScrollView::Direction::HORIZONTAL},
        {"<N DirectionType=\"Vertical\" HorizontalType=\"Align_HorizontalCenter\" ItemMargin=\"7.9\"/>",
         lark::ui::ScrollView::Direction::VERTICAL},
        // "Horizontal" sets neither direction nor gravity: the list keeps
        // its own (vertical).
        {"<N DirectionType=\"Horizontal\"/>", lark::ui::ScrollView::Direction::VERTICAL},
    };
    for (const ListCase& c : lists) {
        XmlTable list(ListViewReader::getInstance(), c.xml);
        auto* listView = dynamic_cast<lark::ui::ListView*>(
            ListViewReader::getInstance()->createNodeFromFlatOptions(list.table()));
        ASSERT_NE(listView, nullptr) << c.xml;
        EXPECT_EQ(listView->getDirection(), c.direction) << c.xml;
    }
    XmlTable margin(ListViewReader::getInstance(), lists[1].xml);
    // The margin is cut to a whole number, not rounded: 7.9 gives 7, where rounding would give 8.
    EXPECT_EQ(margin.as<flat::ListViewOptionTable>()->itemSpacing(), 7);
}

TEST_F(FlatOptionsTest, NodeReaderLeavesDefaultsAlone) {
    XmlTable xml(NodeReader::getInstance(),
                 "<N Name=\"n\" Tag=\"3\"><Position X=\"5\" Y=\"6\"/>"
                 "<AnchorPoint ScaleX=\"0.5\" ScaleY=\"0.5\"/><Size X=\"7\" Y=\"8\"/></N>");
    lark::Node* node = lark::Node::create();
    // Differs from the file's (0.5, 0.5) on both axes, so a write to either one would show.
    node->setAnchorPoint(lark::Vec2(0.25f, 0.75f));
    NodeReader::getInstance()->applyFlatOptions(node, xml.table());
    EXPECT_EQ(node->getAnchorPoint(), lark::Vec2(0.25f, 0.75f));  // (0.5, 0.5) is left alone
    EXPECT_EQ(node->getName(), "n");
    EXPECT_EQ(node->getTag(), 3);
    EXPECT_EQ(node->getPosition(), lark::Vec2(5, 6));
    // Scale and visibility are not in the XML, and applying the table must not turn them into 0
    // and false.
    EXPECT_FLOAT_EQ(node->getScaleX(), 1.0f);
    EXPECT_TRUE(node->isVisible());
    // The extension component is attached even though the XML has neither UserData nor ActionTag.
    EXPECT_NE(node->getComponent(ComExtensionData::kComponentName), nullptr);
}

TEST_F(FlatOptionsTest, SpriteAlphaAndUncachedFrame) {
    XmlTable xml(SpriteReader::getInstance(),
                 "<S Alpha=\"255\"><CColor A=\"128\" R=\"255\" G=\"255\" B=\"255\"/>"
                 "<FileData Type=\"PlistSubImage\" Path=\"no-such-frame.png\" Plist=\"listed.plist\"/></S>");
    const auto* options = xml.as<flat::SpriteOptionTable>();
    EXPECT_EQ(options->fileData()->resourceType(), 1);
    // The XML names no blend function, so the table holds the default pair 1 and 771.
    EXPECT_EQ(options->blendFunc()->src(), 1);
    EXPECT_EQ(options->blendFunc()->dst(), 771);
    // The plist name went into the registry's list, in the same builder.
    const std::vector<uint32_t>& sheets = NodeReaderRegistry::getInstance()->getSpriteSheetOffsets();
    ASSERT_FALSE(sheets.empty());
    lark::Sprite* sprite = lark::Sprite::create();
    // Taken before the options are applied: a frame that is not in the cache must leave the sprite
    // with the very same texture pointer.
    lark::Texture2D* before = sprite->getTexture();
    SpriteReader::getInstance()->applyFlatOptions(sprite, xml.table());
    // The colour's A of 128 overrides the Alpha attribute of 255.
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(sprite->getTexture(), before);
}

TEST_F(FlatOptionsTest, TileMapCheck) {
    struct Layer {
        bool visible;
        // One id for each cell of the 2 by 2 map, so four entries. A longer list would overrun the
        // block allocated below, and a shorter one would leave cells uninitialised.
        std::vector<uint32_t> tiles;
    };
    struct Case {
        const char* what;
        std::vector<Layer> layers;
        uint32_t firstGid;
        bool passes;
    };
    // A layer passes when a tile id reaches the tileset's first id: 2 against 1 passes, 3 and 4
    // against 5 do not, and 0 is an empty cell. An invisible layer is not held against the map, an
    // id with its top bit set still counts, and a map without layers fails.
    const Case cases[] = {
        {"a matching tile", {{true, {0, 2, 0, 0}}}, 1, true},
        {"only zero tiles", {{true, {0, 0, 0, 0}}}, 1, false},
        {"ids below the tileset", {{true, {3, 4, 0, 0}}}, 5, false},
        {"a bad invisible layer", {{false, {0, 0, 0, 0}}, {true, {1, 0, 0, 0}}}, 1, true},
        {"a flipped tile", {{true, {0x80000005u, 0, 0, 0}}}, 1, true},
        {"no layers", {}, 1, false},
    };
    for (const Case& c : cases) {
        // The XML gives only the map's size and orientation. Tileset and layers are added by hand,
        // so that each case controls the ids exactly.
        lark::TMXMapInfo* map = lark::TMXMapInfo::createWithXML(
            "<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"8\" "
            "tileheight=\"8\"/>",
            "");
        ASSERT_NE(map, nullptr);
        auto* tileset = new lark::TMXTilesetInfo();
        tileset->_firstGid = c.firstGid;
        map->getTilesets().pushBack(tileset);
        // Drops the reference that came from new, leaving the object to the map's list. It has to
        // follow pushBack, as releasing first would destroy the tileset before it is stored. The
        // layers below follow the same order.
        tileset->release();
        int index = 0;
        for (const Layer& layer : c.layers) {
            auto* info = new lark::TMXLayerInfo();
            info->_name = "layer" + std::to_string(index++);
            info->_layerSize = lark::Size(2, 2);
            info->_visible = layer.visible;
            // The layer takes this block over in adoptTiles, so the test does not free it.
            auto* tiles = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) * 4));
            std::copy(layer.tiles.begin(), layer.tiles.end(), tiles);
            info->adoptTiles(tiles);
            map->getLayers().pushBack(info);
            info->release();
        }
        // A value that the check itself would not produce, so the empty name expected for a map
        // without layers proves that the function wrote to the string.
        std::string failing = "unset";
        EXPECT_EQ(tileMapLayersMatchTilesets(*map, &failing), c.passes) << c.what;
        if (!c.passes) {
            // Names restart at "layer0" for each case and the failing cases have at most one
            // layer, so no other name can be right.
            EXPECT_EQ(failing, c.layers.empty() ? "" : "layer0") << c.what;
        }
    }
}

// A map file that cannot be found is no error for the caller: the reader still returns a node with
// the name applied, just without a map below it.
TEST_F(FlatOptionsTest, MissingMapFileGivesAPlainNode) {
    XmlTable xml(GameMapReader::getInstance(), "<M Name=\"map\"><FileData Path=\"no-such.tmx\"/></M>");
    lark::Node* node = GameMapReader::getInstance()->createNodeFromFlatOptions(xml.table());
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getName(), "map");
    EXPECT_EQ(node->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
