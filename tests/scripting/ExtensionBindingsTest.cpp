// The generated extension module: scripts make updaters (lk.AssetsManager)
// and read their manifests (lk.Manifest) and events
// (lk.EventAssetsManager); the updater's own steps stay native.
#include <gtest/gtest.h>

#include <string>

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/auto/jsb_lark_extension_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "tests/scripting/GeneratedModuleFixture.h"

namespace lark {
namespace test {
namespace {

// Starts one script host per test with the generated core, the hand-written core and the generated
// extension bindings, and puts a local manifest on disk for the updaters to load.
class ExtensionBindingsTest : public ScriptHostTest {
protected:
    // Both files are written before the host starts. A failed assertion here is fatal, so gtest
    // skips the test body and `_host` is not used half started.
    void SetUp() override {
        ScriptHostTest::SetUp();
        writeFile("script/jsb_prepare.js", kGeneratedModulePrepare);
        // The manifest names a package URL but no place to fetch a newer manifest or version from,
        // which is what lets the later check end without the network.
        writeFile("app/project.manifest",
                  R"({"version": "1.0.3", "packageUrl": "http://127.0.0.1:9/pkg",
                      "searchPaths": ["res"], "assets": {"a.png": {"md5": "1"}}})");
        _host = startInstalledHost({register_all_lark, register_lark_js_core, register_all_lark_extension});
        ASSERT_TRUE(_host->isLive());
    }

    ScriptingCore* _host = nullptr;
};

TEST_F(ExtensionBindingsTest, ScriptsMakeUpdatersAndReadTheirManifests) {
    const std::string storage = _dir.path() + "/storage";
    // The extra retain keeps the native updater alive across drainPool below; the release at the
    // end of the test balances it.
    ASSERT_TRUE(eval("var am = new lk.AssetsManager('" + _dir.path() + "/app/project.manifest', '" + storage +
                     "'); am.retain(); var local = am.getLocalManifest();"));
    // The package URL comes back with a slash added, the state is 0 before any check, and the
    // remote manifest can be asked for but is not loaded.
    EXPECT_EQ(evalToString("[local.isLoaded(), local.getVersion(), local.getPackageUrl(), am.getState(),"
                           " am.getRemoteManifest().isLoaded()].join(' ')"),
              "true 1.0.3 http://127.0.0.1:9/pkg/ 0 false");
    EXPECT_EQ(evalToString("am.getStoragePath()"), storage + "/");
    // The manifest's own folder comes first, then the listed path below it: "res" becomes app/res/
    // with a closing slash.
    EXPECT_EQ(evalToString("local.getSearchPaths().join(',')"),
              _dir.path() + "/app/," + _dir.path() + "/app/res/");
    EXPECT_EQ(evalToString("local.sameVersionAs(local) + ' ' + (local instanceof lk.Manifest)"), "true true");
    EXPECT_EQ(evalToString("am.getEventName().indexOf('__lk_assets_manager_')"), "0");
    EXPECT_EQ(
        evalToString("[lk.AssetsManager.prototype._className, lk.EventAssetsManager.prototype._className,"
                     " typeof lk.AssetsManagerEx].join(' ')"),
        "AssetsManager EventAssetsManager undefined");
    // The updater's own steps and the manifests' bookkeeping are not the
    // script's.
    EXPECT_EQ(
        evalToString("[typeof am.updateSucceed, typeof am.handleDownloadSuccess, typeof local.storeAsJson,"
                     " typeof local.markAssetState, typeof local.readManifestFile].join(' ')"),
        "undefined undefined undefined undefined undefined");
    // No server named: the check ends at once and the updater waits again.
    ASSERT_TRUE(eval("am.checkUpdate();"));
    EXPECT_EQ(evalToString("am.getState()"), "0");
    drainPool();
    EXPECT_EQ(evalToString("am.getLocalManifest().getVersion()"), "1.0.3");
    ASSERT_TRUE(eval("am.release();"));
}

TEST_F(ExtensionBindingsTest, EventsCarryTheirCodeAndUpdater) {
    // The event is built by script rather than by an updater, with the code 7 passed in; percent
    // and asset id are left out and read back as 0 and the empty text.
    ASSERT_TRUE(eval("var am = lk.AssetsManager.create('" + _dir.path() + "/app/project.manifest', '" +
                     _dir.path() +
                     "/s2');"
                     "var event = new lk.EventAssetsManager(am.getEventName(), am, 7);"));
    EXPECT_EQ(
        evalToString("[event.getEventCode(), event.getAssetsManagerEx() === am, event.getPercent(),"
                     " event.getAssetId() === '', event.getEventName() === am.getEventName()].join(' ')"),
        "7 true 0 true true");
    EXPECT_EQ(
        thrownBy("new lk.AssetsManager('x')"),
        "js_lark_extension_AssetsManagerEx_constructor : wrong number of arguments: 1, was expecting 2");
}

}  // namespace
}  // namespace test
}  // namespace lark
