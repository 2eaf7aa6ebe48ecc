// The scene-graph classes from script on the headless GL context: script
// subclasses of Sprite, Layer and Scene called back by the engine, a sprite
// from a sheet the test writes, tile data of a map the test writes, camera
// queries, texture parameters read back from GL, the polygon and batch-node
// methods, and hostile calls (wrong counts and types, dead natives, huge
// arrays, collections forced in the middle of a conversion).
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Layer.h"
#include "lark/scene/Scene.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteBatchNode.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXRecords.h"
#include "tests/scene/TmxDocuments.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SolidImageFile.h"

namespace lark {
namespace test {
namespace {

namespace doc = tmxdoc;

// Four tiles of 16 pixels make a tileset 64 pixels wide. writeMap uses the two constants for the
// image and for the width stated in the map, which keeps both files in agreement.
constexpr int kTile = 16;
constexpr int kTilesPerRow = 4;

// A sheet of two 16x16 frames side by side in a 32x16 image.
const char* const kSheet =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<plist version=\"1.0\"><dict>\n"
    "<key>frames</key><dict>\n"
    "<key>left.png</key><dict><key>frame</key><string>{{0,0},{16,16}}</string>"
    "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
    "<key>sourceSize</key><string>{16,16}</string></dict>\n"
    "<key>right.png</key><dict><key>frame</key><string>{{16,0},{12,10}}</string>"
    "<key>offset</key><string>{0,0}</string><key>rotated</key><false/>"
    "<key>sourceSize</key><string>{12,10}</string></dict>\n"
    "</dict>\n"
    "<key>metadata</key><dict><key>format</key><integer>2</integer>"
    "<key>textureFileName</key><string>sheet.png</string></dict>\n"
    "</dict></plist>\n";

// Adds a map writer to the GL fixture. Several tests compare two views of one object: what script
// reads, and what the C++ pointer from nativeOf reports for the same global name.
class SceneGraphBindingsTest : public GLGeneratedModuleTest {
protected:
    // A 10x8 map whose layer "L" holds `gids` (flag bits included).
    void writeMap(const std::vector<uint32_t>& gids) {
        // The map refers to tiles.tga by name, so both files are written. Ids are laid out row by
        // row, ten to a row: the tile at x, y is gids[y * 10 + x], and callers pass 80 of them for
        // the 8 rows.
        writeFile("tiles.tga", doc::tilesetImage(kTilesPerRow, kTile));
        const std::string body = doc::tileset(1, kTile, "tiles.tga", kTile * kTilesPerRow) +
                                 doc::layer("L", 10, 8, doc::data(doc::Encoding::Csv, gids, 10));
        writeFile("map.tmx", doc::map(10, 8, kTile, kTile, body, " orientation=\"orthogonal\""));
    }
};

// Every override calls the base method before it records its name. As the base step of a parent
// reaches its children, the life-cycle entries come child before parent: sprite, layer, scene.
TEST_F(SceneGraphBindingsTest, ScriptSubclassesAreCalledBackThroughTheLifeCycle) {
    // scene.retain() is needed because drainPool below lets go of what the pool still holds; the
    // layer and the sprite are then kept by their parents. The tags let native code find the
    // children.
    ASSERT_TRUE(
        eval("var calls = [];"
             "function track(Base, name) {"
             "  return Base.extend({"
             "    ctor: function (tag) { Base.prototype.ctor.call(this); this.setTag(tag); calls.push(name + "
             "'.ctor'); },"
             "    onEnter: function () { Base.prototype.onEnter.call(this); calls.push(name + '.onEnter'); },"
             "    onEnterTransitionDidFinish: function () {"
             "      Base.prototype.onEnterTransitionDidFinish.call(this); calls.push(name + '.didFinish'); },"
             "    onExitTransitionDidStart: function () {"
             "      Base.prototype.onExitTransitionDidStart.call(this); calls.push(name + '.didStart'); },"
             "    onExit: function () { Base.prototype.onExit.call(this); calls.push(name + '.onExit'); },"
             "    cleanup: function () { Base.prototype.cleanup.call(this); calls.push(name + '.cleanup'); }"
             "  });"
             "}"
             "var GameScene = track(lk.Scene, 'scene'), HudLayer = track(lk.Layer, 'layer'),"
             "    Hero = track(lk.Sprite, 'sprite');"
             "var scene = new GameScene(1); var layer = new HudLayer(2); var hero = new Hero(3);"
             "layer.addChild(hero); scene.addChild(layer); scene.retain();"));
    EXPECT_EQ(evalToString("calls.join()"), "scene.ctor,layer.ctor,sprite.ctor");
    auto* scene = nativeOf<Scene>("scene");
    ASSERT_NE(scene, nullptr);
    auto* layer = nativeOf<Layer>("layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getTag(), 2);
    EXPECT_EQ(layer->getChildByTag(3), nativeOf<Sprite>("hero"));
    drainPool();

    ASSERT_TRUE(eval("calls = [];"));
    // The test itself calls the scene's methods, so it has to keep the order of a real run: enter
    // first, then the end of the transition.
    scene->onEnter();
    scene->onEnterTransitionDidFinish();
    // The overrides ran after the engine's own step: the whole tree runs.
    EXPECT_TRUE(layer->isRunning());
    EXPECT_TRUE(layer->getChildByTag(3)->isRunning());
    EXPECT_EQ(evalToString("calls.join()"),
              "sprite.onEnter,layer.onEnter,scene.onEnter,sprite.didFinish,layer.didFinish,scene.didFinish");
    ASSERT_TRUE(eval("calls = [];"));
    // The way out mirrors the way in: transition start, exit, cleanup. Each call passes through
    // the whole tree before the next begins, so the entries come in three groups of three.
    scene->onExitTransitionDidStart();
    scene->onExit();
    scene->cleanup();
    EXPECT_FALSE(layer->isRunning());
    EXPECT_EQ(evalToString("calls.join()"),
              "sprite.didStart,layer.didStart,scene.didStart,sprite.onExit,layer.onExit,scene.onExit,"
              "sprite.cleanup,layer.cleanup,scene.cleanup");
    ASSERT_TRUE(eval("scene.release();"));
}

TEST_F(SceneGraphBindingsTest, SpriteFromASheetAndItsTexture) {
    // The sheet names sheet.png as its texture, so the image has to be in place before the sheet
    // is loaded.
    writeSolidImage(_dir / "sheet.png", 32, Color4B(200, 100, 50, 255));
    writeFile("sheet.plist", kSheet);
    ASSERT_TRUE(
        eval("lk.SpriteFrameCache.getInstance().addSpriteFramesWithFile('sheet.plist');"
             "var hero = lk.Sprite.createWithSpriteFrameName('right.png'); hero.retain();"
             "var bare = new lk.Sprite(); bare.retain();"));
    EXPECT_EQ(evalToString("hero instanceof lk.Sprite"), "true");
    ASSERT_TRUE(eval("var r = hero.getTextureRect();"));
    // right.png is cut from the sheet at 16, 0 with a size of 12 by 10. It differs from the left
    // frame in x, width and height, so a mix-up of the two would show.
    EXPECT_EQ(evalToString("[r.x, r.y, r.width, r.height].join()"), "16,0,12,10");
    EXPECT_EQ(evalToString("hero.getContentSize().width + 'x' + hero.getContentSize().height"), "12x10");
    // A sprite without texture says so until it has one.
    EXPECT_EQ(evalToString("hero.textureLoaded() + ',' + bare.textureLoaded()"), "true,false");
    ASSERT_TRUE(eval("bare.setTexture(hero.getTexture());"));
    EXPECT_EQ(evalToString("bare.textureLoaded()"), "true");
    EXPECT_EQ(nativeOf<Sprite>("bare")->getTexture(), nativeOf<Sprite>("hero")->getTexture());

    // Texture parameters reach GL.
    ASSERT_TRUE(eval("hero.getTexture().setTexParameters(0x2600, 0x2600, 0x812F, 0x812F);"));
    Texture2D* texture = nativeOf<Sprite>("hero")->getTexture();
    ASSERT_NE(texture, nullptr);
    // This bind goes straight to GL, past the engine's state cache. The cache could still name the
    // texture bound before, and later binds would be skipped wrongly, which is why it is
    // invalidated once the two values have been read.
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    GLint minFilter = 0;
    GLint wrapS = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrapS);
    GLStateCache::invalidateStateCache();
    // 0x2600 and 0x812F in the script call are the GL values of these two constants, so a match
    // shows that the numbers went through unchanged.
    EXPECT_EQ(minFilter, GL_NEAREST);
    EXPECT_EQ(wrapS, GL_CLAMP_TO_EDGE);
    EXPECT_EQ(thrownBy("hero.getTexture().setTexParameters(0x2600, 0x2600, 0x812F)"),
              "wrong number of arguments: 3, was expecting 4");
    EXPECT_EQ(thrownBy("hero.getTexture().setTexParameters(0x2601, NaN, 0x812F, 0x812F)"),
              "Error processing arguments");
    EXPECT_EQ(thrownBy("hero.getTexture().setTexParameters.call({}, 1, 2, 3, 4)"), "Invalid Native Object");
    ASSERT_TRUE(eval("hero.release(); bare.release();"));
}

TEST_F(SceneGraphBindingsTest, TileDataAndFlagsOfAMapLayer) {
    std::vector<uint32_t> gids(80, 1);
    // The flags share the 32-bit value with the tile id, so they are joined with a bitwise or.
    // Index 12 is the cell x 2, y 1, as 12 = 1 * 10 + 2.
    gids[1] = 2 | kTMXTileHorizontalFlag;
    gids[12] = 3 | kTMXTileVerticalFlag | kTMXTileDiagonalFlag;
    writeMap(gids);
    ASSERT_TRUE(
        eval("var map = lk.TMXTiledMap.create('map.tmx'); var layer = map.getLayer('L');"
             "map.retain();"));
    EXPECT_EQ(evalToString("layer instanceof lk.TMXLayer"), "true");
    ASSERT_TRUE(eval("var t = layer.getTiles();"));
    // The array type matters: the horizontal flag is the top bit, and in a signed array such an id
    // would read as a negative number.
    EXPECT_EQ(evalToString("(t instanceof Uint32Array) + ',' + t.length"), "true,80");
    EXPECT_EQ(evalToString("t[0] + ',' + t[1] + ',' + t[12]"),
              std::to_string(gids[0]) + "," + std::to_string(gids[1]) + "," + std::to_string(gids[12]));
    // A copy: the script's array does not write through.
    ASSERT_TRUE(eval("t[0] = 7;"));
    EXPECT_EQ(nativeOf<TMXLayer>("layer")->getTiles()[0], 1u);
    EXPECT_EQ(evalToString("layer.getTileFlagsAt({x: 0, y: 0})"), "0");
    EXPECT_EQ(evalToString("layer.getTileFlagsAt({x: 1, y: 0})"), std::to_string(kTMXTileHorizontalFlag));
    EXPECT_EQ(evalToString("layer.getTileFlagsAt({x: 2, y: 1})"),
              std::to_string(kTMXTileVerticalFlag | kTMXTileDiagonalFlag));
    // Outside the 10 by 8 layer the answer is 0, the same as for a tile without flags; it is no
    // error.
    EXPECT_EQ(evalToString("layer.getTileFlagsAt({x: 50, y: 50})"), "0");

    EXPECT_EQ(thrownBy("layer.getTiles(1)"), "wrong number of arguments: 1, was expecting 0");
    EXPECT_EQ(thrownBy("layer.getTileFlagsAt()"), "wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("layer.getTileFlagsAt('left')"), "Error processing arguments");
    EXPECT_EQ(thrownBy("layer.getTiles.call(map)"), "Invalid Native Object");
    // A huge array where a point belongs is never walked: it reads as a
    // point outside the layer.
    EXPECT_EQ(evalToString("layer.getTileFlagsAt(new Array(1 << 24))"), "0");
    ASSERT_TRUE(eval("map.release();"));
}

// Argument conversion runs script code: getters and valueOf can release the very object the call
// works on. A released native has to stay usable until the pool is drained, and after that its
// script object must refuse calls with an error.
TEST_F(SceneGraphBindingsTest, ANativeLetGoDuringAConversionWaitsForTheFramesEnd) {
    std::vector<uint32_t> gids(80, 1);
    writeMap(gids);
    ASSERT_TRUE(
        eval("var map = lk.TMXTiledMap.create('map.tmx'); var layer = map.getLayer('L'); map.retain();"
             "var camera = lk.Camera.createPerspective(60, 1.5, 1, 1000); camera.retain();"));
    // Only the script's retains keep them now.
    drainPool();
    // The getter lets the map go and forces a collection in the middle of
    // the conversion: the map and its layer wait for the frame's end, and
    // the call is done on them.
    EXPECT_EQ(
        thrownBy("layer.getTileFlagsAt({ get x() { map.release(); garbageCollect(); return 1; }, y: 0 })"),
        "");
    // thrownBy gives the empty text when nothing was thrown, so this expects the call to finish on
    // a camera whose last retain went while the point was being read.
    EXPECT_EQ(thrownBy("camera.unproject({ x: 1, get y() { camera.release(); garbageCollect(); return 2; },"
                       " z: 0 })"),
              "");
    drainPool();
    // The script variables still hold their objects, but the drain has ended the natives. The
    // layer was never retained by script itself; it went with its map.
    EXPECT_EQ(thrownBy("layer.getTiles()"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("camera.unproject({ x: 1, y: 2, z: 0 })"),
              "js_lark_Camera_unproject : Invalid Native Object");
    ASSERT_TRUE(eval("var sprite = new lk.Sprite(); sprite.retain(); sprite.setTexture('tiles.tga');"));
    // Here nothing is released: the collection alone comes in the middle of the conversion, when
    // valueOf turns the last argument into 0x812F.
    EXPECT_EQ(thrownBy("sprite.getTexture().setTexParameters(0x2600, 0x2600, 0x812F,"
                       " { valueOf: function () { garbageCollect(); return 0x812F; } })"),
              "");
    ASSERT_TRUE(eval("sprite.release();"));
    drainPool();
    EXPECT_EQ(thrownBy("sprite.textureLoaded()"), "Invalid Native Object");
}

TEST_F(SceneGraphBindingsTest, CameraQueries) {
    // unproject has two forms: with a point alone it uses the window size, and the second call
    // passes that size itself, so a and b have to be exactly equal.
    ASSERT_TRUE(
        eval("var camera = lk.Camera.createPerspective(60, 1.5, 1, 1000); camera.retain();"
             "var p = { x: 100, y: 200, z: 0.5 };"
             "var a = camera.unproject(p);"
             "var b = camera.unproject(lk.Director.getInstance().getWinSize(), p);"));
    auto* camera = nativeOf<Camera>("camera");
    ASSERT_NE(camera, nullptr);
    const Vec3 expected = camera->unproject(Vec3(100, 200, 0.5f));
    EXPECT_EQ(evalToString("a.x === b.x && a.y === b.y && a.z === b.z"), "true");
    // Script and native are compared with a tolerance, because the script's numbers pass through
    // decimal text on their way here.
    EXPECT_NEAR(std::stod(evalToString("a.x")), expected.x, 1e-3);
    EXPECT_NEAR(std::stod(evalToString("a.y")), expected.y, 1e-3);
    EXPECT_NEAR(std::stod(evalToString("a.z")), expected.z, 1e-3);
    // Another viewport gives another point.
    EXPECT_EQ(evalToString("camera.unproject({ width: 100, height: 100 }, p).x === a.x"), "false");

    // The camera looks down -z from where the director puts it.
    const Vec3 eye = camera->getPosition3D();
    ASSERT_TRUE(eval("var eye = camera.getPosition3D();"));
    // The box lies 10 to 20 units in front of the eye, between the near plane at 1 and the far
    // plane at 1000. The next check puts a box of the same size as far behind the eye; x and y
    // stay the same, so z alone decides.
    EXPECT_EQ(evalToString("camera.isVisibleInFrustum({ min: { x: eye.x - 1, y: eye.y - 1, z: eye.z - 20 },"
                           " max: { x: eye.x + 1, y: eye.y + 1, z: eye.z - 10 } })"),
              "true");
    EXPECT_EQ(evalToString("camera.isVisibleInFrustum({ min: { x: eye.x - 1, y: eye.y - 1, z: eye.z + 10 },"
                           " max: { x: eye.x + 1, y: eye.y + 1, z: eye.z + 20 } })"),
              "false");
    (void)eye;

    EXPECT_EQ(thrownBy("camera.unproject()"),
              "js_lark_Camera_unproject : wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("camera.unproject('far')"), "js_lark_Camera_unproject : Error processing arguments");
    EXPECT_EQ(thrownBy("camera.isVisibleInFrustum()"),
              "js_lark_Camera_isVisibleInFrustum : wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("camera.isVisibleInFrustum(3)"),
              "js_lark_Camera_isVisibleInFrustum : Error processing arguments");
    // A box with min but no max is refused as a whole rather than filled up with zeros.
    EXPECT_EQ(thrownBy("camera.isVisibleInFrustum({ min: { x: 0, y: 0, z: 0 } })"),
              "js_lark_Camera_isVisibleInFrustum : Error processing arguments");
    EXPECT_EQ(thrownBy("camera.unproject.call(new lk.Node(), p)"),
              "js_lark_Camera_unproject : Invalid Native Object");
    ASSERT_TRUE(eval("camera.release();"));
}

TEST_F(SceneGraphBindingsTest, PolygonsAndBatchDescendants) {
    writeSolidImage(_dir / "solid.png", 32, Color4B(255, 255, 255, 255));
    ASSERT_TRUE(
        eval("var polygon = jsb.AutoPolygon.generatePolygon('solid.png');"
             "var sprite = new lk.Sprite(); sprite.retain();"));
    // ASSERT, because with no triangles the counts compared below could agree at 0 without proving
    // that the polygon arrived.
    ASSERT_EQ(evalToString("polygon.getTrianglesCount() > 0"), "true");
    EXPECT_EQ(evalToString("sprite.initWithPolygon(polygon)"), "true");
    auto* sprite = nativeOf<Sprite>("sprite");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(evalToString("polygon.getTrianglesCount()"),
              std::to_string(sprite->getPolygonInfo().getTrianglesCount()));
    ASSERT_TRUE(eval("sprite.setPolygonInfo(new jsb.PolygonInfo());"));
    EXPECT_EQ(sprite->getPolygonInfo().getTrianglesCount(), 0u);

    EXPECT_EQ(thrownBy("sprite.initWithPolygon()"),
              "js_lark_Sprite_initWithPolygon : wrong number of arguments: 0, was expecting 1");
    EXPECT_EQ(thrownBy("sprite.setPolygonInfo(null)"),
              "js_lark_Sprite_setPolygonInfo : Error processing arguments");
    // Another class's native is never read as a polygon.
    EXPECT_EQ(thrownBy("sprite.setPolygonInfo(new lk.Node())"), "Invalid Native Object");
    // The argument is right and the this-object wrong, so the message is about the polygon the
    // method was called on.
    EXPECT_EQ(thrownBy("sprite.setPolygonInfo.call(polygon, polygon)"),
              "js_lark_Sprite_setPolygonInfo : Invalid Native Object");

    // Descendants in the batch node's order, each of its own class.
    ASSERT_TRUE(
        eval("var batch = lk.SpriteBatchNode.create('solid.png'); batch.retain();"
             "var empty = batch.getDescendants();"
             "var Badge = lk.Sprite.extend({ ctor: function () { lk.Sprite.prototype.ctor.call(this); } });"
             "var one = lk.Sprite.createWithTexture(batch.getTexture());"
             "var two = new Badge(); two.initWithTexture(batch.getTexture());"
             "batch.addChild(one); batch.addChild(two);"));
    // empty was fetched before the two sprites were added and is looked at afterwards: it still
    // has length 0, so the array is a snapshot and does not follow the batch node.
    EXPECT_EQ(evalToString("Array.isArray(empty) && empty.length === 0"), "true");
    ASSERT_TRUE(eval("var d = batch.getDescendants();"));
    // Strict equality shows that script gets its own objects back. For two this matters most,
    // because a fresh wrapper would have lost the Badge class.
    EXPECT_EQ(evalToString("d.length + ',' + (d[0] === one) + ',' + (d[1] === two)"), "2,true,true");
    EXPECT_EQ(thrownBy("batch.getDescendants(1)"),
              "js_lark_SpriteBatchNode_getDescendants : wrong number of arguments: 1, was expecting 0");
    EXPECT_EQ(thrownBy("batch.getDescendants.call(sprite)"),
              "js_lark_SpriteBatchNode_getDescendants : Invalid Native Object");
    ASSERT_TRUE(eval("sprite.release(); batch.release();"));
}

TEST_F(SceneGraphBindingsTest, BuiltInParticleEffectsAndNewTableClassesReachScript) {
    ASSERT_TRUE(eval(
        "var fire = lk.ParticleFire.create(); var rain = lk.ParticleRain.createWithTotalParticles(40);"));
    // The expression yields the class name only if the instanceof test holds; otherwise it yields
    // false, so one comparison checks both.
    EXPECT_EQ(evalToString("fire instanceof lk.ParticleSystemQuad && fire._className"), "ParticleFire");
    // 250 is the count that create gives the fire effect by itself, 40 the count asked for the
    // rain.
    EXPECT_EQ(evalToString("fire.getTotalParticles() + ',' + rain.getTotalParticles()"), "250,40");
    EXPECT_EQ(evalToString("typeof lk.ParticleSun.extend"), "function");
    EXPECT_EQ(evalToString("lk.Grid3D.create({ width: 4, height: 4 }) instanceof lk.GridBase"), "true");
    // Effects whose creators come from class templates.
    EXPECT_EQ(evalToString("lk.Waves3D.create(2, { width: 4, height: 4 }, 3, 5).getAmplitude()"), "5");
    EXPECT_EQ(evalToString("lk.Ripple3D.create(2, { width: 4, height: 4 }, { x: 1, y: 2 }, 10, 3, 5)"
                           " instanceof lk.Grid3DAction"),
              "true");
    for (const char* name :
         {"Label",        "LabelTTF",       "LabelBMFont",    "LabelAtlas",       "TextFieldTTF",
          "ClippingNode", "RenderTexture",  "MotionStreak",   "ProgressTimer",    "NodeGrid",
          "TMXTiledMap",  "TMXLayer",       "TMXObjectGroup", "TMXMapInfo",       "PointLight",
          "SpotLight",    "DirectionLight", "AmbientLight",   "Waves3D",          "PageTurn3D",
          "OrbitCamera",  "ProgressTo",     "ShuffleTiles",   "SpriteFrameCache", "AnimationCache"}) {
        // typeof gives undefined for a missing class instead of throwing, so the loop goes on and
        // reports each missing name.
        EXPECT_EQ(evalToString(std::string("typeof lk.") + name), "function") << name;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
