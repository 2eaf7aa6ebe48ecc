// The TMX reader: map, tileset, layer and object records from documents the
// test writes, every tile-data encoding, and the documents it refuses.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/scene/Director.h"
#include "lark/scene/TMXMapInfo.h"
#include "tests/scene/TmxDocuments.h"
#include "tests/support/HeapPeak.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;
namespace doc = test::tmxdoc;

// Releases what create() autoreleased once the test ends.
class TMXMapInfoTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so the maps in the pool are released while
    // the temporary directory still exists. A map pointer must not be used past the end of its
    // test.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // The second argument is the directory that relative image names resolve against, which is why
    // tests expect paths such as dir.path() + "/tiles.png". The result is null when the document
    // is refused, and it belongs to the autorelease pool, so tests do not delete it.
    TMXMapInfo* parse(const std::string& text) { return TMXMapInfo::createWithXML(text, dir.path()); }

    // Reads a map of 10 x 10 tiles of 32 x 32 pixels with `body` under the
    // content scale factors 1 and 2 and lets `check` look at each; then
    // puts the director's factor back.
    void underContentScales(const std::string& body, const std::function<void(TMXMapInfo*, float)>& check) {
        Director* director = Director::getInstance();
        // The director is shared by all tests in the process, so the factor found here has to be
        // put back or later tests would read scaled object positions.
        const float previous = director->getContentScaleFactor();
        for (const float scale : {1.0f, 2.0f}) {
            SCOPED_TRACE(scale);
            // Must come before parse(): the reader divides object positions by the factor while it
            // reads, so setting it afterwards would leave the numbers unscaled.
            director->setContentScaleFactor(scale);
            TMXMapInfo* info = parse(doc::map(10, 10, 32, 32, body));
            // An EXPECT and not an ASSERT: a failed ASSERT returns from the function at once and
            // would skip the line that restores the factor.
            EXPECT_NE(info, nullptr);
            if (info != nullptr) {
                // A failed ASSERT inside the callback returns only from the callback, so the loop
                // goes on and the factor is still restored.
                check(info, scale);
            }
        }
        director->setContentScaleFactor(previous);
    }

    test::TempDir dir{"lark-tmx"};
};

// Copies a layer's cells in document order, flag bits included. A layer with a null _tiles gives
// an empty vector, not a vector of zeros, so a comparison with {0, 0} tells "no cells kept" apart
// from "cells that are all empty".
std::vector<uint32_t> cells(const TMXLayerInfo* layer) {
    const std::size_t count = layer->cellCount();
    return layer->_tiles != nullptr ? std::vector<uint32_t>(layer->_tiles, layer->_tiles + count)
                                    : std::vector<uint32_t>();
}

// A property map as name -> text, for comparing whole maps.
std::map<std::string, std::string> propertyTexts(const ValueMap& properties) {
    std::map<std::string, std::string> texts;
    for (const auto& entry : properties) {
        // Everything is compared as text, whatever type the value was stored as, so an expected
        // entry such as {"solid", "1"} does not depend on how the reader types it.
        texts[entry.first] = entry.second.asString();
    }
    return texts;
}

using Texts = std::map<std::string, std::string>;

TEST_F(TMXMapInfoTest, OrientationAndStaggerTexts) {
    struct Case {
        std::string attributes;
        // The numbers the getters return: orientation 0 is orthogonal, 1 hexagonal, 2 isometric
        // and 3 staggered; axis 0 is x and 1 is y; index 0 is odd and 1 is even.
        int32_t orientation, axis, index, side;
    };
    // Missing or unknown words fall back to the defaults and do not refuse the map: "octagonal"
    // reads as 0, axis "z" as 1 and index "third" as 1. A side length with a fraction is cut, not
    // rounded, so 7.9 gives 7.
    const Case cases[] = {
        {"", 0, 1, 1, 0},
        {" orientation=\"orthogonal\"", 0, 1, 1, 0},
        {" orientation=\"isometric\"", 2, 1, 1, 0},
        {" orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"7.9\"", 1, 0, 0,
         7},
        {" orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"even\"", 3, 1, 1, 0},
        {" orientation=\"octagonal\" staggeraxis=\"z\" staggerindex=\"third\"", 0, 1, 1, 0},
        // A staggered map that names no stagger index shifts its odd rows,
        // as such maps always did; other orientations keep the default.
        {" orientation=\"staggered\"", 3, 1, 0, 0},
        {" orientation=\"staggered\" staggeraxis=\"x\" staggerindex=\"sideways\"", 3, 0, 0, 0},
        {" orientation=\"hexagonal\" staggeraxis=\"x\"", 1, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Width and height differ both in tiles (4 by 3) and in pixels (32 by 16), so a reader
        // that swapped them would fail the two size checks.
        TMXMapInfo* info = parse(doc::map(4, 3, 32, 16, "", c.attributes));
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation);
        EXPECT_EQ(info->getStaggerAxis(), c.axis);
        EXPECT_EQ(info->getStaggerIndex(), c.index);
        EXPECT_EQ(info->getHexSideLength(), c.side);
        EXPECT_TRUE((info->getMapSize()).equals(Size(4, 3)));
        EXPECT_TRUE((info->getTileSize()).equals(Size(32, 16)));
    }
}

TEST_F(TMXMapInfoTest, FirstGidOfInlineAndExternalTilesets) {
    // The document gives no first GID of its own. That number belongs to the map's reference, so
    // the tile with id 2 can only be numbered once the map's firstgid of 41 is known.
    dir.write(
        "set.tsx",
        "<?xml version=\"1.0\"?><tileset name=\"outside\" tilewidth=\"16\" tileheight=\"16\" spacing=\"2\" "
        "margin=\"1\"><tileoffset x=\"3\" y=\"-4\"/><image source=\"sheet.png\"/>"
        "<tile id=\"2\"><properties><property name=\"kind\" value=\"wall\"/></properties></tile></tileset>");
    const std::string body =
        std::string("<tileset firstgid=\"-5\" name=\"neg\" tilewidth=\"8\" tileheight=\"8\"/>") +
        "<tileset firstgid=\"41\" source=\"set.tsx\"/>" + doc::tileset(100, 8, "b.png", 64);
    const std::string mapPath = dir.write("maps.tmx", doc::map(2, 2, 16, 16, body));
    TMXMapInfo* info = TMXMapInfo::create(mapPath);
    ASSERT_NE(info, nullptr);
    const Vector<TMXTilesetInfo*>& sets = info->getTilesets();
    ASSERT_EQ(sets.size(), 3u);
    // A negative firstgid is held at 0. Stored straight into an unsigned 32-bit field, -5 would
    // become 4294967291.
    EXPECT_EQ(sets.at(0)->_firstGid, 0u);
    EXPECT_EQ(sets.at(1)->_firstGid, 41u);
    EXPECT_EQ(sets.at(1)->_name, "outside");
    EXPECT_EQ(sets.at(1)->_spacing, 2);
    EXPECT_EQ(sets.at(1)->_margin, 1);
    EXPECT_EQ(sets.at(1)->_tileOffset, Vec2(3, -4));
    // Images resolve beside the map, also those of external tilesets.
    EXPECT_EQ(sets.at(1)->_sourceImage, dir.path() + "/sheet.png");
    EXPECT_EQ(sets.at(1)->_originSourceImage, "sheet.png");
    EXPECT_EQ(sets.at(2)->_firstGid, 100u);
    // The name is kept as the map wrote it, without the directory. The two inline tilesets around
    // the reference do not change it.
    EXPECT_EQ(info->getExternalTilesetFileName(), "set.tsx");
    // Tile properties are keyed by GID over the whole map: first GID 41 plus tile id 2 gives 43.
    ASSERT_EQ(info->getTileProperties().count(43), 1u);
    EXPECT_EQ(info->getTileProperties().at(43).asValueMap().at("kind").asString(), "wall");
}

TEST_F(TMXMapInfoTest, LayerOpacityVisibilityAndOffset) {
    struct Case {
        std::string attributes;
        unsigned char opacity;
        bool visible;
    };
    // Opacity goes from 0..1 to 0..255 and is cut, not rounded: 0.5 x 255 = 127.5 gives 127.
    // Without the range check, 2 would come to 510 and wrap to 254 in a byte, and -1 would come to
    // -255 and wrap to 1.
    const Case cases[] = {
        {"", 255, true},
        {" opacity=\"0.5\"", 127, true},
        {" visible=\"0\"", 255, false},
        {" visible=\"1\" opacity=\"0\"", 0, true},
        // Held to the range rather than wrapped.
        {" opacity=\"2\"", 255, true},
        {" opacity=\"-1\"", 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        TMXMapInfo* info = parse(doc::map(
            1, 1, 8, 8,
            doc::layer("L", 1, 1, doc::data(doc::Encoding::Xml, {1}, 1), c.attributes + " x=\"2\" y=\"3\"")));
        ASSERT_NE(info, nullptr);
        ASSERT_EQ(info->getLayers().size(), 1u);
        const TMXLayerInfo* layer = info->getLayers().at(0);
        EXPECT_EQ(layer->_opacity, c.opacity);
        EXPECT_EQ(layer->_visible, c.visible);
        // A layer's offset stays in tiles. With the 8-pixel tiles of this map, a value in pixels
        // would read (16, 24).
        EXPECT_EQ(layer->_offset, Vec2(2, 3));
    }
}

TEST_F(TMXMapInfoTest, EveryEncodingGivesTheSameCellsWithTheirFlags) {
    // The top three bits of a cell are flags and the rest is the GID: 0x80000002 is tile 2 with
    // the highest bit set, and 0xE0000005 is tile 5 with all three. Such values do not fit a
    // signed 32-bit integer, so the text encodings have to be read as unsigned. The closing 0 is
    // an empty cell.
    const std::vector<uint32_t> gids = {1, 0x80000002u, 3, 0x40000004u, 0xE0000005u, 0};
    for (doc::Encoding encoding : {doc::Encoding::Xml, doc::Encoding::Csv, doc::Encoding::Base64,
                                   doc::Encoding::Base64Zlib, doc::Encoding::Base64Gzip}) {
        SCOPED_TRACE(doc::encodingName(encoding));
        TMXMapInfo* info = parse(doc::map(3, 2, 8, 8, doc::layer("L", 3, 2, doc::data(encoding, gids, 3))));
        ASSERT_NE(info, nullptr);
        // The flags must still be in the cells after reading. Whoever needs the bare GID has to
        // mask them off.
        EXPECT_EQ(cells(info->getLayers().at(0)), gids);
    }
}

TEST_F(TMXMapInfoTest, ShortAndLongPlainXmlLayers) {
    // Plain XML data is lenient about its length: with four cells, a fifth tile is dropped, and
    // after three tiles the last cell stays 0. CSV and Base64 data of the wrong length refuse the
    // whole map instead, as the table of refused documents below shows.
    TMXMapInfo* info =
        parse(doc::map(2, 2, 8, 8,
                       doc::layer("five", 2, 2, doc::data(doc::Encoding::Xml, {1, 2, 3, 4, 5}, 2)) +
                           doc::layer("three", 2, 2, doc::data(doc::Encoding::Xml, {7, 8, 9}, 2))));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(cells(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(cells(info->getLayers().at(1)), (std::vector<uint32_t>{7, 8, 9, 0}));
}

TEST_F(TMXMapInfoTest, CsvLinesAndTrailingCommas) {
    // A line break may separate two numbers by itself, as in the first text, or follow a comma, as
    // in the other two, and must not then count as an empty cell. Spaces around a number, a
    // carriage return and blanks at the end are skipped too. Two commas with nothing between them
    // are still refused.
    for (const std::string text : {"\n1,2,3\n4,5,6\n", "\n1,2,3,\n4,5,6\n  ", "1, 2 ,3,\r\n4,5,6"}) {
        TMXMapInfo* info =
            parse(doc::map(3, 2, 8, 8, doc::layer("L", 3, 2, "<data encoding=\"csv\">" + text + "</data>")));
        ASSERT_NE(info, nullptr) << text;
        EXPECT_EQ(cells(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6})) << text;
    }
}

TEST_F(TMXMapInfoTest, EachDataElementDecodesByItsOwnEncoding) {
    // A Base64 layer before a plain one: the plain one must not be read
    // as Base64 text.
    const std::string body = doc::layer("a", 2, 1, doc::data(doc::Encoding::Base64Zlib, {1, 2}, 2)) +
                             doc::layer("b", 2, 1, doc::data(doc::Encoding::Xml, {3, 4}, 2)) +
                             doc::layer("c", 2, 1, doc::data(doc::Encoding::Csv, {5, 6}, 2));
    TMXMapInfo* info = parse(doc::map(2, 1, 8, 8, body));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(cells(info->getLayers().at(0)), (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(cells(info->getLayers().at(1)), (std::vector<uint32_t>{3, 4}));
    EXPECT_EQ(cells(info->getLayers().at(2)), (std::vector<uint32_t>{5, 6}));
    // The attribs describe the last <data> element read, here layer c's CSV. Nothing of layer a's
    // Base64 and zlib may be left in them.
    EXPECT_EQ(info->getLayerAttribs(), tmx::kDataCsv);
}

TEST_F(TMXMapInfoTest, ObjectsAreMeasuredFromTheBottomOfTheMap) {
    const std::string body =
        "<objectgroup name=\"things\"><object id=\"4\" name=\"door\" type=\"exit\" x=\"10\" y=\"20\" "
        "width=\"8\" "
        "height=\"16\"/></objectgroup><objectgroup name=\"moved\" x=\"1\" y=\"2\"><object x=\"10\" y=\"20\"/>"
        "</objectgroup>";
    // The map is 10 x 32 = 320 pixels high. The document measures y downward from the top and the
    // reader turns it round, so the y values expected below start from 320.
    underContentScales(body, [&](TMXMapInfo* info, float scale) {
        ASSERT_EQ(info->getObjectGroups().size(), 2u);
        const ValueMap& door = info->getObjectGroups().at(0)->getObjects().at(0).asValueMap();
        EXPECT_FLOAT_EQ(door.at("x").asFloat(), 10 / scale);
        // 320 - 20 - 16 = 284: the rectangle's own height is taken off as well, which makes y its
        // bottom edge. Under factor 2 this reads 142.
        EXPECT_FLOAT_EQ(door.at("y").asFloat(), 284 / scale);
        EXPECT_FLOAT_EQ(door.at("width").asFloat(), 8 / scale);
        EXPECT_EQ(door.at("name").asString(), "door");
        EXPECT_EQ(door.at("type").asString(), "exit");
        EXPECT_EQ(door.at("id").asString(), "4");
        // An object without a gid attribute reads as a null gid, so code that looks for tile
        // objects has to test the value and not only the key.
        EXPECT_TRUE(door.at("gid").isNull());
        // Group offset (1, 2) tiles = (32, 64) pixels.
        const TMXObjectGroup* moved = info->getObjectGroups().at(1);
        // The group's offset is in pixels of the document and is the same under both factors,
        // while the positions of the objects inside it are divided by the factor.
        EXPECT_EQ(moved->getPositionOffset(), Vec2(32, 64));
        const ValueMap& thing = moved->getObjects().at(0).asValueMap();
        // The group's offset is already part of the object's position: 10 + 32 = 42, or 21 under
        // factor 2. Adding getPositionOffset() again would count it twice.
        EXPECT_FLOAT_EQ(thing.at("x").asFloat(), 42 / scale);
        // The vertical offset points down in the document, so it is subtracted once y is measured
        // upward: 320 - 20 - 64 = 236. This object has no height to take off.
        EXPECT_FLOAT_EQ(thing.at("y").asFloat(), (320 - 20 - 64) / scale);
    });
}

TEST_F(TMXMapInfoTest, TileObjectsAreMeasuredFromTheirBottomEdge) {
    // The document gives a tile object's bottom edge and other objects' top
    // edge; both come out as the bottom edge, measured upward.
    const std::string body =
        "<objectgroup name=\"g\" y=\"1\"><object id=\"1\" gid=\"5\" x=\"10\" y=\"100\" width=\"32\" "
        "height=\"32\"/><object id=\"2\" gid=\"2147483653\" x=\"10\" y=\"100\" width=\"64\" "
        "height=\"64\"/><object id=\"3\" x=\"10\" y=\"100\" width=\"32\" height=\"32\"/></objectgroup>";
    // The second object's gid 2147483653 is 0x80000005, tile 5 with the highest flag bit set, and
    // is too large for a signed 32-bit integer. It must still be known as a tile object, or its
    // height of 64 would be subtracted from y as for a rectangle.
    underContentScales(body, [&](TMXMapInfo* info, float scale) {
        const ValueVector& objects = info->getObjectGroups().at(0)->getObjects();
        ASSERT_EQ(objects.size(), 3u);
        // 320 - 100 - 32 (the group's offset of one tile).
        EXPECT_FLOAT_EQ(objects[0].asValueMap().at("y").asFloat(), 188 / scale);
        EXPECT_FLOAT_EQ(objects[0].asValueMap().at("height").asFloat(), 32 / scale);
        EXPECT_EQ(objects[0].asValueMap().at("gid").asString(), "5");
        // A flipped tile twice the grid's size: still its bottom edge.
        EXPECT_FLOAT_EQ(objects[1].asValueMap().at("y").asFloat(), 188 / scale);
        // A rectangle: its top edge 100 down, its bottom edge 32 below.
        EXPECT_FLOAT_EQ(objects[2].asValueMap().at("y").asFloat(), 156 / scale);
    });
}

TEST_F(TMXMapInfoTest, AnImageBelongsToTheElementThatHoldsIt) {
    // The image layer stands between the first tileset and the tile layer on purpose: a reader
    // that gives each <image> to the latest tileset would replace tiles.png with sky.png.
    const std::string body =
        doc::tileset(1, 8, "tiles.png", 64) +
        "<imagelayer name=\"sky\" offsetx=\"4\"><image source=\"sky.png\" width=\"640\" height=\"480\"/>"
        "<properties><property name=\"parallax\" value=\"0.5\"/></properties></imagelayer>" +
        doc::layer("L", 1, 1, doc::data(doc::Encoding::Csv, {1}, 1)) +
        "<tileset firstgid=\"100\" name=\"items\" tilewidth=\"8\" tileheight=\"8\"><tile id=\"0\"><image "
        "source=\"sword.png\" width=\"8\" height=\"8\"/></tile><tile id=\"1\"><image source=\"shield.png\" "
        "width=\"8\" height=\"8\"/></tile></tileset>";
    // Has to exist before the map is parsed, since the lines checked at the end are logged during
    // the reading.
    LogCapture logs;
    TMXMapInfo* info = parse(doc::map(1, 1, 8, 8, body));
    ASSERT_NE(info, nullptr);
    const Vector<TMXTilesetInfo*>& sets = info->getTilesets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets.at(0)->_sourceImage, dir.path() + "/tiles.png");
    EXPECT_EQ(sets.at(0)->_originSourceImage, "tiles.png");
    // One image per tile cannot be one tileset picture.
    EXPECT_EQ(sets.at(1)->_sourceImage, "");
    EXPECT_EQ(info->getLayers().size(), 1u);
    // The image layer's "parallax" is dropped along with the layer. It must not land on the map,
    // which is the element around it.
    EXPECT_TRUE(info->getProperties().empty());
    EXPECT_TRUE(logs.contains("image layer \"sky\" is not drawn"));
    EXPECT_TRUE(logs.contains("tileset \"items\" has an image per tile"));
}

TEST_F(TMXMapInfoTest, PropertiesBelongToTheElementThatHoldsThem) {
    const auto props = [](const std::string& name, const std::string& value) {
        return "<properties><property name=\"" + name + "\" value=\"" + value + "\"/></properties>";
    };
    // The map's properties first, then a tileset with its own, tiles with
    // theirs and a tile's collision shape, a group layer with its own and
    // a layer inside it, and a property whose members are properties.
    const std::string body =
        props("music", "calm") + "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"8\" tileheight=\"8\">" +
        props("terrain", "rock") + "<image source=\"s.png\"/><tile id=\"1\">" + props("solid", "1") +
        "<objectgroup draworder=\"index\"><object id=\"1\" x=\"0\" y=\"0\" width=\"8\" height=\"4\">" +
        props("shape", "box") + "</object></objectgroup></tile></tileset><group name=\"ground\">" +
        props("tint", "red") +
        doc::layer("L", 1, 1, props("kind", "floor") + doc::data(doc::Encoding::Xml, {2}, 1)) +
        "</group><objectgroup name=\"g\"><object name=\"o\"><properties><property name=\"pos\" "
        "type=\"class\"><properties><property name=\"x\" value=\"3\"/><property name=\"inner\" "
        "type=\"class\"><properties><property name=\"z\" value=\"4\"/></properties></property>"
        "</properties></property></properties></object></objectgroup>";
    LogCapture logs;
    TMXMapInfo* info = parse(doc::map(1, 1, 8, 8, body));
    ASSERT_NE(info, nullptr);
    // Whole property maps are compared, so a property that strayed from another element fails the
    // test as surely as a missing one. "terrain" and "tint" have no record to live on and appear
    // only in the log.
    EXPECT_EQ(propertyTexts(info->getProperties()), (Texts{{"music", "calm"}}));
    // First GID 1 plus tile id 1. The comparison after it also shows that "shape", which belongs
    // to the object inside the tile's collision shape, is not mixed with the tile's own
    // properties.
    ASSERT_EQ(info->getTileProperties().count(2), 1u);
    EXPECT_EQ(propertyTexts(info->getTileProperties().at(2).asValueMap()), (Texts{{"solid", "1"}}));
    // A layer inside a <group> is listed like one directly under the map.
    ASSERT_EQ(info->getLayers().size(), 1u);
    EXPECT_EQ(propertyTexts(info->getLayers().at(0)->getProperties()), (Texts{{"kind", "floor"}}));
    // The tile's collision shape is not one of the map's object groups.
    ASSERT_EQ(info->getObjectGroups().size(), 1u);
    const TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getGroupName(), "g");
    ASSERT_EQ(group->getObjects().size(), 1u);
    // A property whose members are properties: they are not the object's.
    const ValueMap& object = group->getObjects().at(0).asValueMap();
    ASSERT_EQ(object.count("pos"), 1u);
    // The name of a class property is kept with a null value, and its members are only logged.
    EXPECT_TRUE(object.at("pos").isNull());
    // The object has no x attribute, so its x is 0. Properties and attributes share one map here,
    // and the member "x" with the value 3 would overwrite the position if it were taken as the
    // object's property.
    EXPECT_FLOAT_EQ(object.at("x").asFloat(), 0.0f);
    EXPECT_EQ(object.count("inner") + object.count("z"), 0u);
    EXPECT_TRUE(logs.contains("property \"terrain\" of <tileset> is not kept"));
    EXPECT_TRUE(logs.contains("property \"tint\" of <group> is not kept"));
    EXPECT_TRUE(logs.contains("property \"x\" inside property \"pos\" is not kept"));
    EXPECT_TRUE(logs.contains("the shapes of tile 2"));
}

TEST_F(TMXMapInfoTest, APropertyWithoutAValueTakesItsText) {
    // Text of several lines is written as the element's text.
    const auto story = [](const std::string& name) {
        return "<properties><property name=\"" + name +
               "\">First line,\n  second &amp; last.</property><property name=\"none\"/>"
               "<property name=\"plain\" value=\"v\"/></properties>";
    };
    // The entity is decoded, and the line break and the two spaces after it are kept: the text is
    // not trimmed or joined into one line.
    const std::string text = "First line,\n  second & last.";
    const std::string body =
        story("map") + "<tileset firstgid=\"1\" name=\"s\" tilewidth=\"8\" tileheight=\"8\"><tile id=\"0\">" +
        story("tile") + "</tile></tileset>" +
        doc::layer("L", 1, 1, story("layer") + doc::data(doc::Encoding::Xml, {1}, 1)) + "<objectgroup>" +
        story("group") + "<object>" + story("object") + "</object></objectgroup>";
    TMXMapInfo* info = parse(doc::map(1, 1, 8, 8, body));
    ASSERT_NE(info, nullptr);
    // One holder for each kind of element that can keep properties, in the same order as the names
    // below, because the loop pairs them by index. The pointers reach into the map's records,
    // which live until the pool is cleared in TearDown.
    const ValueMap* holders[] = {&info->getProperties(), &info->getTileProperties().at(1).asValueMap(),
                                 &info->getLayers().at(0)->getProperties(),
                                 &info->getObjectGroups().at(0)->getProperties(),
                                 &info->getObjectGroups().at(0)->getObjects().at(0).asValueMap()};
    const char* names[] = {"map", "tile", "layer", "group", "object"};
    for (std::size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(names[i]);
        const ValueMap& properties = *holders[i];
        ASSERT_EQ(properties.count(names[i]), 1u);
        EXPECT_EQ(properties.at(names[i]).asString(), text);
        ASSERT_EQ(properties.count("none"), 1u);
        // Neither a value nor text gives a null value, which differs from an empty string, and the
        // name is still present.
        EXPECT_TRUE(properties.at("none").isNull());
        EXPECT_EQ(properties.at("plain").asString(), "v");
    }
    // Tile data after a text property is read as before.
    EXPECT_EQ(cells(info->getLayers().at(0)), (std::vector<uint32_t>{1}));
}

TEST_F(TMXMapInfoTest, PolygonPointsTakeTheGroupOffset) {
    // Tiles are 1 x 1 pixel here, so the group's offset of (3, 4) tiles is also (3, 4) pixels and
    // can be added by eye.
    const std::string body =
        "<objectgroup x=\"3\" y=\"4\"><object x=\"0\" y=\"0\"><polygon points=\"0,0 10,5\"/></object>"
        "<object><polyline points=\"1,2  7\"/></object></objectgroup>";
    TMXMapInfo* info = parse(doc::map(2, 2, 1, 1, body));
    ASSERT_NE(info, nullptr);
    const ValueVector& objects = info->getObjectGroups().at(0)->getObjects();
    const ValueVector& polygon = objects.at(0).asValueMap().at("points").asValueVector();
    ASSERT_EQ(polygon.size(), 2u);
    // Points get the offset added and are not turned upside down as an object's own y is: (0, 0)
    // gives (3, 4) and (10, 5) gives (13, 9).
    EXPECT_EQ(polygon[0].asValueMap().at("x").asInt(), 3);
    EXPECT_EQ(polygon[0].asValueMap().at("y").asInt(), 4);
    EXPECT_EQ(polygon[1].asValueMap().at("x").asInt(), 13);
    EXPECT_EQ(polygon[1].asValueMap().at("y").asInt(), 9);
    // Polylines are kept under another key than polygons. Of "1,2  7", the first pair gives y = 2
    // + 4 = 6 and the last gives x = 7 + 3 = 10.
    const ValueVector& line = objects.at(1).asValueMap().at("polylinePoints").asValueVector();
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0].asValueMap().at("y").asInt(), 6);
    // Two spaces in a row: an empty pair; a pair without y has no "y".
    EXPECT_TRUE(line[1].asValueMap().empty());
    EXPECT_EQ(line[2].asValueMap().at("x").asInt(), 10);
    EXPECT_EQ(line[2].asValueMap().count("y"), 0u);
}

TEST_F(TMXMapInfoTest, RepeatedPropertyNames) {
    const auto props = [](const std::string& first, const std::string& second) {
        return "<properties><property name=\"p\" value=\"" + first + "\"/><property name=\"p\" value=\"" +
               second + "\"/></properties>";
    };
    const std::string body = props("map1", "map2") + "<layer name=\"L\" width=\"1\" height=\"1\">" +
                             props("layer1", "layer2") + doc::data(doc::Encoding::Xml, {0}, 1) +
                             "</layer><objectgroup name=\"g\">" + props("group1", "group2") +
                             "<object name=\"o\">" + props("object1", "object2") + "</object></objectgroup>";
    TMXMapInfo* info = parse(doc::map(1, 1, 8, 8, body));
    ASSERT_NE(info, nullptr);
    // For the map, layers and object groups the first of two equal names wins.
    EXPECT_EQ(info->getProperties().at("p").asString(), "map1");
    EXPECT_EQ(info->getLayers().at(0)->getProperties().at("p").asString(), "layer1");
    const TMXObjectGroup* group = info->getObjectGroups().at(0);
    EXPECT_EQ(group->getProperty("p").asString(), "group1");
    // For objects the last one wins, unlike for the group around them. Tiles follow the same rule,
    // as the test after this one shows. Code that merges the property handling must keep both
    // behaviours.
    EXPECT_EQ(group->getObjects().at(0).asValueMap().at("p").asString(), "object2");
}

TEST_F(TMXMapInfoTest, TilePropertiesAreKeyedByGid) {
    const std::string body =
        "<tileset firstgid=\"10\" name=\"s\" tilewidth=\"8\" tileheight=\"8\"><image source=\"s.png\"/>"
        "<tile id=\"3\"/><tile id=\"4\"><properties><property name=\"a\" value=\"1\"/><property name=\"a\" "
        "value=\"2\"/></properties></tile></tileset>";
    TMXMapInfo* info = parse(doc::map(1, 1, 8, 8, body));
    ASSERT_NE(info, nullptr);
    const ValueMapIntKey& tiles = info->getTileProperties();
    ASSERT_EQ(tiles.count(13), 1u);
    // A <tile> without properties still gets an entry under its GID, 10 + 3 = 13, so finding the
    // key does not mean that the tile has properties.
    EXPECT_TRUE(tiles.at(13).asValueMap().empty());
    EXPECT_EQ(tiles.at(14).asValueMap().at("a").asString(), "2");
}

TEST(TMXTilesetInfoTest, RectForGid) {
    struct Case {
        uint32_t gid;
        int spacing, margin;
        float tile;
        Rect rect;
    };
    // In the first case GID 6 less first GID 1 is index 5; a 128-pixel image holds four 32-pixel
    // columns, so index 5 is row 1, column 1, at (32, 32). The flag bits must be masked off first,
    // or the index would be enormous. In the last case no 200-pixel tile fits, so index 2 stays in
    // row 0 at x = 2 x 200 = 400.
    const Case cases[] = {
        {6, 0, 0, 32, Rect(32, 32, 32, 32)},
        {6 | kTMXTileHorizontalFlag, 0, 0, 32, Rect(32, 32, 32, 32)},
        {0xE0000006u, 0, 0, 32, Rect(32, 32, 32, 32)},
        // 128 = 2 + 3 x 40 + 6: three columns of 38-pixel steps.
        {5, 2, 2, 38, Rect(2 + 40, 2 + 40, 38, 38)},
        // No whole column: every tile in row 0, never a division by 0.
        {3, 0, 0, 0, Rect(0, 0, 0, 0)},
        {3, 0, 0, 200, Rect(400, 0, 200, 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gid);
        TMXTilesetInfo set;
        set._firstGid = 1;
        set._spacing = c.spacing;
        set._margin = c.margin;
        set._tileSize = Size(c.tile, c.tile);
        set._imageSize = Size(128, 128);
        EXPECT_TRUE(set.getRectForGID(c.gid).equals(c.rect));
    }
    // A spacing of -8 with 8-pixel tiles makes the step from one column to the next 0, another way
    // to reach a division by zero. Only the row is checked: it has to be 0.
    TMXTilesetInfo negative;
    negative._tileSize = Size(8, 8);
    negative._spacing = -8;
    negative._imageSize = Size(64, 64);
    EXPECT_EQ(negative.getRectForGID(3).origin.y, 0.0f);
}

// These mistakes are mild: the element is skipped and the map is still returned, unlike the
// refused documents in the next test.
TEST_F(TMXMapInfoTest, ElementsBeforeTheirRecordAreIgnoredWithALogLine) {
    struct Case {
        std::string body;
        std::string logged;
    };
    // Polygons and polylines are logged as <points> and <polylinePoints>, the keys their points
    // are stored under, and not by the element names in the document.
    const Case cases[] = {
        {"<data encoding=\"csv\">1</data>", "<data> outside a <layer>"},
        {"<tileoffset x=\"1\" y=\"1\"/>", "<tileoffset> before any <tileset>"},
        {"<image source=\"a.png\"/>", "<image> before any <tileset>"},
        {"<tile id=\"1\"/>", "<tile> before any <tileset>"},
        {"<object x=\"1\"/>", "<object> before any <objectgroup>"},
        {"<objectgroup><polygon points=\"1,1\"/></objectgroup>", "<points> before any <object>"},
        {"<objectgroup><polyline points=\"1,1\"/></objectgroup>", "<polylinePoints> before any <object>"},
        {"<layer name=\"L\" width=\"1\" height=\"1\"><tile gid=\"1\"/></layer>", "outside plain XML <data>"},
        {"<properties><property value=\"x\"/></properties>", "without a name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A new capture for each case, so a line logged for an earlier body cannot satisfy this
        // one.
        LogCapture logs;
        TMXMapInfo* info = parse(doc::map(1, 1, 8, 8, c.body));
        ASSERT_NE(info, nullptr);
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

TEST_F(TMXMapInfoTest, HostileDocumentsGiveNoMapAndALogLine) {
    // Gives the layer its own size apart from the map's 2 x 2 tiles, so that a case can ask for a
    // layer of any size. With 2 x 2 the layer needs 4 cells of 4 bytes, the 16 bytes named in the
    // expected log lines.
    const auto oneLayer = [](int width, int height, const std::string& data) {
        return doc::map(2, 2, 8, 8, doc::layer("L", width, height, data));
    };
    std::string deep = doc::map(1, 1, 8, 8, "");
    // The last six characters are "</map>", so each insertion lands just before the closing tag
    // and after the tags already added, which puts each one inside the one before.
    for (int i = 0; i < 200; ++i) deep.insert(deep.size() - 6, "<properties>");
    const std::string randomZlib = doc::base64(std::string("\x78\x9c\x01\x02\x03\x04\x05\x06\x07\x08", 10));
    // Three words are 12 bytes where the layer needs 16. The shortfall can be seen only after
    // inflating, since the compressed length says nothing about the number of cells.
    const std::string zlibShort = doc::base64(doc::deflateBytes(doc::littleEndianWords({1, 2, 3}), 15));
    const std::string zlibLong = doc::base64(doc::deflateBytes(doc::littleEndianWords({1, 2, 3, 4, 5}), 15));
    // 4 MiB of zeros, which deflate to a tiny fraction of that, for a layer that needs 16 bytes.
    const std::string bomb = doc::base64(doc::deflateBytes(std::string(1 << 22, '\0'), 15));
    struct Case {
        const char* what;
        std::string text;
        std::string logged;
    };
    // "long zlib" declares gzip around zlib data and still fails for its length, so the reader
    // accepts either wrapping under either name. 4294967296 is 2^32, one more than a cell can
    // hold. The layer of 100000 x 100000 would have 10000000000 cells and is refused for its size,
    // whatever its data holds.
    const Case cases[] = {
        {"short base64",
         oneLayer(2, 2,
                  "<data encoding=\"base64\">" + doc::base64(doc::littleEndianWords({1, 2, 3})) + "</data>"),
         "not the 16"},
        {"short csv", oneLayer(2, 2, "<data encoding=\"csv\">1,2,3</data>"), "holds 3 cells, not 4"},
        {"long csv", oneLayer(2, 2, "<data encoding=\"csv\">1,2,3,4,5</data>"), "more than its 4 cells"},
        {"csv word", oneLayer(2, 2, "<data encoding=\"csv\">1,x,3,4</data>"), "is not a GID"},
        {"csv beyond 32 bits", oneLayer(2, 2, "<data encoding=\"csv\">1,4294967296,3,4</data>"),
         "is not a GID"},
        {"csv hole", oneLayer(2, 2, "<data encoding=\"csv\">1,,3,4</data>"), "is not a GID"},
        {"bad base64", oneLayer(2, 2, "<data encoding=\"base64\">@@@@</data>"), "holds 0 bytes"},
        {"lying zlib",
         oneLayer(2, 2, "<data encoding=\"base64\" compression=\"zlib\">" + randomZlib + "</data>"),
         "does not inflate"},
        {"short zlib",
         oneLayer(2, 2, "<data encoding=\"base64\" compression=\"zlib\">" + zlibShort + "</data>"),
         "not the 16"},
        {"long zlib",
         oneLayer(2, 2, "<data encoding=\"base64\" compression=\"gzip\">" + zlibLong + "</data>"),
         "more than its 4 cells"},
        {"zip bomb", oneLayer(2, 2, "<data encoding=\"base64\" compression=\"zlib\">" + bomb + "</data>"),
         "more than its 4 cells"},
        {"unknown encoding", oneLayer(2, 2, "<data encoding=\"base85\">abc</data>"),
         "unknown encoding \"base85\""},
        {"unknown compression", oneLayer(2, 2, "<data encoding=\"base64\" compression=\"zstd\">AAAA</data>"),
         "unknown compression"},
        {"compressed csv", oneLayer(2, 2, "<data encoding=\"csv\" compression=\"zlib\">1,2,3,4</data>"),
         "without Base64"},
        {"huge layer", oneLayer(100000, 100000, "<data/>"), "at most 16777216 cells"},
        {"layer of 1e30",
         doc::map(2, 2, 8, 8, "<layer name=\"L\" width=\"1e30\" height=\"1e30\"><data/></layer>"),
         "whole cells"},
        {"negative layer",
         doc::map(2, 2, 8, 8, "<layer name=\"L\" width=\"-2\" height=\"2\"><data/></layer>"), "whole cells"},
        {"fractional layer",
         doc::map(2, 2, 8, 8, "<layer name=\"L\" width=\"2.5\" height=\"2\"><data/></layer>"), "whole cells"},
        {"layer without size", doc::map(2, 2, 8, 8, "<layer name=\"L\"><data/></layer>"), "whole cells"},
        {"map without tile size", "<map width=\"2\" height=\"2\"/>", "<map> needs"},
        {"map of nan", "<map width=\"nan\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"/>", "<map> needs"},
        {"tileset without tile size", doc::map(2, 2, 8, 8, "<tileset firstgid=\"1\" name=\"s\"/>"),
         "needs a tilewidth"},
        {"image without source", doc::map(2, 2, 8, 8, doc::tileset(1, 8, "", 8)), "has no source"},
        {"deep nesting", deep, "cannot be read as XML"},
        {"malformed", "<map width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\"><layer",
         "cannot be read as XML"},
        {"empty", "", "is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture logs;
        EXPECT_EQ(parse(c.text), nullptr);
        // The reason is checked along with the null result, so a document that is refused by some
        // other rule than the one it was written for fails the test.
        EXPECT_TRUE(logs.contains(c.logged));
    }
}

TEST_F(TMXMapInfoTest, EmptyLayersKeepNoCells) {
    // Eight 4096 x 4096 layers of plain XML data without tiles (what 893
    // bytes bought 512 MB of cells with) and two of compressed zeros.
    const int side = 4096;
    std::string body;
    for (int i = 0; i < 8; ++i) {
        body += doc::layer("xml" + std::to_string(i), side, side, "<data/>");
    }
    // 16777216 cells of 4 bytes are 64 MiB, the size of one such layer once decoded.
    const std::vector<uint32_t> zeros(std::size_t(side) * side, 0);
    for (int i = 0; i < 2; ++i) {
        body += doc::layer("zlib" + std::to_string(i), side, side,
                           doc::data(doc::Encoding::Base64Zlib, zeros, side));
    }
    body += doc::layer("one", 2, 2, doc::data(doc::Encoding::Xml, {0, 0, 0, 1}, 2));
    const std::string text = doc::map(side, side, 8, 8, body);
    // Starts after the zeros and the text are built, so their memory is not charged to the reader.
    // The limit of 80 MiB below leaves room for one decoded layer of 64 MiB and little else; two
    // at the same time would take 128 MiB.
    test::HeapPeak peak;
    TMXMapInfo* info = parse(text);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getLayers().size(), 11u);
    for (std::size_t i = 0; i < 10; ++i) {
        // A null _tiles stands for a layer whose cells are all empty, so code that reads the cells
        // has to check the pointer first.
        EXPECT_EQ(info->getLayers().at(i)->_tiles, nullptr) << i;
    }
    // A single tile is enough for a layer to keep all of its cells, the empty ones included.
    EXPECT_EQ(cells(info->getLayers().at(10)), (std::vector<uint32_t>{0, 0, 0, 1}));
    // One compressed layer decoded at a time, and nothing kept of it.
    EXPECT_LE(peak.bytes(), int64_t(80) << 20) << "peak " << peak.bytes();
}

TEST_F(TMXMapInfoTest, TheLayersTogetherKeepBoundedCellsAndTiles) {
    // Layers of 4096 x 4096 with one tile each: two keep the map's whole
    // bound of cells, a third passes it.
    const std::string oneTile = doc::data(doc::Encoding::Xml, {1}, 1);
    // Twice 16777216 cells is 33554432, exactly the bound, and that is still accepted. The short
    // data leaves the remaining cells at 0, so a very small document is enough to reach it.
    const std::string two = doc::layer("a", 4096, 4096, oneTile) + doc::layer("b", 4096, 4096, oneTile);
    ASSERT_NE(parse(doc::map(4096, 4096, 8, 8, two)), nullptr);
    {
        LogCapture logs;
        EXPECT_EQ(parse(doc::map(4096, 4096, 8, 8, two + doc::layer("c", 4096, 4096, oneTile))), nullptr);
        EXPECT_TRUE(logs.contains("layer \"c\": the layers keep more than 33554432 cells in all"));
    }
    // 1024 x 1024 tiles read; one more tile in another layer passes the
    // bound on tiles.
    const std::vector<uint32_t> full(std::size_t(1024) * 1024, 1);
    const std::string filled =
        doc::layer("full", 1024, 1024, doc::data(doc::Encoding::Base64Zlib, full, 1024));
    ASSERT_NE(parse(doc::map(1024, 1024, 8, 8, filled)), nullptr);
    LogCapture logs;
    // The count runs across layers: the one tile of "more" makes 1048577, though neither layer
    // passes the bound alone.
    EXPECT_EQ(parse(doc::map(1024, 1024, 8, 8, filled + doc::layer("more", 1, 1, oneTile))), nullptr);
    EXPECT_TRUE(logs.contains("layer \"more\": the layers hold more than 1048576 tiles in all"));
}

TEST_F(TMXMapInfoTest, TilesetsThatReferToThemselvesAreRefused) {
    // Three kinds of loop are tried: a tileset document that names itself, two that name each
    // other, and a map that names itself as a tileset. Each refuses the whole map, while a tileset
    // that is merely missing does not.
    dir.write("loop.tsx", "<tileset source=\"loop.tsx\" firstgid=\"1\"/>");
    dir.write("a.tsx", "<tileset source=\"b.tsx\"/>");
    dir.write("b.tsx", "<tileset source=\"a.tsx\"/>");
    for (const std::string source : {"loop.tsx", "a.tsx", "self.tmx"}) {
        SCOPED_TRACE(source);
        // The map is written anew on each pass with another source. For the last source the path
        // written here is the very document the reference leads back to.
        const std::string path = dir.write(
            "self.tmx", doc::map(1, 1, 8, 8, "<tileset firstgid=\"1\" source=\"" + source + "\"/>"));
        LogCapture logs;
        EXPECT_EQ(TMXMapInfo::create(path), nullptr);
        EXPECT_TRUE(logs.contains("refers to a document that is being read"));
    }
}

// Tileset documents that name each other eight times each, eight deep:
// some 3 KB naming 8^8 tilesets. Refused by the map's bound on tilesets in
// bounded time and memory; an honest map naming one document many times
// keeps every reference, each with its own first GID.
TEST_F(TMXMapInfoTest, TilesetDocumentsNamingEachOtherAreBoundedAndRepeatsAreKept) {
    for (int level = 0; level < 8; ++level) {
        std::string body = "<tileset name=\"t" + std::to_string(level) +
                           "\" tilewidth=\"8\" tileheight=\"8\">"
                           "<image source=\"t.png\"/></tileset>";
        // The document of level 7 names no others, which ends the chain; without that test it
        // would name a t8.tsx that is never written.
        for (int i = 0; level < 7 && i < 8; ++i) {
            body += "<tileset firstgid=\"1\" source=\"t" + std::to_string(level + 1) + ".tsx\"/>";
        }
        // XML allows one root element, so the several tilesets of a document are wrapped in a
        // <group>.
        dir.write("t" + std::to_string(level) + ".tsx", "<?xml version=\"1.0\"?><group>" + body + "</group>");
    }
    std::string names;
    // The map names t0 eight times, so t0 is reached 8 times, t1 64 times and t7 8^8 = 16777216
    // times. No document leads back to itself, so the check for loops does not help and only the
    // bound on the count ends the reading.
    for (int i = 0; i < 8; ++i) names += "<tileset firstgid=\"1\" source=\"t0.tsx\"/>";
    const std::string bomb = dir.write("bomb.tmx", doc::map(1, 1, 8, 8, names));
    {
        LogCapture logs;
        test::HeapPeak peak;
        EXPECT_EQ(TMXMapInfo::create(bomb), nullptr);
        EXPECT_LT(peak.bytes(), 64 << 20);
        EXPECT_TRUE(logs.contains("more than 4096 tilesets")) << logs.lines().size();
    }
    dir.write("one.tsx",
              "<?xml version=\"1.0\"?><tileset name=\"one\" tilewidth=\"8\" tileheight=\"8\">"
              "<image source=\"one.png\"/></tileset>");
    std::string repeats;
    for (int i = 0; i < 300; ++i) {
        // The same document 300 times with first GIDs four apart, so the last is 1 + 4 x 299 =
        // 1197. A repeat is not a loop: the earlier reading of the document has ended when the
        // next reference comes.
        repeats += "<tileset firstgid=\"" + std::to_string(1 + 4 * i) + "\" source=\"./one.tsx\"/>";
    }
    TMXMapInfo* info = TMXMapInfo::create(dir.write("repeats.tmx", doc::map(1, 1, 8, 8, repeats)));
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets().size(), 300u);
    EXPECT_EQ(info->getTilesets().at(299)->_firstGid, 1197u);
    EXPECT_EQ(info->getTilesets().at(299)->_name, "one");
}

TEST_F(TMXMapInfoTest, MissingExternalTilesetLeavesTheMapWithoutIt) {
    const std::string path = dir.write(
        "m.tmx", doc::map(1, 1, 8, 8,
                          "<tileset firstgid=\"1\" source=\"gone.tsx\"/>" + doc::tileset(5, 8, "x.png", 8)));
    LogCapture logs;
    TMXMapInfo* info = TMXMapInfo::create(path);
    ASSERT_NE(info, nullptr);
    // The missing tileset leaves no empty record behind, so positions in the list need not match
    // the order of the <tileset> elements: the inline one with first GID 5 comes first.
    ASSERT_EQ(info->getTilesets().size(), 1u);
    EXPECT_EQ(info->getTilesets().at(0)->_firstGid, 5u);
    EXPECT_TRUE(logs.contains("\"gone.tsx\" is not read"));
}

TEST_F(TMXMapInfoTest, AMissingMapIsToldOfOnceByTheNameAskedFor) {
    // The record of files already reported outlasts a single test. If the name had been told of
    // before, the line expected here would not be logged again.
    UnloadableFiles::forgetReported();
    LogCapture logs;
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(TMXMapInfo::create("maps/absent.tmx"), nullptr);
    }
    size_t told = 0;
    for (const std::string& line : logs.lines()) {
        // Two quotes in a row would mean that the log names an empty path, such as the result of a
        // failed lookup, and not the name the caller asked for.
        EXPECT_EQ(line.find("\"\""), std::string::npos) << line;
        told += line.find("TMX: cannot find \"maps/absent.tmx\"") != std::string::npos ? 1 : 0;
    }
    // Three attempts and one line: a caller that retries on each frame must not fill the log.
    EXPECT_EQ(told, 1u);
    // Clears the record again so that a later test which misses the same file still gets its line.
    UnloadableFiles::forgetReported();
}

}  // namespace
}  // namespace lark
