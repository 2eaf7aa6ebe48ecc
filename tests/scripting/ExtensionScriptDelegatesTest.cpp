// The hand-written extension bindings: script delegates and data sources of
// lk.ScrollView and lk.TableView, script targets of control events, the
// updater's listener with a script callback, jsb.loadRemoteImg against a
// local HTTP peer, performance.now, and every one of them called with wrong
// counts and types.
#include <dirent.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "lark/base/EventCustom.h"
#include "lark/base/Scheduler.h"
#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/ControlButton.h"
#include "lark/extensions/EventAssetsManagerEx.h"
#include "lark/extensions/Invocation.h"
#include "lark/extensions/TableView.h"
#include "lark/platform/Image.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/TextureCache.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_extension_auto.hpp"
#include "lark/scripting/js-bindings/manual/extension/JSBExtension.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/FolderPeer.h"
#include "tests/support/SolidImageFile.h"

namespace lark {
namespace test {
namespace {

using extension::Control;
using extension::TableView;

// A data source answering 100 cells of 40 x (20 + index % 3) points, cells
// made or taken back from the table, and a journal of what a delegate hears.
const char* const kScriptTable =
    "var source = {"
    "  numberOfCellsInTableView: function (t) { return 100; },"
    "  tableCellSizeForIndex: function (t, i) { return {width: 40, height: 20 + i % 3}; },"
    "  tableCellAtIndex: function (t, i) { return t.dequeueCell() || lk.TableViewCell.create(); } };"
    "var heard = [];"
    "function journal(tag) { return {"
    "  scrollViewDidScroll: function (v) { heard.push(tag + ' scroll'); },"
    "  tableCellWillRecycle: function (t, c) { heard.push(tag + ' recycle ' + c.getIdx()); } }; }";

// Adds the generated and the hand-written extension bindings to the fixture's own, and lets a test
// advance the scheduler by hand, which the download tests use to wait for their callbacks.
class ExtensionScriptDelegatesTest : public GLGeneratedModuleTest {
protected:
    // The hand-written bindings add methods such as setDelegate to classes that the generated
    // module makes, so they are listed second.
    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_all_lark_extension, register_lark_js_extension};
    }

    // Each tick counts as a sixtieth of a second however long it really took. Nothing here drains
    // the autorelease pool; tests that need that call drainPool.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        }
    }

    // Runs frames until the script expression is true (at most 10 s).
    bool framesUntil(const std::string& expression) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            frames(1);
            // The expression is checked after a frame, so at least one frame runs even if it is
            // true already. Only the text "true" ends the wait, so the expression should give a
            // boolean.
            if (evalToString(expression) == "true") {
                return true;
            }
            // The pause leaves time for threads outside the scheduler, such as a download, instead
            // of spinning through frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(ExtensionScriptDelegatesTest, AScriptDataSourceFeedsTheTable) {
    ASSERT_TRUE(eval(std::string(kScriptTable) +
                     "var table = lk.TableView.create(source, {width: 40, height: 61});"));
    auto* table = nativeOf<TableView>("table");
    ASSERT_NE(table, nullptr);
    // One position more than there are cells: entry i is where cell i starts, and the last entry
    // is where cell 99 ends.
    ASSERT_EQ(table->getCellPositions().size(), 101u);
    EXPECT_FLOAT_EQ(table->getCellPositions()[3], 20 + 21 + 22);
    // The heights repeat as 20, 21, 22, which is 63 for three cells. Cells 0 to 98 are 33 such
    // groups, 2079 points, and cell 99 adds 20 (99 % 3 is 0), giving 2099.
    EXPECT_FLOAT_EQ(table->getCellPositions()[100], 33 * 63 + 20);
    // 61 points show cells 0 and 1 whole and most of cell 2.
    EXPECT_EQ(table->getCellsInUse().size(), 3u);
    EXPECT_EQ(evalToString("table._dataSource === source"), "true");
}

struct SourceCase {
    // A script object literal. The test adds a count of 10 if the row has none, and sets
    // tableCellAtIndex in every case.
    const char* source;
    // The end of cell 0, that is position 1. It is compared only when the table has cells, so the
    // 0 in rows without cells is not checked.
    float firstExtent;
    // A count that is not a number gives 0 cells: the text '3' is not converted to 3.
    size_t cellCount;
};

// Each data source answers 10 cells unless it says otherwise.
const SourceCase kSourceCases[] = {
    {"{cellSizeForTable: function () { return {width: 40, height: 15}; }}", 15, 10},
    {"{}", 0, 10},
    {"{tableCellSizeForIndex: function () { throw new Error('no'); },"
     " cellSizeForTable: function () { return {width: 40, height: 12}; }}",
     12, 10},
    {"{cellSizeForTable: function () { return 'big'; }}", 0, 10},
    {"{cellSizeForTable: function () { return {width: 40, height: 15}; },"
     " numberOfCellsInTableView: function () { return '3'; }}",
     0, 0},
    {"{cellSizeForTable: function () { return {width: 40, height: 15}; },"
     " numberOfCellsInTableView: function () { return {}; }}",
     0, 0},
};

// A size answer for one index that fails gives way to the size for the whole table, and that one
// to 0. In the third row the first answer throws and the second gives 12; in the fourth the text
// 'big' is no size, so the extent is 0.
TEST_F(ExtensionScriptDelegatesTest, SizeAndCountAnswersFallBackToTheirDefaults) {
    for (const SourceCase& row : kSourceCases) {
        SCOPED_TRACE(row.source);
        ASSERT_TRUE(
            eval(std::string("var s = ") + row.source +
                 "; if (!s.numberOfCellsInTableView) s.numberOfCellsInTableView = function () { return 10; };"
                 "s.tableCellAtIndex = function (t) { return t.dequeueCell() || lk.TableViewCell.create(); };"
                 "var t = lk.TableView.create(s, {width: 40, height: 60});"));
        auto* table = nativeOf<TableView>("t");
        ASSERT_NE(table, nullptr);
        ASSERT_EQ(table->getCellPositions().size(), row.cellCount + 1);
        if (row.cellCount > 0) {
            EXPECT_FLOAT_EQ(table->getCellPositions()[1], row.firstExtent);
        }
    }
}

TEST_F(ExtensionScriptDelegatesTest, ACellWithoutANativeIsReportedAndGivesNoCell) {
    const size_t errorsBefore = _host->errorLog().errorCount();
    // The table is still created: the bad cell is logged as an error instead of being thrown to
    // the script, so eval succeeds. Both cells would fit in the 20 points, and neither is in use.
    ASSERT_TRUE(
        eval("var t = lk.TableView.create({numberOfCellsInTableView: function () { return 2; },"
             " cellSizeForTable: function () { return {width: 10, height: 10}; },"
             " tableCellAtIndex: function () { return {}; }}, {width: 10, height: 20});"));
    EXPECT_EQ(nativeOf<TableView>("t")->getCellsInUse().size(), 0u);
    EXPECT_GT(_host->errorLog().errorCount(), errorsBefore);
    EXPECT_NE(_host->errorLog().lastError().headline().find("Invalid Native Object"), std::string::npos);
}

TEST_F(ExtensionScriptDelegatesTest, OnlyTheLastDelegateHearsAndInitialisersKeepIt) {
    // Both delegates are set before `_init`, which must not drop the last one. `heard` is emptied
    // just before the scroll, so what the setup itself reported is not counted.
    ASSERT_TRUE(eval(std::string(kScriptTable) +
                     "var table = new lk.TableView(); table.setDelegate(journal('old'));"
                     "table.setDelegate(journal('new'));"
                     "table._init(source, {width: 40, height: 61});"
                     "heard = []; table.setContentOffset({x: 0, y: -100});"));
    auto* table = nativeOf<TableView>("table");
    ASSERT_NE(table, nullptr);
    EXPECT_NE(table->getDelegate(), nullptr);
    const std::string heard = evalToString("heard.join('|')");
    EXPECT_EQ(heard.find("old"), std::string::npos) << heard;
    // rfind from position 0 can only match at the start, so this asks that the scroll is heard
    // before any recycled cell.
    EXPECT_EQ(heard.rfind("new scroll", 0), 0u) << heard;
    EXPECT_NE(heard.find("new recycle"), std::string::npos) << heard;
    // A second _init and a new data source keep the delegate too.
    ASSERT_TRUE(
        eval("heard = []; table._init(source, {width: 40, height: 30}); table.setDataSource(source);"
             "table.reloadData();"));
    EXPECT_NE(evalToString("heard.join('|')").find("new recycle"), std::string::npos);
}

// Replacing a widget's user object releases what the scripts installed in
// it; the widget stops pointing at those objects.
TEST_F(ExtensionScriptDelegatesTest, AWidgetNeverPointsAtADelegateItsUserObjectReleased) {
    // One user object is replaced by null and the other by a node, since both ways let go of the
    // old one.
    ASSERT_TRUE(eval(std::string(kScriptTable) +
                     "var table = lk.TableView.create(source, {width: 40, height: 61});"
                     "table.setDelegate(journal('t'));"
                     "var view = lk.ScrollView.create(); view.setDelegate(journal('v'));"
                     "table.setUserObject(null); view.setUserObject(lk.Node.create());"));
    auto* table = nativeOf<TableView>("table");
    auto* view = nativeOf<extension::ScrollView>("view");
    // The user objects let go while script ran go at the frame's end, and
    // take themselves out of their widgets as they go (the widgets kept).
    table->retain();
    view->retain();
    // The retains above must come first, or this drain could end the widgets and the reads below
    // would use freed objects.
    drainPool();
    EXPECT_EQ(table->getDelegate(), nullptr);
    EXPECT_EQ(table->getDataSource(), nullptr);
    EXPECT_EQ(view->getDelegate(), nullptr);
    // A compacting collection moves and frees script objects, so a pointer left in a widget to a
    // released delegate could show up in the calls that follow.
    compactingGC();
    ASSERT_TRUE(
        eval("heard = []; table.setContentOffset({x: 0, y: -50}); table.reloadData();"
             "view.setContentOffset({x: 0, y: -5});"));
    EXPECT_EQ(evalToString("heard.length"), "0");
    table->release();
    view->release();
}

TEST_F(ExtensionScriptDelegatesTest, ScrollViewDelegatesHearScrollsWithTheView) {
    ASSERT_TRUE(
        eval("var seen = []; var view = lk.ScrollView.create();"
             "view.setDelegate({ scrollViewDidScroll: function (v) { seen.push(v === view); } });"
             "view.setContentOffset({x: 0, y: -5});"));
    // A single 'true' in `seen` also shows that one offset change is one call.
    EXPECT_EQ(evalToString("seen.join() + ' ' + (view._delegate !== undefined)"), "true true");
}

TEST_F(ExtensionScriptDelegatesTest, ControlTargetsRegisterOncePerControlAndCallWithTheTargetAsThis) {
    // The event argument is a bit mask: 1 is PRESS_DOWN and 32 is LIFT_WITHIN, so `1 | 32`
    // registers for both. The second, identical call on `a` must add nothing, while `other` is a
    // different function and `b` is a different control.
    ASSERT_TRUE(eval(
        "var calls = []; var owner = {name: 'owner'};"
        "function onPress(control, event) { calls.push(this.name + ' ' + (control === a) + ' ' + event); }"
        "function other(control, event) { calls.push('other ' + event); }"
        "var a = lk.ControlButton.create(); var b = lk.ControlButton.create();"
        "a.addTargetWithActionForControlEvents(owner, onPress, 1 | 32);"
        "a.addTargetWithActionForControlEvents(owner, onPress, 1 | 32);"
        "a.addTargetWithActionForControlEvents(owner, other, 32);"
        "b.addTargetWithActionForControlEvents(owner, onPress, 1 | 32);"));
    auto* a = nativeOf<Control>("a");
    auto* b = nativeOf<Control>("b");
    EXPECT_EQ(a->getInvocations(Control::PRESS_DOWN).size(), 1u);
    EXPECT_EQ(a->getInvocations(Control::LIFT_WITHIN).size(), 2u);
    EXPECT_EQ(b->getInvocations(Control::LIFT_WITHIN).size(), 1u);
    // A combined mask is split into one round of calls per event: PRESS_DOWN reaches onPress with
    // 1, then LIFT_WITHIN reaches onPress and `other` with 32, in the order they were added.
    a->sendActionsForControlEvents(Control::PRESS_DOWN | Control::LIFT_WITHIN);
    EXPECT_EQ(evalToString("calls.join('|')"), "owner true 1|owner true 32|other 32");
    // A registration never made removes nothing; a made one only itself.
    ASSERT_TRUE(
        eval("calls = []; a.removeTargetWithActionForControlEvents(owner, onPress, 2);"
             "a.removeTargetWithActionForControlEvents({}, other, 32);"));
    EXPECT_EQ(a->getInvocations(Control::LIFT_WITHIN).size(), 2u);
    ASSERT_TRUE(eval("a.removeTargetWithActionForControlEvents(owner, onPress, 1 | 32);"));
    a->sendActionsForControlEvents(Control::PRESS_DOWN | Control::LIFT_WITHIN);
    // The same target and function were added to `b` separately, so removing them from `a` leaves
    // `b` calling; `control === a` is false there.
    b->sendActionsForControlEvents(Control::LIFT_WITHIN);
    EXPECT_EQ(evalToString("calls.join('|')"), "other 32|owner false 32");
    // Its user object replaced, the control no longer calls the targets
    // once they went with it at the frame's end.
    ASSERT_TRUE(eval("calls = []; b.setUserObject(null);"));
    a->retain();
    b->retain();
    drainPool();
    EXPECT_EQ(b->getInvocations(Control::LIFT_WITHIN).size(), 0u);
    compactingGC();
    b->sendActionsForControlEvents(Control::LIFT_WITHIN);
    EXPECT_EQ(evalToString("calls.length"), "0");
    ASSERT_TRUE(eval("b.addTargetWithActionForControlEvents(owner, onPress, 32);"));
    b->sendActionsForControlEvents(Control::LIFT_WITHIN);
    EXPECT_EQ(evalToString("calls.join()"), "owner false 32");
    a->release();
    b->release();
}

TEST_F(ExtensionScriptDelegatesTest, UpdaterEventsReachTheScriptAndTheirObjectsEndWithTheCall) {
    writeFile("app/project.manifest", R"({"version": "1.0", "packageUrl": "http://127.0.0.1:9/pkg"})");
    // `create.call(self, ...)` passes the `this` that the callback later runs with, which is how
    // `this.tag` is found. `kept` holds on to the event beyond the call on purpose.
    ASSERT_TRUE(eval(
        "var am = new lk.AssetsManager('" + _dir.path() + "/app/project.manifest', '" + _dir.path() +
        "/storage'); am.retain(); var got = []; var kept = null; var self = {tag: 'self'};"
        "var listener = lk.EventListenerAssetsManager.create.call(self, am, function (e) {"
        "  got.push(this.tag + ' ' + e.getEventCode()); kept = e; });"
        "lk.Director.getInstance().getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);"));
    auto* manager = nativeOf<extension::AssetsManagerEx>("am");
    ASSERT_NE(manager, nullptr);
    // The event lives on the C++ stack, so script must not reach it once this test's scope is
    // gone. Its code, UPDATE_COMPLETE, arrives in script as 8.
    extension::EventAssetsManagerEx event(manager->getEventName(), manager,
                                          extension::EventAssetsManagerEx::UPDATE_COMPLETE);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ(evalToString("got.join()"), "self 8");
    // The script object survives because `kept` refers to it, but its link to the native event is
    // cut when the call ends, so a method raises an error instead of reading a dead object.
    EXPECT_EQ(thrownBy("kept.getEventCode()"),
              "js_lark_extension_EventAssetsManagerEx_getEventCode : Invalid Native Object");
    EXPECT_EQ(evalToString("listener.init(am, function () {})"), "true");
    // The listener is removed while the updater is still held, and the release then balances the
    // retain made in script.
    ASSERT_TRUE(
        eval("lk.Director.getInstance().getEventDispatcher().removeEventListener(listener); am.release();"));
}

TEST_F(ExtensionScriptDelegatesTest, RemoteImagesComeFromTheCacheTheNetworkOrNotAtAll) {
    FolderPeer peer;
    ASSERT_TRUE(peer.running());
    writeSolidImage(peer.folder() + "/red.png", 8, Color4B(200, 0, 0, 255));
    const std::string cachedUrl = peer.base("whole") + "cached.png";
    writeSolidImage(_dir.path() + "/blue.png", 4, Color4B(0, 0, 200, 255));
    auto* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(_dir.path() + "/blue.png"));
    // The image is cached under a URL on the peer, whose folder was given no such file, so only
    // the cache can supply it. It is 4 pixels wide and the served one 8, so the width tells them
    // apart.
    Texture2D* cached = Director::getInstance()->getTextureCache()->addImage(image, cachedUrl);
    image->release();
    ASSERT_NE(cached, nullptr);

    // `keep` stores the value of `inside` at the time of the call, followed by the arguments.
    // `inside` turns false on the last line, so a stored true would mean a callback run during
    // loadRemoteImg itself. The four calls cover a cached image, a fetched one, an unreachable
    // server and a file the peer does not have.
    ASSERT_TRUE(
        eval("var results = {}; var inside = true;"
             "function keep(name) { return function () { results[name] = [inside].concat("
             "  Array.prototype.slice.call(arguments)); }; }"
             "jsb.loadRemoteImg('" +
             cachedUrl +
             "', keep('cached'));"
             "jsb.loadRemoteImg('" +
             peer.base("whole") +
             "red.png', keep('fetched'));"
             "jsb.loadRemoteImg('http://127.0.0.1:1/none.png', keep('unreachable'));"
             "jsb.loadRemoteImg('" +
             peer.base("whole") +
             "missing.png', keep('missing'));"
             "inside = false;"));
    ASSERT_TRUE(framesUntil("Object.keys(results).length === 4"));
    // The three values are `inside`, the success flag and the texture. The first is false even for
    // the cached image: its callback also waits until the script has finished.
    EXPECT_EQ(evalToString("results.cached.length + ' ' + results.cached[0] + ' ' + results.cached[1] + ' ' +"
                           " results.cached[2].getPixelsWide()"),
              "3 false true 4");
    EXPECT_EQ(evalToString("results.fetched[1] + ' ' + results.fetched[2].getPixelsWide() + ' ' +"
                           " (lk.Director.getInstance().getTextureCache().getTextureForKey('" +
                           peer.base("whole") + "red.png') === results.fetched[2])"),
              "true 8 true");
    // On failure the callback gets one argument, false, and no texture; the other false is
    // `inside`.
    EXPECT_EQ(evalToString("results.unreachable.join() + ' ' + results.missing.join()"),
              "false,false false,false");
    // No request for the cached URL reached the peer, so that image came from the cache alone.
    for (const std::string& path : peer.requests()) {
        EXPECT_EQ(path.find("cached"), std::string::npos) << path;
    }
}

// The threads of this process now.
int threadsNow() {
    int count = 0;
    // Linux lists each thread of a process as an entry here. If the directory cannot be opened,
    // the count stays 0.
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir)) {
            if (entry->d_name[0] != '.') ++count;
        }
        closedir(dir);
    }
    return count;
}

// The director's reset (a restart of the game) cancels the downloads still
// waiting for a server that never answers: their threads end and their
// callbacks never run, then or later.
TEST_F(ExtensionScriptDelegatesTest, TheDirectorsResetCancelsRemoteImagesUnderWay) {
    FolderPeer peer;
    ASSERT_TRUE(peer.running());
    for (int i = 0; i < 6; ++i) {
        peer.put(std::to_string(i) + ".png", "never sent");  // the silent mode holds what exists
    }
    // Counted after the peer has started, so threads it already runs are part of the baseline.
    const int before = threadsNow();
    ASSERT_TRUE(eval("var heard = 0; for (var i = 0; i < 6; i++) { jsb.loadRemoteImg('" +
                     peer.base("silent") + "' + i + '.png', function () { heard++; }); }"));
    EXPECT_GE(threadsNow(), before + 6) << "a download thread each";
    frames(5);
    // Only the reset event is sent; the test does not reset the director itself, so the same host
    // can be asked for `heard` afterwards.
    EventCustom reset(Director::EVENT_RESET);
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&reset);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Threads end in their own time, so this waits for the count to fall instead of checking it
    // once.
    while (threadsNow() > before && std::chrono::steady_clock::now() < deadline) {
        frames(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LE(threadsNow(), before);
    // These frames give a callback that was already queued when the reset came its chance to run,
    // so `heard` staying 0 means more than that the threads ended.
    frames(5);
    EXPECT_EQ(evalToString("heard"), "0");
}

TEST_F(ExtensionScriptDelegatesTest, PerformanceNowCountsMillisecondsWithMicroseconds) {
    // The first loop spins until 2 ms have passed, which ends only if the clock advances. The
    // second takes 50 readings and counts those with a fraction, since a single reading could fall
    // on a whole millisecond.
    ASSERT_TRUE(
        eval("var t0 = performance.now(); var spin = 0; while (performance.now() - t0 < 2) { ++spin; }"
             "var fractions = 0; for (var i = 0; i < 50; ++i) { var t = performance.now();"
             " if (t !== Math.floor(t)) ++fractions; }"));
    EXPECT_EQ(evalToString("performance.now() >= t0 + 2 && t0 >= 0 && fractions > 0"), "true");
}

// Every hand-written extension binding with wrong counts and types: each
// raises an error a script can catch or is accepted.
struct HostileCall {
    // Run as the body of a function, so a row may hold several statements parted by semicolons.
    const char* call;
    const char* outcome;
};

// The rows share `table`, `view` and `button` and run in order, so a row sees what earlier ones
// changed, such as a delegate already set to null. They also show the order of checks: with a null
// action and `{}` as the event, the event is what gets reported. Removing is looser than adding,
// since an action that is not a function is accepted and removes nothing.
const HostileCall kHostileCalls[] = {
    {"lk.TableView.create()", "threw: wrong number of arguments"},
    {"lk.TableView.create(source, 5)", "threw: Error processing arguments"},
    {"lk.TableView.create(source, {width: 1, height: 1}, {})", "threw: Invalid Native Object"},
    {"lk.TableView.create(5, {width: 10, height: 10}, lk.Node.create())",
     "threw: TableView.create: argument 1 must be an object or null"},
    {"lk.TableView.create(null, {width: 10, height: 10}, lk.Node.create())", "ok"},
    {"table._init('source', {width: 1, height: 1})",
     "threw: TableView: argument 1 must be an object or null"},
    {"table._init(source)", "threw: wrong number of arguments"},
    {"table._init(source, null)", "threw: Error processing arguments"},
    {"table._init.call({}, source, {width: 1, height: 1})", "threw: Invalid Native Object"},
    {"table.setDelegate()", "threw: wrong number of arguments: 0, was expecting 1"},
    {"table.setDelegate(1, 2)", "threw: wrong number of arguments: 2, was expecting 1"},
    {"table.setDelegate.call(lk.Node.create(), {})", "threw: Invalid Native Object"},
    {"table.setDelegate(7)", "threw: TableView.setDelegate: argument 1 must be an object or null"},
    {"table.setDelegate(null)", "ok"},
    {"table.setDataSource()", "threw: wrong number of arguments"},
    {"table.setDataSource.call(5, {})", "threw: Invalid Native Object"},
    {"table.setDataSource(5)", "threw: TableView.setDataSource: argument 1 must be an object or null"},
    {"table.setDataSource(null); table.reloadData()", "ok"},
    {"view.setDelegate()", "threw: wrong number of arguments: 0, was expecting 1"},
    {"view.setDelegate.call(null, {})", "threw: Invalid Native Object"},
    {"view.setDelegate('x')", "threw: ScrollView.setDelegate: argument 1 must be an object or null"},
    {"view.setDelegate(null); view.setContentOffset({x: 0, y: -3})", "ok"},
    {"button.addTargetWithActionForControlEvents()", "threw: wrong number of arguments: 0, was expecting 3"},
    {"button.addTargetWithActionForControlEvents(null, null, {})", "threw: Error processing control event"},
    {"button.addTargetWithActionForControlEvents(null, 5, Symbol())",
     "threw: can't convert symbol to number"},
    {"button.addTargetWithActionForControlEvents.call({}, null, null, 1)", "threw: Invalid Native Object"},
    {"button.addTargetWithActionForControlEvents(null, 5, 1)",
     "threw: Control.addTargetWithActionForControlEvents: argument 2 must be a function"},
    {"button.addTargetWithActionForControlEvents(function () {}, {}, 1)",
     "threw: Control.addTargetWithActionForControlEvents: argument 2 must be a function"},
    {"button.addTargetWithActionForControlEvents(5, function () {}, 1)",
     "threw: Control.addTargetWithActionForControlEvents: argument 1 must be an object or null"},
    {"button.addTargetWithActionForControlEvents(null, function () {}, 1); "
     "button.sendActionsForControlEvents(1)",
     "ok"},
    {"button.removeTargetWithActionForControlEvents(1, 2)",
     "threw: wrong number of arguments: 2, was expecting 3"},
    {"button.removeTargetWithActionForControlEvents(null, 5, NaN)", "threw: Error processing control event"},
    {"button.removeTargetWithActionForControlEvents(null, 5, 1)", "ok"},
    {"lk.EventListenerAssetsManager.create(null)",
     "threw: js_lark_extension_EventListenerAssetsManagerEx_create : wrong number of arguments"},
    {"lk.EventListenerAssetsManager.create(5, null)",
     "threw: js_lark_extension_EventListenerAssetsManagerEx_create : Error processing arguments"},
    {"lk.EventListenerAssetsManager.create({}, null)", "threw: Invalid Native Object"},
    {"lk.EventListenerAssetsManager.create(null, null)", "ok"},
    {"lk.EventListenerAssetsManager.create(null, 'onEvent')",
     "threw: EventListenerAssetsManager.create: argument 2 must be a function or null"},
    {"lk.EventListenerAssetsManager.create(null, null).init(null, {})",
     "threw: EventListenerAssetsManager.init: argument 2 must be a function or null"},
    {"lk.EventListenerAssetsManager.prototype.init.call({}, null, null)",
     "threw: js_lark_extension_EventListenerAssetsManagerEx_init : Invalid Native Object"},
    {"jsb.loadRemoteImg('x')", "threw: js_load_remote_image : wrong number of arguments"},
    {"jsb.loadRemoteImg({}, null)", "threw: js_load_remote_image : Error processing arguments"},
    {"jsb.loadRemoteImg('', 5)", "threw: jsb.loadRemoteImg: argument 2 must be a function or null"},
    {"jsb.loadRemoteImg('', null)", "ok"},
    {"performance.now(1, 2, 3)", "ok"},
};

TEST_F(ExtensionScriptDelegatesTest, EveryBindingWithWrongCountsAndTypesRaisesOrIsAccepted) {
    ASSERT_TRUE(eval(std::string(kScriptTable) +
                     "var table = lk.TableView.create(source, {width: 40, height: 61});"
                     "var view = lk.ScrollView.create(); var button = lk.ControlButton.create();"));
    for (const HostileCall& row : kHostileCalls) {
        SCOPED_TRACE(row.call);
        // The error is caught in script and turned into text, so one failing row does not stop the
        // others; an error that script could not catch would not give this text.
        const std::string got =
            evalToString(std::string("(function () { try { ") + row.call +
                         "; return 'ok'; } catch (e) { return 'threw: ' + e.message; } })()");
        EXPECT_EQ(got, row.outcome);
    }
    // Work that the accepted calls left for a later frame gets to run here, while the test can
    // still fail on it.
    frames(2);
}

}  // namespace
}  // namespace test
}  // namespace lark
