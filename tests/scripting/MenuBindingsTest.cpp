// Menus from script on the headless GL context: a script builds a menu of
// label, font, atlas-font, sprite, image and toggle items, lays it out in
// grids (positions read back natively), touches on the running scene call
// the script callbacks with the item and the target given, toggles switch;
// and hostile calls: wrong counts and types, dead natives, callbacks that
// throw, natives and collections dying or moving in the middle of a
// conversion, callbacks let go when their item dies.
#include <gtest/gtest.h>
#include <js/Class.h>
#include <js/PropertyAndElement.h>

#include <string>
#include <vector>

#include "lark/base/EventTouch.h"
#include "lark/base/Scheduler.h"
#include "lark/base/Touch.h"
#include "lark/menu/Menu.h"
#include "lark/menu/MenuItem.h"
#include "lark/menu/MenuItemAtlasFont.h"
#include "lark/menu/MenuItemFont.h"
#include "lark/menu/MenuItemImage.h"
#include "lark/menu/MenuItemLabel.h"
#include "lark/menu/MenuItemSprite.h"
#include "lark/menu/MenuItemToggle.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/Scene.h"
#include "lark/text/Label.h"
#include "lark/text/LabelTTF.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/SolidImageFile.h"

namespace lark {
namespace test {
namespace {

// Builds menus from script on a running scene and checks the native objects behind them. A test
// creates script globals, nativeOf finds their natives by name, and tap() sends touches through
// the Director's dispatcher, which end in the script callbacks. Lifetimes run through most tests:
// a native made by script lasts until drainPool() unless something retains it, and its binding
// then reports an invalid object. The height is shared by the window and by tap(), which flips y
// with it.
constexpr float kHeight = 640.0f;

// Kept outside the fixture because the finalizer is a plain function with no test object to reach.
// It lasts across tests, so a test that counts has to reset it first.
int markersFinalized = 0;

void finalizeMarker(JS::GCContext*, JSObject*) {
    ++markersFinalized;
}

// The entries are positional, and the seventh is the finalizer; moving it would hook the function
// to another operation.
const JSClassOps kMarkerOps = {nullptr, nullptr,        nullptr, nullptr, nullptr,
                               nullptr, finalizeMarker, nullptr, nullptr, nullptr};
// Foreground finalizing runs the finalizer within the collection on the main thread, so the
// counter is settled once the collection returns.
const JSClass kMarkerClass = {"Marker", JSCLASS_FOREGROUND_FINALIZE, &kMarkerOps, nullptr, nullptr, nullptr};

class MenuBindingsTest : public GLGeneratedModuleTest {
protected:
    void SetUp() override {
        GLGeneratedModuleTest::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it must
        // be checked here before the context and the scene are used.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        writeSolidImage(_dir / "normal.png", 32, Color4B(255, 0, 0, 255));
        writeSolidImage(_dir / "pressed.png", 32, Color4B(0, 255, 0, 255));
        writeSolidImage(_dir / "chars.png", 160, Color4B(255, 255, 255, 255));
        // The images were written just now; purging makes FileUtils forget lookups made before
        // they existed.
        FileUtils::getInstance()->purgeCachedEntries();
        ASSERT_TRUE(
            eval("var FONT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';"
                 "var scene = lk.Director.getInstance().getRunningScene();"));
    }

    // Touches reach menus in the running scene.
    void startDirector() override { _scene = startHeadlessDirectorWithScene(Size(960, kHeight)); }

    // A finger pressed and lifted at a point in GL coordinates.
    void tap(const Vec2& at) {
        // Touches count y from the top while GL counts it from the bottom, so a point at y = 100
        // is sent as 640 - 100 = 540.
        Touch finger;
        finger.setTouchInfo(0, at.x, kHeight - at.y);
        // Press and lift use the same Touch at the same place, which makes a tap and not a drag.
        // The events can live on the stack because they are used up within dispatchEvent.
        for (EventTouch::EventCode code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setTouches({&finger});
            event.setEventCode(code);
            Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
        }
    }

    // The middle of a node in GL coordinates.
    static Vec2 centreOf(Node* node) {
        // Goes through the node's own transform, so it also holds for an item that a layout has
        // moved inside its menu. Take it again after a change of size or position.
        const Size& size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2, size.height / 2));
    }

    // A script global `name` of a class whose objects are only collected.
    void defineMarker(const char* name) {
        JSContext* context = cx();
        JS::RootedObject globalObject(context, global());
        JSAutoRealm realm(context, globalObject);
        // Rooted here until the property below holds it, since defining a property may allocate
        // and so collect.
        JS::RootedObject marker(context, JS_NewObject(context, &kMarkerClass));
        ASSERT_NE(marker, nullptr);
        // Enumerable but not read-only, so a script can later set the name to null and drop this
        // reference.
        ASSERT_TRUE(JS_DefineProperty(context, globalObject, name, marker, JSPROP_ENUMERATE));
    }

    Scene* _scene = nullptr;
};

// Makes the item kinds in one script, then checks from the native side that the menu took them in
// argument order and that the script objects and natives are matched.
TEST_F(MenuBindingsTest, ScriptBuildsAMenuOfEveryItemKind) {
    ASSERT_TRUE(eval(
        "var label = lk.MenuItemLabel.create(lk.Label.createWithTTF({fontFilePath: FONT, fontSize: 24}, "
        "'Play'));"
        "var font = lk.MenuItemFont.create('Options', function () {});"
        "var atlas = lk.MenuItemAtlasFont.create('12', 'chars.png', 16, 16, 48);"
        "var sprite = lk.MenuItemSprite.create(lk.Sprite.create('normal.png'), "
        "lk.Sprite.create('pressed.png'));"
        "var image = lk.MenuItemImage.create('normal.png', 'pressed.png', function () {});"
        "var toggle = lk.MenuItemToggle._create(lk.MenuItemFont.create('On'), lk.MenuItemFont.create('Off'),"
        "                                       lk.MenuItemFont.create('Auto'));"
        "var menu = lk.Menu._create(label, font, atlas, sprite, image, toggle);"
        "scene.addChild(menu);"));
    auto* menu = nativeOf<Menu>("menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getParent(), _scene);
    EXPECT_TRUE(menu->isEnabled());
    // The middle of the 960 by 640 window.
    EXPECT_EQ(menu->getPosition(), Vec2(480, 320));
    const char* const names[] = {"label", "font", "atlas", "sprite", "image", "toggle"};
    ASSERT_EQ(menu->getChildrenCount(), 6u);
    for (int i = 0; i < 6; ++i) {
        auto* item = nativeOf<MenuItem>(names[i]);
        ASSERT_NE(item, nullptr) << names[i];
        EXPECT_EQ(item->getParent(), menu) << names[i];
        // The z order follows the argument order, from 0 for `label` to 5 for `toggle`.
        EXPECT_EQ(item->getLocalZOrder(), i) << names[i];
    }
    // Looked up as the base class and then cast, so the check is on the real type of the native
    // and not on the type asked for.
    EXPECT_NE(dynamic_cast<MenuItemAtlasFont*>(nativeOf<MenuItem>("atlas")), nullptr);
    EXPECT_EQ(evalToString("label.getString() + ',' + font.getString() + ',' + atlas.getString()"),
              "Play,Options,12");
    EXPECT_TRUE(nativeOf<MenuItemImage>("image")->getContentSize().equals(Size(32, 32)));
    EXPECT_NE(nativeOf<MenuItemSprite>("sprite")->getSelectedImage(), nullptr);
    EXPECT_EQ(evalToString("sprite.getNormalImage() instanceof lk.Sprite"), "true");
    // The toggle shows its first sub-item and has its size.
    auto* toggle = nativeOf<MenuItemToggle>("toggle");
    ASSERT_EQ(toggle->getSubItems().size(), 3u);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // The selected sub-item is a child of the toggle, which is how it comes to be shown.
    EXPECT_EQ(toggle->getSelectedItem()->getParent(), toggle);
    EXPECT_TRUE(toggle->getContentSize().equals(toggle->getSubItems().at(0)->getContentSize()));
    // Items as one array, and no items at all.
    ASSERT_TRUE(
        eval("var again = lk.Menu._create([lk.MenuItem.create(), lk.MenuItem.create()]);"
             "var empty = lk.Menu._create();"));
    EXPECT_EQ(nativeOf<Menu>("again")->getChildrenCount(), 2u);
    EXPECT_EQ(nativeOf<Menu>("empty")->getChildrenCount(), 0u);
    // With no items to measure, the menu still covers the window.
    EXPECT_TRUE(nativeOf<Menu>("empty")->getContentSize().equals(Size(960, kHeight)));
    EXPECT_EQ(evalToString("empty instanceof lk.Menu && toggle instanceof lk.MenuItemToggle"), "true");
}

TEST_F(MenuBindingsTest, GridLayoutsTakeTheirCountsAsSeparateArguments) {
    // The counts must add up to the number of items. 3 and 2 cover the five, and a count given as
    // the text '2' works as a number; 3 and 3 make 6, so that menu is left alone.
    ASSERT_TRUE(
        eval("function items() { var list = [];"
             "  for (var i = 0; i < 5; ++i) { var it = lk.MenuItem.create(); it.setContentSize({width: 100, "
             "height: 40}); list.push(it); }"
             "  return list; }"
             "var byRows = lk.Menu._create(items()); byRows.alignItemsInColumns(3, 2);"
             "var byColumns = lk.Menu._create(items()); byColumns.alignItemsInRows(3, '2');"
             "var refused = lk.Menu._create(items()); refused.alignItemsInRows(3, 3);"));
    // Two rows, of three then two items, spread across the window.
    const std::vector<Vec2> rows = {{-240, 22}, {0, 22}, {240, 22}, {-160, -23}, {160, -23}};
    auto* byRows = nativeOf<Menu>("byRows");
    for (size_t i = 0; i < rows.size(); ++i) {
        // A row spreads over the 960 wide window in equal steps around its middle. Three items
        // step by 960 / 4 = 240, giving -240, 0 and 240; two step by 960 / 3 = 320, giving -160
        // and 160. The rows lie 45 apart for items 40 high.
        EXPECT_EQ(byRows->getChildren().at(i)->getPosition(), rows[i]) << i;
    }
    // Two columns: what the native layout makes of the same counts.
    auto* byColumns = nativeOf<Menu>("byColumns");
    Vector<MenuItem*> twins;
    for (int i = 0; i < 5; ++i) {
        MenuItem* twin = MenuItem::create();
        twin->setContentSize(Size(100, 40));
        twins.pushBack(twin);
    }
    // The twins have the same sizes as the script's items, so the native layout gives the expected
    // positions without repeating its arithmetic here.
    Menu* native = Menu::createWithArray(twins);
    native->alignItemsInRowsWithArray({Value(3), Value(2)});
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(byColumns->getChildren().at(i)->getPosition(), native->getChildren().at(i)->getPosition())
            << i;
    }
    // Guards against both menus agreeing because neither was laid out: items 0 and 2 share the
    // first column of three, and item 3 begins the second, further right.
    EXPECT_EQ(byColumns->getChildren().at(0)->getPosition().x,
              byColumns->getChildren().at(2)->getPosition().x);
    EXPECT_LT(byColumns->getChildren().at(0)->getPosition().x,
              byColumns->getChildren().at(3)->getPosition().x);
    // Counts that do not cover the items move nothing.
    for (Node* child : nativeOf<Menu>("refused")->getChildren()) {
        // New items sit at zero, so this shows that the refused layout did not move some of them
        // before giving up.
        EXPECT_EQ(child->getPosition(), Vec2::ZERO);
    }
}

TEST_F(MenuBindingsTest, TouchesCallTheScriptWithTheItemAndTheTarget) {
    // The callbacks record who was sent and what `this` was. With a target, `this` is the target;
    // without one it is the item itself, as the entry for `quit` shows.
    ASSERT_TRUE(eval(
        "var calls = []; var target = {name: 'target'};"
        "var play = lk.MenuItemLabel.create(lk.Label.createWithTTF({fontFilePath: FONT, fontSize: 24}, "
        "'Play'));"
        "play.setCallback(function (sender) { calls.push('play:' + (sender === play) + ':' + this.name); }, "
        "target);"
        "var quit = lk.MenuItemImage.create('normal.png', 'pressed.png');"
        "quit.setCallback(function (sender) { calls.push('quit:' + (sender === quit) + ':' + (this === "
        "quit)); });"
        "var toggle = lk.MenuItemToggle._create(lk.MenuItemFont.create('On'), lk.MenuItemFont.create('Off'));"
        "toggle.setCallback(function (sender) { calls.push('toggle:' + sender.getSelectedIndex()); });"
        "var made = lk.MenuItemFont.create('Made', function (sender) { calls.push('made:' + (sender === "
        "made)); });"
        "var menu = lk.Menu._create(play, quit, toggle, made); menu.alignItemsVertically(); "
        "scene.addChild(menu);"));
    tap(centreOf(nativeOf<Node>("play")));
    tap(centreOf(nativeOf<Node>("quit")));
    tap(centreOf(nativeOf<Node>("made")));
    // One entry per tap, in tap order, so a tap that reached two items or none would change the
    // text.
    EXPECT_EQ(evalToString("calls.join()"), "play:true:target,quit:true:true,made:true");
    // The toggle switches on each touch; its callback sees the new index.
    auto* toggle = nativeOf<MenuItemToggle>("toggle");
    // The middle is worked out anew for each tap, because the toggle takes the size of the
    // sub-item it shows and that changes when it switches.
    tap(centreOf(toggle));
    EXPECT_EQ(toggle->getSelectedIndex(), 1u);
    tap(centreOf(toggle));
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    // The first three entries come from the taps above. The index goes from 0 to 1 and back to 0,
    // as there are two sub-items.
    EXPECT_EQ(evalToString("calls.slice(3).join()"), "toggle:1,toggle:0");
    // A touch beside every item calls nothing; a null callback silences one.
    ASSERT_TRUE(eval("calls = []; quit.setCallback(null);"));
    // A corner of the window, away from the centred column of items. `quit` is tapped in its
    // middle next, so there the silence comes from the null callback.
    tap(Vec2(5, 5));
    tap(centreOf(nativeOf<Node>("quit")));
    EXPECT_EQ(evalToString("calls.length"), "0");
}

// The script error must end at the native edge: reported in the log, not left on the context and
// not stopping the menu.
TEST_F(MenuBindingsTest, ACallbackThatThrowsIsReportedAndTheMenuGoesOn) {
    ASSERT_TRUE(
        eval("var count = 0; var item = lk.MenuItemFont.create('Boom');"
             "item.setCallback(function () { ++count; throw new Error('boom in a menu callback'); });"
             "var menu = lk.Menu._create(item); scene.addChild(menu);"));
    auto* item = nativeOf<MenuItem>("item");
    tap(centreOf(item));
    EXPECT_TRUE(_log.contains("boom in a menu callback"));
    // An exception left pending would surface in whatever script call came next, far from its
    // cause.
    EXPECT_FALSE(JS_IsExceptionPending(cx()));
    // The second tap shows that the first throw neither removed the callback nor left the menu
    // stuck in the middle of a touch.
    tap(centreOf(item));
    EXPECT_EQ(evalToString("count"), "2");
    EXPECT_EQ(item->getParent(), nativeOf<Menu>("menu"));
}

TEST_F(MenuBindingsTest, WrongCountsTypesAndDeadNativesAreScriptErrors) {
    // Just the menu is retained, and it holds `item`. `node` and `loose` are left to the pool, so
    // they are alive for the table and dead after drainPool().
    ASSERT_TRUE(
        eval("var item = lk.MenuItemFont.create('A'); var menu = lk.Menu._create(item); menu.retain();"
             "var node = lk.Node.create(); var loose = lk.MenuItemFont.create('L');"));
    // Two kinds of wrong object have their own texts. A value with no native behind it, such as {}
    // or 3, is an "Invalid Native Object"; a live native of another class, such as `node`, is
    // "Error processing arguments". setCallback takes one or two arguments, although its count
    // error names just 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"lk.Menu._create(item, 3)", "Invalid Native Object"},
        {"lk.Menu._create({})", "Invalid Native Object"},
        {"lk.Menu._create(item, null)", "Invalid Native Object"},
        {"lk.Menu._create([item, 'x'])", "Invalid Native Object"},
        {"lk.Menu._create(node)", "Error processing arguments"},
        {"lk.MenuItemToggle._create()", "wrong number of arguments"},
        {"lk.MenuItemToggle._create(item, node)", "Error processing arguments"},
        {"lk.MenuItemToggle._create(undefined)", "Invalid Native Object"},
        {"menu.alignItemsInRows.call(node, 1)", "Invalid Native Object"},
        {"menu.alignItemsInColumns.call({}, 1)", "Invalid Native Object"},
        {"item.setCallback()",
         "js_lark_MenuItem_setCallback : wrong number of arguments: 0, was expecting 1"},
        {"item.setCallback(null, null, null)",
         "js_lark_MenuItem_setCallback : wrong number of arguments: 3, was expecting 1"},
        {"item.setCallback(1)", "js_lark_MenuItem_setCallback : Error processing arguments"},
        {"item.setCallback(function () {}, 7)", "js_lark_MenuItem_setCallback : Error processing arguments"},
        {"item.setCallback.call(node, function () {})",
         "js_lark_MenuItem_setCallback : Invalid Native Object"},
        {"lk.MenuItemLabel.create(item, 5)", "js_lark_MenuItemLabel_create : wrong number of arguments"},
    };
    for (const auto& [statement, message] : cases) {
        EXPECT_EQ(thrownBy(statement), message) << statement;
    }
    // The thrown texts of the menu functions lack the function name, so the log is where to find
    // it; it reads create, without the script name's underscore.
    EXPECT_TRUE(_log.contains("Function: js_lark_Menu_create"));
    // Nothing was made or changed by the failed calls.
    EXPECT_EQ(nativeOf<Menu>("menu")->getChildrenCount(), 1u);
    // The declared argument counts.
    EXPECT_EQ(evalToString("lk.Menu._create.length + ',' + lk.MenuItemToggle._create.length + ',' +"
                           " menu.alignItemsInRows.length + ',' + item.setCallback.length"),
              "0,1,1,2");

    // The loose item and the node die with the frame; the menu and its item
    // live on.
    drainPool();
    ASSERT_EQ(nativeOf<Node>("node"), nullptr);
    ASSERT_EQ(nativeOf<MenuItem>("loose"), nullptr);
    EXPECT_EQ(thrownBy("loose.setCallback(function () {})"),
              "js_lark_MenuItem_setCallback : Invalid Native Object");
    EXPECT_EQ(thrownBy("loose.activate()"), "js_lark_MenuItem_activate : Invalid Native Object");
    EXPECT_EQ(thrownBy("lk.Menu._create(item, loose)"), "Invalid Native Object");
    // The same call as in the table, with another text: `node` was then a live object of the wrong
    // class and is now one without a native.
    EXPECT_EQ(thrownBy("lk.Menu._create(node)"), "Invalid Native Object");
    // The control for the checks after the release: one row of one item fits, so the call works
    // while the menu lives.
    EXPECT_EQ(thrownBy("menu.alignItemsInRows(1)"), "");
    ASSERT_TRUE(eval("menu.release();"));
    drainPool();
    EXPECT_EQ(thrownBy("menu.alignItemsInRows(1)"), "Invalid Native Object");
    EXPECT_EQ(thrownBy("menu.alignItemsInColumns(1)"), "Invalid Native Object");
}

// Script that runs during a conversion may release the very objects the native call is about to
// use. These cases do that on purpose and expect the natives to last until the pool is drained.
TEST_F(MenuBindingsTest, NativesLetGoOrMovingInAConversionWaitForTheFramesEnd) {
    ASSERT_TRUE(eval("var a = lk.MenuItem.create(), b = null; a.retain();"));
    // Only the script's retain holds the item now.
    drainPool();
    // Element 1 is a getter, so it runs after element 0 has been read. It drops the last retain on
    // `a` and collects while the list is half converted, then returns a new item.
    ASSERT_TRUE(
        eval("var list = [a]; Object.defineProperty(list, 1, {get: function () {"
             "  a.release(); garbageCollect(); return b = lk.MenuItem.create(); }});"
             "var menu = lk.Menu._create(list); menu.retain();"));
    // The menu holds both: the first item outlived its last script reference.
    auto* menu = nativeOf<Menu>("menu");
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 2u);
    // The order is kept and both natives are there, although `a` lost its retain before the menu
    // existed to hold it.
    EXPECT_EQ(menu->getChildren().at(0), nativeOf<MenuItem>("a"));
    EXPECT_EQ(menu->getChildren().at(1), nativeOf<MenuItem>("b"));
    // Moves script objects, then drains the pool, so the check after it relies on the menu's hold
    // and on links that were updated by the move.
    compactingGC();
    drainPool();
    EXPECT_EQ(evalToString("menu.getChildren()[0] === a && a.getParent() === menu"), "true");

    // A count whose reading lets the menu go: the call is done on it, and
    // it dies at the frame's end.
    EXPECT_EQ(thrownBy("menu.alignItemsInRows(1, {get n() { menu.release(); garbageCollect(); return 1; }})"),
              "");
    // Still here, as the drain has not yet happened; the lookup after the drain finds nothing.
    EXPECT_NE(nativeOf<Menu>("menu"), nullptr);
    drainPool();
    EXPECT_EQ(nativeOf<Menu>("menu"), nullptr);

    // Generated methods: the label is let go while its font definition is
    // read; a Ref argument is let go while a later argument converts, and
    // the call that takes it keeps it.
    ASSERT_TRUE(eval(
        "var label = lk.Label.createWithSystemFont('x', 'Sans', 12); label.retain();"
        "var holder = lk.Node.create(); holder.retain(); var other = lk.Node.create(); other.retain();"));
    // Ends the pool's hold, so that the retains made by the script are the last ones and the
    // releases below really let go.
    drainPool();
    EXPECT_EQ(thrownBy("label.setFontDefinition({get fontName() { label.release(); garbageCollect(); "
                       "return 'Sans'; }})"),
              "");
    // The z order is converted after the child, and its valueOf releases that child. The child has
    // to last until addChild has taken it.
    EXPECT_EQ(thrownBy("holder.addChild(other, {valueOf: function () { other.release(); garbageCollect(); "
                       "return 1; }})"),
              "");
    drainPool();
    EXPECT_EQ(nativeOf<Label>("label"), nullptr);
    // Alive after the drain because `holder` keeps its child, whereas the label had no new owner.
    EXPECT_NE(nativeOf<Node>("other"), nullptr);
    EXPECT_EQ(nativeOf<Node>("holder")->getChildrenCount(), 1u);
    ASSERT_TRUE(eval("holder.release();"));
}

// An item's callback keeps its target alive for script, and that hold must end with the item, or
// the target would leak.
TEST_F(MenuBindingsTest, CallbacksAndTheirTargetsGoWithTheirItem) {
    defineMarker("marker");
    // Reset before the collections start, since the counter may hold a count from an earlier test.
    markersFinalized = 0;
    // Setting `marker` to null leaves the callback's target as the last reference to it. `kept` is
    // its own target, a cycle between the item and its callback, and it is retained to outlive the
    // drain.
    ASSERT_TRUE(
        eval("var item = lk.MenuItem.create(); item.setCallback(function () {}, marker); marker = null;"
             "var kept = lk.MenuItem.create(); kept.retain(); kept.setCallback(function () {}, kept);"));
    compactingGC();
    // The item lives: its callback keeps the target.
    EXPECT_EQ(markersFinalized, 0);
    auto* kept = nativeOf<MenuItem>("kept");
    // Ends the first item, which nothing retains, and with it the hold on the marker; the
    // collection after it can then finalize the marker.
    drainPool();
    compactingGC();
    EXPECT_EQ(markersFinalized, 1);
    // The item kept alive natively still calls, after objects moved.
    ASSERT_NE(kept, nullptr);
    // A right sender adds 1 and a wrong one 100, so the total tells a missing call, a repeated
    // call and a wrong object apart.
    ASSERT_TRUE(
        eval("var seen = 0; kept.setCallback(function (sender) { seen += sender === kept ? 1 : 100; });"));
    compactingGC();
    // Activated natively without a menu or a touch, so the callback and the sender are found after
    // the collection has moved objects.
    kept->activate();
    EXPECT_EQ(evalToString("seen"), "1");
    ASSERT_TRUE(eval("kept.release();"));
}

TEST_F(MenuBindingsTest, FontDefinitionsAndTrueTypeConfigurationsReachTheNativeLabel) {
    // The font definition collects in the middle of its own reading, from a valueOf and from a
    // getter, so the fields read before and after must both arrive whole.
    ASSERT_TRUE(
        eval("var ttf = lk.Label.create(); ttf.retain();"
             "ttf.initWithTTF({fontFilePath: FONT, fontSize: 30.7, glyphs: 2}, 'xyz', 1, 0);"
             "var sys = lk.Label.createWithSystemFont('hi', 'Sans', 12); sys.retain();"
             "sys.setFontDefinition({fontName: 'Serif', fontSize: {valueOf: function () { garbageCollect(); "
             "return 40; }},"
             "  get fillStyle() { garbageCollect(); return {r: 255, g: 0, b: 0}; },"
             "  shadowEnabled: true, shadowOffsetX: 2, shadowOffsetY: -3, shadowOpacity: 0.5});"
             "var old = lk.LabelTTF.createWithFontDefinition('old', {fontName: 'Sans', fontSize: 18,"
             "  strokeEnabled: true, lineWidth: 2}); old.retain();"));
    auto* ttf = nativeOf<Label>("ttf");
    ASSERT_NE(ttf, nullptr);
    // 30.7 comes out as 30: the fraction is cut off, as rounding would give 31.
    EXPECT_FLOAT_EQ(ttf->getTTFConfig().fontSize, 30.0f);
    EXPECT_EQ(ttf->getTTFConfig().glyphs, GlyphCollection::ASCII);
    EXPECT_EQ(ttf->getString(), "xyz");
    // And back to script.
    EXPECT_EQ(evalToString("[ttf.getTTFConfig().fontSize, ttf.getTTFConfig().glyphs, "
                           "ttf.getTTFConfig().fontFilePath === FONT]"
                           ".join()"),
              "30,2,true");

    auto* sys = nativeOf<Label>("sys");
    ASSERT_NE(sys, nullptr);
    EXPECT_EQ(sys->getSystemFontName(), "Serif");
    EXPECT_FLOAT_EQ(sys->getSystemFontSize(), 40.0f);
    // The fill colour has no alpha in script and arrives fully opaque.
    EXPECT_EQ(sys->getTextColor(), Color4B(255, 0, 0, 255));
    EXPECT_TRUE(sys->isShadowEnabled());
    EXPECT_TRUE(sys->getShadowOffset().equals(Size(2, -3)));
    // Reads the definition back through script, which checks the conversion in the other direction
    // with the same values.
    EXPECT_EQ(evalToString("[sys.getFontDefinition().fontName, sys.getFontDefinition().fontSize,"
                           " sys.getFontDefinition().fillStyle.r].join()"),
              "Serif,40,255");

    auto* old = nativeOf<LabelTTF>("old");
    ASSERT_NE(old, nullptr);
    EXPECT_EQ(old->getTextDefinition()._fontSize, 18);
    EXPECT_TRUE(old->getTextDefinition()._strokeEnabled);
    // The script's lineWidth becomes the native stroke size, and the next check reads it back
    // under its script name.
    EXPECT_FLOAT_EQ(old->getTextDefinition()._strokeSize, 2.0f);
    EXPECT_EQ(evalToString("old.getTextDefinition().lineWidth"), "2");

    // Wrong types.
    EXPECT_EQ(thrownBy("sys.setFontDefinition(null)"), "Not a valid JS object");
    // A bad field fails with the method's own text, unlike a null definition, which is refused
    // before its fields are read.
    EXPECT_EQ(thrownBy("sys.setFontDefinition({fillStyle: null})"),
              "js_lark_Label_setFontDefinition : Error processing arguments");
    EXPECT_EQ(thrownBy("ttf.initWithTTF(3, 'x', 0, 0)"),
              "js_lark_Label_initWithTTF : Error processing arguments");
    // Balances the retains above, which kept the labels alive for the checks.
    ASSERT_TRUE(eval("ttf.release(); sys.release(); old.release();"));
}

}  // namespace
}  // namespace test
}  // namespace lark
