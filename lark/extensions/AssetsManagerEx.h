// AssetsManagerEx: keeps a storage folder of downloaded content in step
// with a server's manifest. The application ships a manifest; the updater
// compares it with the one the server offers (after a version file when
// the manifest names one), fetches every new or changed asset into the
// storage folder, unpacks assets marked compressed, and puts the storage
// folder in front of the engine's search paths. Each step is an
// EventAssetsManagerEx dispatched to the listeners of the updater's event
// name. An interrupted update resumes: "project.manifest.temp" keeps the
// download state of every asset.
//
// Nothing the server sends is trusted: asset paths must stay below the
// storage folder (downloads and deletions alike), the keys "@version" and
// "@manifest" name the updater's own downloads and are skipped as assets,
// an asset whose md5 is an MD5 sum must match it, a compiled script (".jsc",
// code the engine runs as its own) is placed only when an MD5 sum of the
// manifest covers it (its own, or its archive's), archives unpack all or
// nothing and only within what their bytes hold and the update package cap
// (ZipUnpacker). The installed manifest changes only once every asset arrived
// and every archive unpacked; until then the update stays unfinished and
// resumable. An unpack of an earlier run that a kill cut short is undone
// when the updater starts, before the game reads from the storage folder.
//
// The director's reset (a restart of the game's scripts, or the end) retires
// the updater: its transfers stop, and nothing it had under way (a fetch, a
// download, an unpack on the task pool) reports to a listener, changes the
// search paths or touches the storage folder afterwards. An unpack under way
// still ends whole, as the reset waits for the task pool; the update stays
// unfinished on disk, and the next updater on that folder resumes it.
//
// Main thread only; archives unpack on queue 2 of the task pool, holding a
// reference to the updater until the result is back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/Ref.h"
#include "lark/extensions/AssetDownloadJob.h"
#include "lark/extensions/EventAssetsManagerEx.h"
#include "lark/extensions/Manifest.h"
#include "lark/scene/DirectorResetHook.h"

namespace lark {
class EventDispatcher;
class FileUtils;
namespace network {
class Downloader;
class DownloadTask;
}  // namespace network

namespace extension {

class AssetsManagerEx : public Ref {
public:
    enum UpdateState : int32_t {
        INITIAL = 0,
        VERSION_PENDING = 1,
        VERSION_DOWNLOADING = 2,
        VERSION_DOWNLOADED = 3,
        MANIFEST_PENDING = 4,
        MANIFEST_DOWNLOADING = 5,
        MANIFEST_DOWNLOADED = 6,
        UPDATE_AVAILABLE = 7,
        ASSETS_DOWNLOADING = 8,
        UNPACKING = 9,
        CURRENT = 10,
        UPDATE_FAILED = 11,
    };

    static constexpr const char* kVersionId = "@version";
    static constexpr const char* kManifestId = "@manifest";
    static constexpr const char* kEventNamePrefix = "__lk_assets_manager_";
    static constexpr const char* kVersionFilename = "version.manifest";
    static constexpr const char* kManifestFilename = "project.manifest";
    static constexpr const char* kTempManifestFilename = "project.manifest.temp";

    // manifestUrl: the manifest shipped with the application; storagePath:
    // the folder downloads go to (made when missing).
    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;
    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    void checkUpdate();
    void update();
    // Fetches again the assets whose download failed.
    void downloadFailedAssets();

    UpdateState getState() const { return _state; }
    const std::string& getStoragePath() const { return _storagePath; }
    Manifest* getLocalManifest() const { return _localManifest; }
    Manifest* getRemoteManifest() const { return _remoteManifest; }
    // "__lk_assets_manager_" and a number no other updater of the process
    // has; the listener id of its listeners.
    const std::string& getEventName() const { return _eventName; }

    // Finishes an update whose assets all arrived: unpacks the archives,
    // then installs the new manifest.
    void updateSucceed();

    // The downloader's callbacks.
    virtual void handleDownloadError(const network::DownloadTask& task, int errorCode, int errorCodeInternal,
                                     const std::string& errorText);
    virtual void handleDownloadProgress(double total, double received, const std::string& url,
                                        const std::string& customId);
    virtual void handleDownloadSuccess(const std::string& url, const std::string& storagePath,
                                       const std::string& customId);

    AssetsManagerEx(const AssetsManagerEx&) = delete;
    AssetsManagerEx& operator=(const AssetsManagerEx&) = delete;

private:
    enum class Request : uint8_t { IDLE = 0, CHECK = 1, UPDATE = 2 };
    struct CompressedFile {
        std::string key;
        std::string path;
        // The MD5 of the bytes that arrived and were checked; an archive
        // unpacks only while its file still holds them (an archive unpacked
        // before it may have written over it).
        std::string digest;
        // Whether the manifest's MD5 sum covers the archive: only then may
        // it bring compiled scripts.
        bool covered = false;
    };
    struct UnpackOutcome;

    void setStoragePath(const std::string& storagePath);
    void initManifests(const std::string& manifestUrl);
    void loadLocalManifest(const std::string& manifestUrl);
    void postUpdateEvent(EventAssetsManagerEx::Code code, const std::string& assetId = "",
                         const std::string& message = "", int curleCode = 0, int curlmCode = 0);

    // One file task on the downloader.
    void fetch(const std::string& url, const std::string& path, const std::string& id);
    void downloadVersion();
    void parseVersion();
    void downloadManifest();
    void parseManifest();
    void startUpdate();
    void addJob(const std::string& key, const std::string& path);
    void startJobs();
    // The key and the keys of the assets naming the same file, which its
    // transfer fetches for them.
    std::vector<std::string> keysFetchedBy(const std::string& key) const;
    // Takes an asset whose file arrived: false when the file does not
    // match its md5 (nothing is reported then).
    bool assetArrived(const std::string& key, const std::string& storagePath);
    void downloadAssetList(const DownloadJobs& jobs);
    void failAsset(const std::string& key, const std::string& message, int code, int internalCode);
    void onDownloadsFinished();
    // Unpacks the archives in order, each only while its file holds the
    // bytes that were checked: -1 when all unpacked, else the index of the
    // first that did not (it and the later ones are kept).
    static int unpackArchives(const std::vector<CompressedFile>& archives);
    void keepUnfinished(const std::vector<CompressedFile>& archives, size_t from);
    // Undoes the unpacks of an earlier run that a kill cut short, in every
    // folder its archives unpack into.
    void recoverInterruptedUnpacks();
    void onArchivesUnpacked(const std::vector<CompressedFile>& archives, int failedAt);
    void installRemoteManifest();
    // Stops for good on the director's reset.
    void retire();
    void stopDownloader();

    std::string _eventName;
    EventDispatcher* _eventDispatcher;
    FileUtils* _fileUtils;
    UpdateState _state = INITIAL;
    std::shared_ptr<network::Downloader> _downloader;
    const Manifest::AssetMap* _assets = nullptr;
    std::string _storagePath;
    std::string _cacheVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _manifestUrl;
    Manifest* _localManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    Request _request = Request::IDLE;
    DownloadJobs _downloadUnits;
    DownloadJobs _failedUnits;
    // By the key whose transfer fetches a file: the other keys naming it.
    std::unordered_map<std::string, std::vector<std::string>> _sharingPath;
    std::vector<CompressedFile> _compressedFiles;
    float _percent = 0;
    float _percentByFile = 0;
    bool _totalEnabled = false;
    int _sizeCollected = 0;
    double _totalSize = 0;
    std::unordered_map<std::string, double> _downloadedSize;
    int _totalToDownload = 0;
    int _totalWaitToDownload = 0;
    bool _inited = false;
    // Set by the director's reset: nothing runs any more.
    bool _retired = false;
    DirectorResetHook _resetHook{[this] { retire(); }};
};

}  // namespace extension
}  // namespace lark
