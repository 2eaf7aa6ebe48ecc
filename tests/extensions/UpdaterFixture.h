// What the updater tests share: manifests written as JSON by the test, the
// folder peer serving the server's side, a listener recording every event
// of one updater, and main-thread frames until a condition holds.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/EventAssetsManagerEx.h"
#include "lark/extensions/EventListenerAssetsManagerEx.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/network/DownloadPeer.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/FolderPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;

// One entry of a manifest's "assets" object. The md5 is written as given and never computed from
// the served bytes, so a short marker such as "1" works as well as a real digest.
struct AssetSpec {
    AssetSpec(std::string key, std::string md5, std::string path = "", bool compressed = false)
        : key(std::move(key)), md5(std::move(md5)), path(std::move(path)), compressed(compressed) {}
    std::string key;
    std::string md5;
    std::string path;  // "" leaves the key as path
    bool compressed;
};

// The source for manifestJson(). An empty URL means its key is left out of the JSON altogether,
// not written as an empty string.
struct ManifestSpec {
    ManifestSpec(std::string version, std::vector<AssetSpec> assets = {}, std::string packageUrl = "",
                 std::string manifestUrl = "", std::string versionUrl = "")
        : version(std::move(version)),
          assets(std::move(assets)),
          packageUrl(std::move(packageUrl)),
          manifestUrl(std::move(manifestUrl)),
          versionUrl(std::move(versionUrl)) {}
    std::string version;
    std::vector<AssetSpec> assets;
    std::string packageUrl;
    std::string manifestUrl;
    std::string versionUrl;
    // Not a constructor argument: a test that needs search paths fills them in after building the
    // spec.
    std::vector<std::string> searchPaths;
};

// Makes a JSON string by putting a backslash before quotes and backslashes: a"b becomes "a\"b".
// Other characters pass unchanged, so the text must hold no control characters such as line
// breaks.
inline std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// Builds the text piece by piece in a fixed key order. "assets" and "searchPaths" are written even
// when empty: a spec with only version 1.0.0 gives {"version": "1.0.0", "assets": {},
// "searchPaths": []}.
inline std::string manifestJson(const ManifestSpec& spec) {
    std::string json = "{\"version\": " + quoted(spec.version);
    if (!spec.packageUrl.empty()) json += ", \"packageUrl\": " + quoted(spec.packageUrl);
    if (!spec.manifestUrl.empty()) json += ", \"remoteManifestUrl\": " + quoted(spec.manifestUrl);
    if (!spec.versionUrl.empty()) json += ", \"remoteVersionUrl\": " + quoted(spec.versionUrl);
    json += ", \"assets\": {";
    for (size_t i = 0; i < spec.assets.size(); ++i) {
        const AssetSpec& asset = spec.assets[i];
        // The comma goes before each entry except the first, so none trails. Keys aren't checked
        // for duplicates; a repeated key is written twice.
        json += (i ? ", " : "") + quoted(asset.key) + ": {\"md5\": " + quoted(asset.md5);
        if (!asset.path.empty()) json += ", \"path\": " + quoted(asset.path);
        if (asset.compressed) json += ", \"compressed\": true";
        json += "}";
    }
    json += "}, \"searchPaths\": [";
    for (size_t i = 0; i < spec.searchPaths.size(); ++i)
        json += (i ? ", " : "") + quoted(spec.searchPaths[i]);
    return json + "]}";
}

// One event as a listener saw it.
struct SeenEvent {
    int code;
    // Strings are stored as copies, so a record stays readable after the callback has returned.
    std::string assetId;
    std::string message;
    float percent;
    float percentByFile;
    // A plain pointer that keeps nothing alive; once the updater is released it is fit for nothing
    // but the record it sits in.
    AssetsManagerEx* manager;
};

// Listens to one updater for as long as it lives.
class EventRecorder {
public:
    explicit EventRecorder(AssetsManagerEx* manager) {
        // The callback captures this recorder's address, so the recorder must stay where it is and
        // must remove the listener before it dies. That is why copying is deleted and the
        // destructor unregisters.
        _listener =
            extension::EventListenerAssetsManagerEx::create(manager, [this](EventAssetsManagerEx* event) {
                events.push_back({event->getEventCode(), event->getAssetId(), event->getMessage(),
                                  event->getPercent(), event->getPercentByFile(),
                                  event->getAssetsManagerEx()});
            });
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(_listener, 1);
    }
    ~EventRecorder() { Director::getInstance()->getEventDispatcher()->removeEventListener(_listener); }
    EventRecorder(const EventRecorder&) = delete;
    EventRecorder& operator=(const EventRecorder&) = delete;

    std::vector<int> codes() const {
        std::vector<int> out;
        for (const SeenEvent& event : events) out.push_back(event.code);
        return out;
    }
    // The codes without progress.
    std::vector<int> steps() const {
        std::vector<int> out;
        for (const SeenEvent& event : events) {
            if (event.code != EventAssetsManagerEx::PROGRESS) out.push_back(event.code);
        }
        return out;
    }
    size_t count(int code) const {
        return static_cast<size_t>(std::count_if(
            events.begin(), events.end(), [code](const SeenEvent& event) { return event.code == code; }));
    }
    bool has(int code) const { return count(code) > 0; }
    // Sorted because downloads may finish in any order, which lets tests compare against a fixed
    // list. Duplicates are kept, so an asset reported twice shows up twice.
    std::vector<std::string> assetsWith(int code) const {
        std::vector<std::string> out;
        for (const SeenEvent& event : events) {
            if (event.code == code) out.push_back(event.assetId);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The message of the progress event that starts the asset downloads.
    std::string startMessage() const {
        // Progress events without text are skipped; the first one with a message wins, and ""
        // means none has arrived.
        for (const SeenEvent& event : events) {
            if (event.code == EventAssetsManagerEx::PROGRESS && !event.message.empty()) return event.message;
        }
        return "";
    }
    // Returns a pointer into the events vector, or null when the code was not seen. A further
    // event may reallocate the vector, so don't keep the pointer across frames.
    const SeenEvent* first(int code) const {
        for (const SeenEvent& event : events) {
            if (event.code == code) return &event;
        }
        return nullptr;
    }

    // In order of arrival, progress included; the query methods above all read from here.
    std::vector<SeenEvent> events;

private:
    extension::EventListenerAssetsManagerEx* _listener;
};

// Gives each test its own temporary folder and its own folder on the peer, and puts the shared
// FileUtils settings back afterwards. A usual test calls ship() for the local manifest,
// serveVersion() and serve() for the remote side, then starts an updater and waits with
// waitForEnd().
class UpdaterTest : public FolderPeerTest {
protected:
    void SetUp() override {
        FolderPeerTest::SetUp();
        // A director without a view dispatches nothing until enabled.
        Director::getInstance()->getEventDispatcher()->setEnabled(true);
        files = FileUtils::getInstance();
        // Both settings belong to the process-wide FileUtils, so they are saved before being
        // replaced; TearDown() would otherwise have nothing to restore for the next test.
        savedWritable = files->getWritablePath();
        savedSearchPaths = files->getSearchPaths();
        files->setWritablePath(dir / "w/");
        storage = dir / "storage/";
        shipped = dir / "app/project.manifest";
        // Each test serves its own folder of the peer.
        server = "t" + std::to_string(++testNumber) + "/";
    }
    void TearDown() override {
        // Main-thread work left over from the test gets a few frames while the test's own paths
        // are still set; restoring first would let it run against the saved ones.
        runFramesFor(0.05);
        files->setWritablePath(savedWritable);
        files->setSearchPaths(savedSearchPaths);
    }

    // The peer's URL of a file of this test.
    std::string url(const std::string& relative, const std::string& mode = "whole") const {
        return peer->base(mode) + server + relative;
    }
    void serve(const std::string& relative, const std::string& bytes) const {
        peer->put(server + relative, bytes);
    }
    // The request paths of this test's files, in order, without the mode.
    std::vector<std::string> requested() const {
        std::vector<std::string> out;
        for (const std::string& path : peer->requests()) {
            // Matching the slash on both sides keeps "t1/" from being found inside a folder such
            // as "part1/". With server "t3/", the path "/whole/t3/assets/a" matches at 6, and the
            // cut at 6 + 1 + 3 = 10 leaves "assets/a". Requests of other tests don't match and are
            // dropped.
            const size_t at = path.find("/" + server);
            if (at != std::string::npos) out.push_back(path.substr(at + 1 + server.size()));
        }
        return out;
    }
    // Counts exact matches, so a file fetched twice gives 2 and one never asked for gives 0.
    size_t requestsFor(const std::string& relative) const {
        const auto all = requested();
        return static_cast<size_t>(std::count(all.begin(), all.end(), relative));
    }

    // A server offering a new version: its version file and manifest.
    void serveVersion(const ManifestSpec& remote) const {
        // The version file has the same format as the manifest but an empty asset list and no
        // version URL, so the assets are learned only from project.manifest.
        serve("version.manifest", manifestJson({remote.version, {}, remote.packageUrl, remote.manifestUrl}));
        serve("project.manifest", manifestJson(remote));
    }
    // The package URL ends in a slash and points at this test's "assets/" folder, so the bytes for
    // asset "here" are served as "assets/here".
    ManifestSpec remoteSpec(const std::string& version, const std::vector<AssetSpec>& assets) const {
        return {version, assets, url("assets/"), url("project.manifest"), url("version.manifest")};
    }
    // Writes the manifest that comes with the app. Its URLs name the same files serveVersion()
    // puts on the peer, so the updater finds the new version there. Without a serveVersion() call
    // nothing is served under those names.
    void ship(const std::string& version, const std::vector<AssetSpec>& assets) const {
        writeFile(shipped, manifestJson({version, assets, url("assets/"), url("project.manifest"),
                                         url("version.manifest")}));
    }

    // False means the time ran out. A code recorded earlier satisfies it at once, so it can't be
    // used to wait for a second occurrence.
    bool waitFor(const EventRecorder& recorder, int code, double seconds = 30) {
        return runFramesUntil([&] { return recorder.has(code); }, seconds);
    }
    // Waits for any code that ends an update run. ASSET_FAILED is not among them, because other
    // assets may still be loading. Nor are LOCAL_MANIFEST_MISSING and NOTHING_TO_UPDATE: a test
    // expecting one of those should use waitFor(), or this runs until the timeout.
    bool waitForEnd(const EventRecorder& recorder, double seconds = 30) {
        return runFramesUntil(
            [&] {
                return recorder.has(EventAssetsManagerEx::UPDATE_COMPLETE) ||
                       recorder.has(EventAssetsManagerEx::UPDATE_INCOMPLETE) ||
                       recorder.has(EventAssetsManagerEx::DECOMPRESS_FAILED) ||
                       recorder.has(EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED) ||
                       recorder.has(EventAssetsManagerEx::MANIFEST_PARSE_FAILED);
            },
            seconds);
    }

    // Counts up across all tests of the process and is never reset, so no two tests share a peer
    // folder; the first gets "t1/".
    static int testNumber;
    TempDir dir{"updater"};
    FileUtils* files = nullptr;
    std::string savedWritable;
    std::vector<std::string> savedSearchPaths;
    std::string storage;
    std::string shipped;
    std::string server;
};

// Inline because several test files may include this header: they then share one counter instead
// of each defining its own, which would break linking.
inline int UpdaterTest::testNumber = 0;

// Releases the updater (after its listeners) at the end of a scope.
struct UpdaterHolder {
    // Takes over the reference that new created, without retaining again. Declare the holder
    // before any EventRecorder on the same updater, so that the recorder is destroyed first.
    explicit UpdaterHolder(AssetsManagerEx* made) : manager(made) {}
    ~UpdaterHolder() {
        if (manager != nullptr) manager->release();
    }
    // A copy would release the same reference a second time.
    UpdaterHolder(const UpdaterHolder&) = delete;
    UpdaterHolder& operator=(const UpdaterHolder&) = delete;
    AssetsManagerEx* operator->() const { return manager; }
    AssetsManagerEx* get() const { return manager; }
    AssetsManagerEx* manager;
};

}  // namespace test
}  // namespace lark
