// The skeleton nodes from script: sk.SkeletonAnimation made from the JSON
// file and from its binary twin plays the same tracks, fires its listeners
// in the animation state's order and draws the same pixels; records come
// back as snapshots; one TrackEntry object per live entry, forgotten with
// it; every function refuses wrong counts and types with a catchable error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/renderer/Renderer.h"
#include "lark/scripting/js-bindings/auto/jsb_skel_auto.hpp"
#include "lark/scripting/js-bindings/manual/NativeProxy.h"
#include "lark/scripting/js-bindings/manual/skeleton/JSBSkeleton.h"
#include "lark/skeleton/AnimationState.h"
#include "lark/skeleton/SkeletonAnimation.h"
#include "tests/scripting/GLGeneratedModuleFixture.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/support/TestRenderer.h"

namespace lark {
namespace test {
namespace {

// The fixture pairs script globals with native pointers to the same two nodes, so a test can step
// time in C++ with update() and look at the outcome from script, or the other way round.
class SkeletonBindingsTest : public GLGeneratedModuleTest {
protected:
    void SetUp() override {
        GLGeneratedModuleTest::SetUp();
        // A skip or fatal failure inside the base SetUp() only returns from that function, so it
        // has to be looked for here before the script host and the GL context are used.
        if (_context == nullptr || HasFatalFailure()) {
            return;
        }
        const std::string atlas = fixturePath("skeleton/drawing.atlas");
        // The nodes have no parent to hold them, so the script retains both and TearDown()
        // releases them. The listeners turn a notification into one line of text, such as
        // "complete 0 1" for track 0 and a count of 1, which lets whole sequences be compared as
        // strings.
        ASSERT_TRUE(
            eval("var fromJson = sk.SkeletonAnimation.createWithJsonFile('" +
                 fixturePath("skeleton/drawing.json") + "', '" + atlas +
                 "', 1);"
                 "var fromBinary = sk.SkeletonAnimation.createWithBinaryFile('" +
                 fixturePath("skeleton/drawing.skel") + "', '" + atlas +
                 "', 1);"
                 "fromJson.retain(); fromBinary.retain();"
                 "var heard = {json: [], binary: []};"
                 "function listenTo(node, out) {"
                 "  node.setStartListener(function (t) { out.push('start ' + t); });"
                 "  node.setEndListener(function (t) { out.push('end ' + t); });"
                 "  node.setCompleteListener(function (t, n) { out.push('complete ' + t + ' ' + n); });"
                 "  node.setEventListener(function (t, e) {"
                 "    out.push('event ' + t + ' ' + e.data.name + ' ' + e.intValue + ' ' + e.stringValue);"
                 "  });"
                 "}"
                 "listenTo(fromJson, heard.json); listenTo(fromBinary, heard.binary);"));
        json = nativeOf<skel::SkeletonAnimation>("fromJson");
        binary = nativeOf<skel::SkeletonAnimation>("fromBinary");
        ASSERT_NE(json, nullptr);
        ASSERT_NE(binary, nullptr);
    }

    void TearDown() override {
        // Without a context SetUp() stopped before making the nodes. Reading this.fromJson as a
        // property of the global gives undefined, not a ReferenceError, when the set-up script
        // never ran. The releases come before the base tear-down because they still need a working
        // script host.
        if (_context != nullptr) {
            eval("if (this.fromJson) { fromJson.release(); fromBinary.release(); }");
        }
        GLGeneratedModuleTest::TearDown();
    }

    std::vector<JSRegistrationFunction> moreRegistrations() override {
        return {register_all_skel, register_lark_js_skeleton};
    }

    // The result of statements ending in `return`.
    std::string evalBody(const std::string& body) { return evalToString("(function () { " + body + " })()"); }

    // "ok" when the call returns, else what it threw; "<uncatchable>" for a
    // failure without an error.
    std::string outcome(const std::string& call) {
        // The try block turns a script error into text. A failure that carries no error passes the
        // catch block by, the function returns nothing, and evalToString() answers "<failed>".
        // Since the call is pasted in as statements, it may hold several, separated by semicolons.
        const std::string got =
            evalToString("(function () { try { " + call +
                         "; return 'ok'; } catch (e) { return 'threw: ' + e.message; } })()");
        return got == "<failed>" ? "<uncatchable>" : got;
    }

    // Draws one node alone on a black surface and reads the whole surface back. The node keeps the
    // position and scale set here, so two nodes are only comparable when both go through this
    // method.
    std::vector<uint8_t> drawnPixels(skel::SkeletonAnimation* node) {
        std::unique_ptr<Renderer> renderer = makeTestRenderer(surfaceProjection());
        renderer->setClearColor(Color4F(0, 0, 0, 1));
        // Clearing first removes what an earlier call drew; otherwise the second node of a
        // comparison would be painted over the first and leftovers could hide a difference.
        renderer->clear();
        node->setPosition(32, 20);
        node->setScale(0.5f);
        node->visit(renderer.get(), Mat4::IDENTITY, 0);
        renderer->render();
        return PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize).bytes();
    }

    // Borrowed pointers: the retain() calls in the set-up script keep the nodes alive, and
    // TearDown() gives those references back.
    skel::SkeletonAnimation* json = nullptr;
    skel::SkeletonAnimation* binary = nullptr;
};

TEST_F(SkeletonBindingsTest, BothFilesPlayTheSameTracksInTheStatesOrderAndDrawTheSame) {
    ASSERT_TRUE(
        eval("[fromJson, fromBinary].forEach(function (node) {"
             "  node.setAnimation(0, 'walk', false); node.addAnimation(0, 'jump', false);"
             "});"));
    // Ten steps of 0.25 make 2.5 seconds: one for "walk", whose duration is 1, and the remaining
    // 1.5 for "jump" to start, complete and end.
    for (int i = 0; i < 10; ++i) {
        json->update(0.25f);
        binary->update(0.25f);
        // After the third step both nodes stand at 0.75 of the one-second walk, so the pictures
        // compare a pose in the middle of a track and not the set-up pose.
        if (i == 2) {
            EXPECT_EQ(drawnPixels(json), drawnPixels(binary));
        }
    }
    // The walk's events come before its completion, and its end comes before the start of the
    // queued jump. The last event carries no string, which the listener's concatenation shows as
    // "null".
    EXPECT_EQ(
        evalToString("heard.json.join()"),
        "start 0,event 0 step 1 left,event 0 step 2 right,complete 0 1,end 0,start 0,event 0 land 0 null,"
        "complete 0 1,end 0");
    EXPECT_EQ(evalToString("heard.json.join()"), evalToString("heard.binary.join()"));
}

// The skeleton nodes' life-cycle bindings are the engine's own steps: a
// node without a script override enters, exits and cleans up natively and
// reports nothing.
TEST_F(SkeletonBindingsTest, LifeCycleStepsAreNotTakenForScriptOverrides) {
    // The count is compared with its value before the steps, so errors logged during set-up do not
    // matter.
    const size_t errorsBefore = _host->errorLog().errorCount();
    json->onEnter();
    EXPECT_TRUE(json->isRunning());
    json->onExit();
    json->cleanup();
    EXPECT_FALSE(json->isRunning());
    EXPECT_EQ(_host->errorLog().errorCount(), errorsBefore);
}

TEST_F(SkeletonBindingsTest, GetCurrentGivesTheSameTrackEntryWithARefreshedTime) {
    // The script variable keeps the object reachable through the collection below, so the identity
    // check tests the native-to-object map and not a newly made wrapper.
    ASSERT_TRUE(eval("var entry = fromJson.setAnimation(0, 'walk', true);"));
    EXPECT_EQ(evalToString("entry instanceof TrackEntry && entry.animation.name"), "walk");
    json->update(0.25f);
    // The map follows objects the collector moves.
    compactingGC();
    // Leaving out the track number means track 0, so both forms have to give the very same object.
    EXPECT_EQ(evalToString("fromJson.getCurrent() === entry && fromJson.getCurrent(0) === entry"), "true");
    // Read after getCurrent() has handed the entry out again. The value is the single update step,
    // and 0.25 is exact in binary, so its text is exact too.
    EXPECT_EQ(evalToString("entry.time"), "0.25");
    EXPECT_EQ(evalToString("fromJson.getCurrent(3)"), "null");
    // The queue through "next", the fade through "previous".
    ASSERT_TRUE(eval("var queued = fromJson.addAnimation(0, 'jump', false, 0.5);"));
    // The optional fourth argument is the delay of the queued entry. "previous" is null because
    // the walk began on an empty track and has nothing to fade from.
    EXPECT_EQ(evalToString("entry.next === queued && queued.delay === 0.5 && entry.previous === null"),
              "true");
    EXPECT_EQ(evalToString("fromJson.addAnimation(0, 'jump', true) !== null"), "true");

    // Cleared: the objects stay, bound to nothing, and their records go.
    skel::skTrackEntry* native = json->getCurrent(0);
    // The native address is taken while the entry is alive. After clearTracks() it serves only as
    // a lookup key and must not be dereferenced.
    EXPECT_NE(jsb_find_proxy_by_native(native), nullptr);
    ASSERT_TRUE(eval("fromJson.clearTracks();"));
    // If the record outlived its entry, a later entry allocated at the same address would be given
    // the old script object.
    EXPECT_EQ(jsb_find_proxy_by_native(native), nullptr);
    // Before the clear this getter returned the queued jump; an object bound to nothing answers
    // null instead of following a dead pointer.
    EXPECT_EQ(evalToString("entry.next"), "null");
    // A new entry, wherever it lies, gets a new object.
    EXPECT_EQ(evalToString("fromJson.setAnimation(0, 'walk', true) !== entry"), "true");
    // The getter is taken off the prototype and run on a plain object, so the receiver has no
    // native behind it and has to be refused.
    EXPECT_EQ(outcome("Object.getOwnPropertyDescriptor(TrackEntry.prototype, 'next').get.call({})"),
              "threw: Invalid Native Object");
}

TEST_F(SkeletonBindingsTest, RecordsComeBackAsSnapshots) {
    EXPECT_EQ(evalToString("fromJson.findBone('root').parent === undefined"), "true");
    // Together with the line above, this tells a "parent" property that holds undefined from one
    // that is absent: the root's record has the key, without a value.
    EXPECT_EQ(evalToString("'parent' in fromJson.findBone('root')"), "true");
    // Nested records are followed through "parent": "mover" has length 10 and y -30 and hangs on
    // "root", where the chain stops with undefined.
    EXPECT_EQ(
        evalBody(
            "var b = fromJson.findBone('mover'); return b.parent.data.name + ' ' + b.data.length + ' ' + "
            "b.y + ' ' + (b.parent.parent === undefined)"),
        "root 10 -30 true");
    EXPECT_EQ(evalToString("fromJson.findBone('nobody')"), "null");
    // A slot with nothing attached still gives a record, with null as its attachment; only an
    // unknown name gives null for the whole result.
    EXPECT_EQ(evalBody("var s = fromJson.findSlot('empty'); return s.attachment + ' ' + s.data.name + ' ' + "
                       "s.bone.data.name"),
              "null empty mover");
    EXPECT_EQ(evalBody("var a = fromJson.getAttachment('left', 'red'); return a.name + ' ' + a.type"),
              "red 0");
    EXPECT_EQ(evalToString("fromJson.getAttachment('left', 'blue')"), "null");
    // The two bones are "root" and "mover". flipX arrives as the number 0, since a boolean would
    // print as "false".
    EXPECT_EQ(
        evalBody("var k = fromJson.getSkeleton(); return k.boneCount + ' ' + k.slotCount + ' ' + k.flipX"),
        "2 5 0");
    // "timelines" is one record although the count is 2: its "type" can be read directly, whereas
    // on an array it would be undefined.
    EXPECT_EQ(evalBody("var w = fromJson.findAnimation('walk'); return w.name + ' ' + w.duration + ' ' + "
                       "w.timelineCount + ' ' + typeof w.timelines.type"),
              "walk 1 2 number");
    // No test step has played anything yet, so the state reports no tracks.
    EXPECT_EQ(evalBody("var st = fromJson.getState(); return st.timeScale + ' ' + st.trackCount"), "1 0");
    // Snapshots: changing one changes nothing.
    ASSERT_TRUE(eval("fromJson.findSlot('left').r = 0;"));
    // findSlot() builds a new record from the native slot, so the 0 written into the earlier
    // record is not seen and the colour component is still 1.
    EXPECT_EQ(evalToString("fromJson.findSlot('left').r"), "1");
    // Debug flags by the script's truth.
    ASSERT_TRUE(eval("fromJson.setDebugBones(true); fromJson.setDebugSolots(1);"));
    EXPECT_TRUE(json->getDebugBonesEnabled());
    // Scripts reach the slots flag under the name setDebugSolots, so the native getter is read to
    // show which flag moved.
    EXPECT_TRUE(json->getDebugSlotsEnabled());
    ASSERT_TRUE(eval("fromJson.setDebugBones(0); fromJson.setDebugSolots(null);"));
    EXPECT_FALSE(json->getDebugBonesEnabled());
    EXPECT_FALSE(json->getDebugSlotsEnabled());
}

TEST_F(SkeletonBindingsTest, AnAnimationWithoutTimelinesHasNullTimelines) {
    // "still" is declared with an empty body, which gives an animation that exists but has a
    // timeline count of 0; "timelines" must then be null, not a record read from an empty list.
    writeFile("empty.json", R"({"bones": [{"name": "root"}], "animations": {"still": {}}})");
    ASSERT_TRUE(eval("var still = sk.SkeletonAnimation.createWithJsonFile('empty.json', '" +
                     fixturePath("skeleton/drawing.atlas") + "', 1);"));
    EXPECT_EQ(evalBody("var s = still.findAnimation('still'); return s.timelineCount + ' ' + s.timelines"),
              "0 null");
    // Files that cannot be loaded give null, not an exception, so scripts have to test the result.
    EXPECT_EQ(evalToString("sk.SkeletonAnimation.createWithJsonFile('missing.json', 'missing.atlas', 1)"),
              "null");
}

// A skeleton file may chain as many bones as it likes: the record of the
// last bone nests every ancestor under "parent" without the conversion
// recursing once per bone, and the data records chain alongside.
TEST_F(SkeletonBindingsTest, ALongChainOfBonesComesBackWhole) {
    constexpr int kBones = 100000;
    std::string bones = R"({"name": "root"})";
    // Bone i is named "b" plus i, hangs on the bone before it and has length i. For i = 1 the
    // parent is "root", for i = 2 it is "b1". Parents are written before their children.
    for (int i = 1; i < kBones; ++i) {
        bones += ",{\"name\": \"b" + std::to_string(i) + "\", \"parent\": \"" +
                 (i == 1 ? std::string("root") : "b" + std::to_string(i - 1)) +
                 "\", \"length\": " + std::to_string(i) + "}";
    }
    writeFile("chain.json", "{\"bones\": [" + bones + "]}");
    ASSERT_TRUE(eval("var chain = sk.SkeletonAnimation.createWithJsonFile('chain.json', '" +
                     fixturePath("skeleton/drawing.atlas") + "', 1); chain.retain();"));
    // The walk starts at b99999 and stops at the root, whose parent is undefined, after 100000
    // records. On the way it checks that the bone chain and the data chain name the same parent.
    // The lengths 99999 and 99998 show that the last two records hold their own data.
    EXPECT_EQ(
        evalBody("var b = chain.findBone('b" + std::to_string(kBones - 1) +
                 "'), n = 0, same = true;"
                 "for (var p = b; p !== undefined; p = p.parent) {"
                 "  n++;"
                 "  if (p.parent !== undefined && p.parent.data.name !== p.data.parent.name) same = false;"
                 "}"
                 "return n + ' ' + same + ' ' + b.data.length + ' ' + b.parent.data.length"),
        std::to_string(kBones) + " true " + std::to_string(kBones - 1) + " " + std::to_string(kBones - 2));
    EXPECT_EQ(evalBody("var d = chain.findSlot('none'); return String(d)"), "null");
    // Balances the retain() made when the chain was created.
    ASSERT_TRUE(eval("chain.release();"));
}

TEST_F(SkeletonBindingsTest, EveryFunctionRefusesWrongCountsAndTypesCatchably) {
    struct HostileCall {
        const char* call;
        const char* expected;
    };
    // The rows run in order on one node, so tracks set by an earlier row are still there for later
    // ones. A wrong count names the nearest accepted number: addAnimation takes three or four
    // arguments, so two report 3 and five report 4. "ok" means only that nothing was thrown, as
    // for the track numbers -2, 65536 and 2147483647.
    const HostileCall calls[] = {
        {"fromJson.findBone()", "threw: wrong number of arguments: 0, was expecting 1"},
        {"fromJson.findBone('a', 'b')", "threw: wrong number of arguments: 2, was expecting 1"},
        {"fromJson.findBone({})", "threw: Error processing arguments"},
        {"fromJson.findBone.call({}, 'root')", "threw: Invalid Native Object"},
        {"fromJson.findSlot()", "threw: wrong number of arguments: 0, was expecting 1"},
        {"fromJson.findSlot(Symbol('s'))", "threw: Error processing arguments"},
        {"fromJson.setDebugBones()", "threw: wrong number of arguments: 0, was expecting 1"},
        {"fromJson.setDebugSolots(1, 2)", "threw: wrong number of arguments: 2, was expecting 1"},
        {"fromJson.setDebugSolots.call(5, true)", "threw: Invalid Native Object"},
        {"fromJson.getAttachment('left')", "threw: wrong number of arguments: 1, was expecting 2"},
        {"fromJson.getAttachment('left', [])", "threw: Error processing arguments"},
        {"fromJson.getCurrent(0, 1)", "threw: wrong number of arguments: 2, was expecting 1"},
        {"fromJson.getCurrent('x')", "threw: Error processing arguments"},
        {"fromJson.getCurrent(-1)", "ok"},
        {"fromJson.setAnimation(0, 'walk')", "threw: wrong number of arguments: 2, was expecting 3"},
        {"fromJson.setAnimation({}, 'walk', true)", "threw: Error processing arguments"},
        {"fromJson.setAnimation(-2, 'walk', true)", "ok"},
        {"fromJson.setAnimation(0, 'fly', true)", "ok"},
        {"fromJson.setAnimation.call(fromJson.getSkeleton(), 0, 'walk', true)",
         "threw: Invalid Native Object"},
        {"fromJson.addAnimation(0, 'walk')", "threw: wrong number of arguments: 2, was expecting 3"},
        {"fromJson.addAnimation(0, 'walk', true, 1, 2)",
         "threw: wrong number of arguments: 5, was expecting 4"},
        // The conversion's own error stands.
        {"fromJson.addAnimation(0, 'walk', true, Symbol('d'))", "threw: can't convert symbol to number"},
        {"fromJson.addAnimation(2147483647, 'walk', true)", "ok"},
        {"fromJson.setAnimation(65536, 'walk', true)", "ok"},
        {"fromJson.setAnimation(0, 'walk', true, 1)", "threw: wrong number of arguments: 4, was expecting 3"},
    };
    for (const HostileCall& c : calls) {
        EXPECT_EQ(outcome(c.call), c.expected) << c.call;
    }
    // An unknown animation name is not a script error: the call returns null and the reason goes
    // to the log.
    EXPECT_EQ(evalToString("fromJson.setAnimation(0, 'fly', true)"), "null");
    EXPECT_TRUE(_log.contains("Skeleton: Animation not found: fly"));
}

TEST_F(SkeletonBindingsTest, ListenersMayChangeTheirOwnTrackFromEveryNotification) {
    // A change made in a listener can notify again, so the budget bounds the nesting. It drops
    // before it is used: the first notification sees 39 and clears the track, the second 38 and
    // queues a jump, the third 37 and sets "walk"; at 34 the set animation is "jump". The event
    // listener also asks for the current entry, which may just have been cleared.
    ASSERT_TRUE(
        eval("var budget = 40;"
             "function meddle(node, t) {"
             "  if (budget-- <= 0) return;"
             "  switch (budget % 3) {"
             "    case 0: node.clearTrack(t); break;"
             "    case 1: node.setAnimation(t, budget % 2 ? 'walk' : 'jump', false); break;"
             "    default: node.addAnimation(t, 'jump', false, 0); break;"
             "  }"
             "}"
             "fromJson.setStartListener(function (t) { meddle(fromJson, t); });"
             "fromJson.setEndListener(function (t) { meddle(fromJson, t); });"
             "fromJson.setCompleteListener(function (t) { meddle(fromJson, t); });"
             "fromJson.setEventListener(function (t) { meddle(fromJson, t); fromJson.getCurrent(t); });"
             "fromJson.setAnimation(0, 'walk', false); fromJson.addAnimation(0, 'jump', false);"));
    // Forty steps of 0.1 are 4 seconds, time for the animations queued by the listeners to play
    // and notify in their turn.
    for (int i = 0; i < 40; ++i) {
        json->update(0.1f);
    }
    // The state must still be usable after all the changes, for clearing as well as for a lookup
    // on the emptied track.
    EXPECT_EQ(outcome("fromJson.clearTracks(); fromJson.getCurrent(0)"), "ok");
}

}  // namespace
}  // namespace test
}  // namespace lark
