// Manifest: the in-memory form of an update manifest, a JSON file naming
// where the newer manifest and version file are, the content version,
// optional group versions, the package URL every asset path is relative
// to, each asset with its checksum text and flags, and the search paths the
// content needs. The updater keeps a local, a remote and a temporary one.
//
// Every key is optional and a key of the wrong type is ignored. A file that
// is there but does not parse as a JSON object is logged with its name and
// what is wrong (a missing file is not: its reader decides). Search
// paths that would leave the manifest's folder are dropped (logged). A
// manifest with an asset or search path that names an unpack staging folder
// at any component is refused whole, as one that does not parse (logged
// once): the unpacker's journals live there. The
// document read last is kept so that download states can be written back
// into it and saved.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/extensions/AssetDownloadJob.h"

namespace lark {
class FileUtils;

namespace extension {

class ManifestDocument;

class Manifest : public Ref {
public:
    enum AssetState : int32_t { NOT_STARTED = 0, IN_PROGRESS = 1, FINISHED = 2 };
    enum ChangeKind : int32_t { NEW = 0, REMOVED = 1, CHANGED = 2 };

    struct AssetEntry {
        std::string md5;  // an opaque checksum text
        std::string path;
        bool compressed = false;
        int32_t downloadState = NOT_STARTED;
    };
    struct AssetChange {
        AssetEntry asset;
        ChangeKind type;
    };
    using AssetMap = std::unordered_map<std::string, AssetEntry>;
    using AssetDiff = std::unordered_map<std::string, AssetChange>;

    // Reads the file when the URL is not empty.
    explicit Manifest(const std::string& manifestUrl = "");
    ~Manifest() override;
    Manifest(const Manifest&) = delete;
    Manifest& operator=(const Manifest&) = delete;

    void readManifestFile(const std::string& path);
    // Only the version keys (the first five of a manifest).
    void readVersionFile(const std::string& path);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    const std::string& getVersion() const { return _version; }
    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getManifestRoot() const { return _manifestRoot; }
    const AssetMap& getAssets() const { return _assets; }
    // Why the file last read is not a manifest although it is there (its
    // name, then what is wrong or refused); empty when it read or was
    // missing.
    const std::string& getReadFailure() const { return _readFailure; }

    // The manifest root, then root + each search path, last to first.
    std::vector<std::string> getSearchPaths() const;

    // Equal version texts byte for byte and the same groups in the same
    // order with equal versions.
    bool sameVersionAs(const Manifest* other) const;
    // CHANGED (the other's asset) where md5 texts differ, REMOVED (ours)
    // where the other lacks a key, NEW (the other's) where we lack one.
    AssetDiff diffAgainst(const Manifest* other) const;
    // A job for every asset not FINISHED: package URL + path into manifest
    // root + path.
    void collectUnfinishedAssets(DownloadJobs* jobs) const;
    // Puts root + search paths, then the root (once), in front of the
    // engine's search paths.
    void installSearchPaths();
    // Sets the state of a known asset, also in the kept document.
    void markAssetState(const std::string& key, AssetState state);
    // Writes the kept document as indented JSON, replacing the file whole
    // (a temporary file renamed over it). False, logged, when it cannot.
    bool storeAsJson(const std::string& path) const;

private:
    void readJsonDocument(const std::string& path);
    void applyVersionKeys();
    void applyManifestKeys();
    AssetEntry readAssetEntry(const std::string& key, const void* value) const;
    void clearVersionKeys();

    bool _versionLoaded = false;
    bool _loaded = false;
    FileUtils* _fileUtils;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVersions;
    std::string _engineVersion;
    AssetMap _assets;
    std::vector<std::string> _searchPaths;
    std::unique_ptr<ManifestDocument> _document;
    std::string _readFailure;
};

}  // namespace extension
}  // namespace lark
