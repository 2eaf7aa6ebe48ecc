// Manifest::readManifestFile and readVersionFile of a file holding the
// input's bytes, then every reader the updater calls: search paths,
// version and asset comparison, unfinished jobs, download states written
// back, saved and read again. Input: the manifest text, whole.
//
// A loaded manifest compares equal to itself, has no diff against itself,
// and once every asset is marked finished and saved, reads back loaded with
// the same version and assets, all finished; what is saved stays within ten
// times the text read.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFiles.h"
#include "lark/extensions/Manifest.h"

namespace lark {
namespace fuzz {
namespace {

const char* const kManifestTarget = "ManifestReader";

// One folder per process, made once.
const std::string& manifestScratch() {
    static const std::string folder = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("lark-fuzz-manifest-" + std::to_string(getpid()));
        std::error_code ignored;
        std::filesystem::create_directories(path, ignored);
        return path.string() + "/";
    }();
    return folder;
}

void touchText(const std::string& text) {
    touch(text.data(), text.size());
}

}  // namespace

void fuzzManifestReader(const uint8_t* data, size_t size) {
    const std::string input = manifestScratch() + "input.manifest";
    const std::string saved = manifestScratch() + "saved.manifest";
    fuzzCheck(writeScratchFile(input, data, size), kManifestTarget, "the input file can be written");

    extension::Manifest version;
    version.readVersionFile(input);
    fuzzCheck(!version.isLoaded(), kManifestTarget, "a version file never loads assets");
    touchText(version.getVersion());

    extension::Manifest manifest(input);
    if (manifest.isLoaded()) {
        fuzzCheck(manifest.isVersionLoaded(), kManifestTarget, "a loaded manifest has its version keys");
        fuzzCheck(manifest.sameVersionAs(&manifest), kManifestTarget, "a manifest has its own version");
        fuzzCheck(manifest.diffAgainst(&manifest).empty(), kManifestTarget, "no diff against itself");
        fuzzCheck(version.sameVersionAs(&manifest), kManifestTarget, "the version keys read alike");
    }
    for (const std::string& path : manifest.getSearchPaths()) touchText(path);
    touchText(manifest.getPackageUrl());
    touchText(manifest.getManifestFileUrl());
    touchText(manifest.getVersionFileUrl());
    extension::Manifest empty;
    const auto diff = empty.diffAgainst(&manifest);
    fuzzCheck(diff.size() == manifest.getAssets().size(), kManifestTarget,
              "every asset is new to an empty one");
    extension::DownloadJobs jobs;
    manifest.collectUnfinishedAssets(&jobs);
    for (const auto& [key, job] : jobs) {
        touchText(job.srcUrl);
        touchText(job.storagePath);
    }
    std::remove(input.c_str());
    if (!manifest.isLoaded()) return;

    for (const auto& [key, asset] : manifest.getAssets()) {
        manifest.markAssetState(key, extension::Manifest::FINISHED);
    }
    fuzzCheck(manifest.storeAsJson(saved), kManifestTarget, "a loaded manifest can be saved");
    // What a write-back costs is bound to the text read: a few times its
    // bytes (the indent of the levels laid out), and the state each asset
    // gains.
    std::error_code sizeError;
    const auto savedBytes = std::filesystem::file_size(saved, sizeError);
    fuzzCheck(!sizeError && savedBytes <= 10 * size + 64 * manifest.getAssets().size() + 64, kManifestTarget,
              "a manifest written back stays within ten times the text read");
    extension::Manifest again(saved);
    fuzzCheck(again.isLoaded(), kManifestTarget, "a saved manifest reads back");
    fuzzCheck(again.sameVersionAs(&manifest), kManifestTarget, "the saved manifest keeps its version");
    fuzzCheck(again.getAssets().size() == manifest.getAssets().size(), kManifestTarget,
              "the saved manifest keeps its assets");
    for (const auto& [key, asset] : again.getAssets()) {
        fuzzCheck(asset.downloadState == extension::Manifest::FINISHED, kManifestTarget,
                  "a state written back reads back");
    }
    std::remove(saved.c_str());
}

}  // namespace fuzz
}  // namespace lark
