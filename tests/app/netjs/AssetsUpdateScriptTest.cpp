// Scripts drive jsb.AssetsUpdateMgr against the folder peer: create with
// three functions, download, unpack, every report on the main thread with
// the manager as first argument.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "lark/platform/FileUtils.h"
#include "tests/app/netjs/NetScriptFixture.h"
#include "tests/support/FolderPeer.h"
#include "tests/support/ZipPackages.h"

namespace lark {
namespace test {
namespace {

const char* const kUpdateScript = R"JS(
var U = { reports: [], wrongManager: 0 };
U.start = function (url, writable, unpackInto) {
    var mgr = jsb.AssetsUpdateMgr.create(
        function (m, code) { U.reports.push('e' + code); if (m !== mgr) U.wrongManager++; },
        function (m, percent) { U.percent = percent; if (m !== mgr) U.wrongManager++; },
        function (m, code) {
            U.reports.push('s' + code);
            if (m !== mgr) U.wrongManager++;
            if (code === 4) m.uncompress();
        });
    U.mgr = mgr;
    mgr.setWriteablePath(writable);
    mgr.setUncompressPath(unpackInto);
    mgr.setTempZipFilename('update.zip');
    mgr.download(url);
};
)JS";

class AssetsUpdateScriptTest : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        _savedWritable = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(_dir.path() + "/");
    }
    void TearDown() override {
        FileUtils::getInstance()->setWritablePath(_savedWritable);
        NetScriptTest::TearDown();
    }
    std::string _savedWritable;
};

TEST_F(AssetsUpdateScriptTest, ScriptDownloadsAndUnpacksAPackage) {
    FolderPeer peer;
    ASSERT_TRUE(peer.running());
    const std::string package = _dir.path() + "/made.zip";
    ASSERT_TRUE(writeZipWithPython(_dir, package,
                                   {{"script/app.js", "var updated = true;\n"}, {"res/a.bin", "abc"}}));
    peer.put("pkg.zip", readText(package));
    ASSERT_TRUE(eval(kUpdateScript));
    ASSERT_TRUE(eval("U.start('" + peer.base("whole") + "pkg.zip', '" + _dir.path() + "/dl', '" +
                     _dir.path() + "/game')"));
    EXPECT_TRUE(runFramesUntil("U.reports.indexOf('s6') >= 0 || U.reports.indexOf('e3') >= 0",
                               std::chrono::seconds(30)))
        << evalToString("U.reports.join(',')");
    EXPECT_EQ(evalToString("U.reports.join(',')"), "s3,s4,s5,s6");
    EXPECT_EQ(evalToString("U.percent + ' ' + U.wrongManager"), "100 0");
    EXPECT_EQ(readText(_dir.path() + "/game/script/app.js"), "var updated = true;\n");
    EXPECT_EQ(readText(_dir.path() + "/dl/update.zip"), readText(package));
    // create hands out one reference: the script gives it back, once the
    // unpack thread has given back its own (its last report reaches the
    // main thread after the success it posted before).
    EXPECT_TRUE(runFramesUntil("U.mgr.getReferenceCount() === 1", std::chrono::seconds(30)))
        << evalToString("U.mgr.getReferenceCount()");
    ASSERT_TRUE(eval("U.mgr.release();"));
    // Let go while script ran: it goes at the frame's end.
    drainPool();
    EXPECT_EQ(thrownBy("U.mgr.download('x')"),
              "js_lark_zarel_AssetsUpdateMgr_download : Invalid Native Object");
}

TEST_F(AssetsUpdateScriptTest, CreateTakesExactlyThreeFunctions) {
    EXPECT_EQ(thrownBy("jsb.AssetsUpdateMgr.create(function () {})"),
              "js_lark_zarel_AssetsUpdateMgr_create : wrong number of arguments: 1, was expecting 3");
    EXPECT_EQ(thrownBy("jsb.AssetsUpdateMgr.create(1, 2, 3)"),
              "js_lark_zarel_AssetsUpdateMgr_create : Error processing arguments");
    EXPECT_EQ(
        evalToString(
            "typeof jsb.AssetsUpdateMgr.setVersion + ' ' + typeof jsb.AssetsUpdateMgr.prototype.uncompress"),
        "function function");
}

TEST_F(AssetsUpdateScriptTest, ScriptsShareAndRemoveTheCallback) {
    // getCallback hands out the manager's callback; setCallback shares it
    // with another manager, or with null removes it.
    FolderPeer peer;
    ASSERT_TRUE(peer.running());
    ASSERT_TRUE(eval(R"JS(
        var reports = [];
        var first = jsb.AssetsUpdateMgr.create(function (m, code) { reports.push('e' + code); },
                                               function () {},
                                               function (m, code) { reports.push('s' + code); });
        var second = jsb.AssetsUpdateMgr.create(function () {}, function () {}, function () {});
        second.setCallback(first.getCallback());
        first.setCallback(null);
    )JS"));
    EXPECT_EQ(evalToString("String(first.getCallback()) + ' ' + (second.getCallback() !== null)"),
              "null true");
    ASSERT_TRUE(eval("second.setWriteablePath('" + _dir.path() +
                     "/dl'); second.setTempZipFilename('u.zip');"
                     "second.download('" +
                     peer.base("whole") + "missing.zip')"));
    // The first manager's functions hear the second's download fail.
    EXPECT_TRUE(runFramesUntil("reports.indexOf('e1') >= 0", std::chrono::seconds(30)))
        << evalToString("reports.join(',')");
    // The first manager, without a callback, downloads without reporting.
    ASSERT_TRUE(eval("reports = []; first.setWriteablePath('" + _dir.path() +
                     "/dl2');"
                     "first.setTempZipFilename('u.zip'); first.download('" +
                     peer.base("whole") + "missing.zip')"));
    EXPECT_FALSE(runFramesUntil("reports.length > 0", std::chrono::seconds(2)));
    ASSERT_TRUE(eval("first.release(); second.release();"));
}

}  // namespace
}  // namespace test
}  // namespace lark
