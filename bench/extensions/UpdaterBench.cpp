// The manifest-driven updater against the downloader alone, from the same
// HTTP peer (tests/network/peers/folder_peer.py) in one run: 500 assets of
// 4 KiB, each with its MD5 sum. The updater fetches the version file and
// the manifest, then every asset, checks each sum and installs the new
// manifest; the downloader alone runs 500 file tasks of the same files.
// Rounds alternate which goes first, each into fresh folders; the medians
// and their ratio are printed.
//
//   lark_updater_bench [rounds]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/extensions/AssetChecksum.h"
#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/EventListenerAssetsManagerEx.h"
#include "lark/network/Downloader.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "tests/network/NetworkPeerDir.h"
#include "tests/support/PeerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using lark::extension::AssetsManagerEx;
using lark::extension::EventAssetsManagerEx;

// Times a full manifest update against bare file downloads of the same assets from a local HTTP
// peer. main starts the peer, writes random assets and the manifests that describe them, then
// alternates runUpdater and runDownloader, each into its own folder. Both runs drive the
// director's scheduler through runUntil and return seconds, or -1 when the run fails or times out.
// One failed run ends the program, so the medians cover completed rounds only.
constexpr int kAssets = 500;
constexpr size_t kAssetBytes = 4096;

void writeText(const std::string& path, const std::string& text) {
    std::error_code ignored;
    fs::create_directories(fs::path(path).parent_path(), ignored);
    // The temporary stream is closed at the end of this statement, so the contents can be read
    // back or served straight after.
    std::ofstream(path, std::ios::binary) << text;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Needs at least one value; for an even count it takes the upper of the two middle ones, such
    // as index 3 of 6.
    return values[values.size() / 2];
}

// Main-thread frames, back to back, until the condition holds (or a minute
// passes).
bool runUntil(const std::function<bool()>& done) {
    lark::Scheduler* scheduler = lark::Director::getInstance()->getScheduler();
    const auto end = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        // The condition is tested before the clock, so work that finishes in the last update still
        // counts as done.
        if (Clock::now() > end) return false;
        // A fixed step is passed whatever the real time between passes, and the loop yields
        // instead of sleeping so that frame pacing does not add to the measured time.
        scheduler->update(1.0f / 60);
        std::this_thread::yield();
    }
    return true;
}

double runUpdater(const std::string& shipped, const std::string& storage) {
    auto* updater = new AssetsManagerEx(shipped, storage);
    // Negative means that no final event has arrived; the wait below ends once a code of zero or
    // more is stored.
    int ended = -1;
    auto* listener =
        lark::extension::EventListenerAssetsManagerEx::create(updater, [&](EventAssetsManagerEx* event) {
            const int code = event->getEventCode();
            // Only these outcomes end the wait; other events, such as progress, are ignored.
            if (code == EventAssetsManagerEx::UPDATE_COMPLETE ||
                code == EventAssetsManagerEx::UPDATE_INCOMPLETE ||
                code == EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED ||
                code == EventAssetsManagerEx::DECOMPRESS_FAILED) {
                ended = code;
            }
        });
    lark::EventDispatcher* dispatcher = lark::Director::getInstance()->getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(listener, 1);
    const auto start = Clock::now();
    updater->update();
    const bool finished = runUntil([&] { return ended >= 0; });
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    // The callback writes to locals of this function through references, so the listener has to go
    // before they do, on a timeout as well.
    dispatcher->removeEventListener(listener);
    updater->release();
    // Ending is not enough: an incomplete update or a failed manifest download also ends the wait
    // but returns -1.
    return finished && ended == EventAssetsManagerEx::UPDATE_COMPLETE ? took : -1;
}

double runDownloader(const std::string& base, const std::string& folder) {
    lark::network::Downloader downloader;
    int done = 0;
    int failed = 0;
    // The callbacks count into locals, and both outcomes are counted so that a failed task cannot
    // keep the wait going until the timeout.
    downloader.onFileTaskDone = [&](const lark::network::DownloadTask&) { ++done; };
    downloader.onError = [&](const lark::network::DownloadTask&, int, int, const std::string&) { ++failed; };
    // The downloader makes no folders; the updater does, within its time.
    std::error_code ignored;
    // Plain concatenation here and below relies on folder ending in a slash.
    fs::create_directories(folder + "assets", ignored);
    // The clock starts before the tasks are created, so queueing all of them is part of the
    // measured time.
    const auto start = Clock::now();
    for (int i = 0; i < kAssets; ++i) {
        const std::string name = "assets/a" + std::to_string(i);
        downloader.createDownloadFileTask(base + name, folder + name, name);
    }
    const bool finished = runUntil([&] { return done + failed == kAssets; });
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    return finished && failed == 0 ? took : -1;
}

}  // namespace

int main(int argc, char** argv) {
    // An argument that is not a number reads as 0 and is raised to one round, which keeps both
    // medians non-empty.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    std::string work = (fs::temp_directory_path() / "lark-updater-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so from here on work holds the real folder name.
    if (::mkdtemp(work.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string served = work + "/served/";
    writeText(work + "/requests.log", "");
    lark::test::PeerProcess peer(
        {"python3", lark::test::networkPeerDir() + "/folder_peer.py", served, work + "/requests.log"});
    writeText(served + ".keep", "");
    if (!peer.running()) {
        std::fprintf(stderr, "the folder peer did not start\n");
        return 1;
    }
    // The port is known only once the peer runs, so the manifests containing this address are
    // written after it starts.
    const std::string base = "http://127.0.0.1:" + std::to_string(peer.port()) + "/whole/";

    std::mt19937 random(37);
    std::string assets;
    for (int i = 0; i < kAssets; ++i) {
        std::string bytes(kAssetBytes, '\0');
        // The cast keeps the low eight bits of each random number; the fixed seed gives the same
        // assets in each run.
        for (char& byte : bytes) byte = static_cast<char>(random());
        const std::string path = served + "assets/a" + std::to_string(i);
        writeText(path, bytes);
        // The comma goes in front of every entry but the first, since JSON allows no trailing one.
        // The sum is taken from the file as written, so it matches what the peer serves.
        assets += std::string(i ? ", " : "") + "\"assets/a" + std::to_string(i) + "\": {\"md5\": \"" +
                  lark::extension::md5OfFile(path) + "\"}";
    }
    const std::string urls = "\"packageUrl\": \"" + base + "\", \"remoteManifestUrl\": \"" + base +
                             "project.manifest\", \"remoteVersionUrl\": \"" + base + "version.manifest\"";
    writeText(served + "version.manifest", "{\"version\": \"2\", " + urls + "}");
    writeText(served + "project.manifest",
              "{\"version\": \"2\", " + urls + ", \"assets\": {" + assets + "}}");
    const std::string shipped = work + "/app/project.manifest";
    // The starting manifest is version 1 with no assets against version 2 on the server, so all
    // 500 files are new to the updater.
    writeText(shipped, "{\"version\": \"1\", " + urls + ", \"assets\": {}}");

    lark::FileUtils* files = lark::FileUtils::getInstance();
    files->setWritablePath(work + "/w/");
    // Switched on before the first round, because runUpdater learns how an update ended only
    // through a dispatched event.
    lark::Director::getInstance()->getEventDispatcher()->setEnabled(true);

    std::vector<double> updater, downloader;
    std::error_code error;
    for (int round = 0; round < rounds; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // A new folder for each turn, so no run finds files left by an earlier one.
            const std::string folder =
                work + "/round-" + std::to_string(round) + "-" + std::to_string(turn) + "/";
            // The parity of round + turn picks the side: round 0 runs the updater first, round 1
            // the downloader. The same test below files the time in the matching list.
            const double took =
                (round + turn) % 2 == 0 ? runUpdater(shipped, folder) : runDownloader(base, folder);
            if (took < 0) {
                std::fprintf(stderr, "round %d did not complete\n", round);
                fs::remove_all(work, error);
                return 1;
            }
            ((round + turn) % 2 == 0 ? updater : downloader).push_back(took);
            // Cleared after the time is taken, so deletion is not measured.
            fs::remove_all(folder, error);
        }
    }
    fs::remove_all(work, error);
    const double a = median(updater), b = median(downloader);
    std::printf("%d assets of %zu bytes, %d rounds\n", kAssets, kAssetBytes, rounds);
    std::printf("updater     median %.3f s (version file, manifest, assets, MD5 sums, install)\n", a);
    std::printf("downloader  median %.3f s (the same files as file tasks)\n", b);
    // Updater over downloader: medians of 1.1 s and 1.0 s print 1.10x.
    std::printf("ratio       %.2fx (target: at most 1.15x)\n", a / b);
    return 0;
}
