// The updater's asset steps: the jobs of an update (fresh or resumed), the
// downloader's reports, and finishing: archives unpacked first, the new
// manifest installed after.
#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "lark/base/AsyncTaskPool.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/extensions/AssetChecksum.h"
#include "lark/extensions/AssetsManagerEx.h"
#include "lark/extensions/StorageFolder.h"
#include "lark/network/DownloadTask.h"
#include "lark/network/Downloader.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/NormalPath.h"
#include "lark/platform/ZipUnpacker.h"

namespace lark {
namespace extension {

namespace {

std::string formatCount(const char* format, int count) {
    char text[128];
    std::snprintf(text, sizeof text, format, count);
    return text;
}

bool isControlId(const std::string& key) {
    return key == AssetsManagerEx::kVersionId || key == AssetsManagerEx::kManifestId;
}

float clampedPercent(double percent) {
    return static_cast<float>(std::min(100.0, std::max(0.0, percent)));
}

// The folder an archive unpacks into, with its trailing separator: the one
// it lies in. Empty when the path names no folder. Unpacking and recovery
// must agree on it.
std::string unpackFolderOf(const std::string& archivePath) {
    const size_t slash = archivePath.find_last_of("/\\");
    return slash == std::string::npos ? std::string() : archivePath.substr(0, slash + 1);
}

}  // namespace

void AssetsManagerEx::startUpdate() {
    if (_state != UPDATE_AVAILABLE) return;
    _state = ASSETS_DOWNLOADING;
    _downloadUnits.clear();
    _failedUnits.clear();
    _compressedFiles.clear();
    _totalWaitToDownload = _totalToDownload = 0;
    _percent = _percentByFile = 0;
    _sizeCollected = 0;
    _totalSize = 0;
    _downloadedSize.clear();
    _totalEnabled = false;

    std::string message;
    if (_tempManifest->isLoaded() && _tempManifest->sameVersionAs(_remoteManifest)) {
        DownloadJobs unfinished;
        _tempManifest->collectUnfinishedAssets(&unfinished);
        for (const auto& [key, job] : unfinished) {
            if (isControlId(key)) {
                log("AssetsManagerEx: the asset key %s names the updater's own download: skipped",
                    printableName(key).c_str());
                continue;
            }
            _downloadUnits.emplace(key, job);
        }
        _totalWaitToDownload = _totalToDownload = static_cast<int>(_downloadUnits.size());
        message = formatCount("Resuming from previous unfinished update, %d files remains to be finished.",
                              _totalToDownload);
    } else {
        if (_tempManifest != _localManifest && _tempManifest != _remoteManifest) _tempManifest->release();
        _tempManifest = _remoteManifest;
        const Manifest::AssetDiff diff = _localManifest->diffAgainst(_remoteManifest);
        if (diff.empty()) {
            updateSucceed();
            return;
        }
        for (const auto& [key, change] : diff) {
            if (change.type == Manifest::REMOVED) {
                const std::string path = _storagePath + change.asset.path;
                if (liesBelowStorage(_storagePath, path)) {
                    _fileUtils->removeFile(path);
                } else {
                    log("AssetsManagerEx: the removed asset %s is not below the storage folder: kept",
                        printableName(key).c_str());
                }
            } else {
                addJob(key, change.asset.path);
            }
        }
        for (const auto& [key, asset] : _remoteManifest->getAssets()) {
            if (diff.count(key) == 0) _tempManifest->markAssetState(key, Manifest::FINISHED);
        }
        _totalWaitToDownload = _totalToDownload = static_cast<int>(_downloadUnits.size());
        message = formatCount("Start to update %d files from remote package.", _totalToDownload);
    }
    // Announced before the jobs start: a job refused at once reports after.
    postUpdateEvent(EventAssetsManagerEx::PROGRESS, "", message);
    startJobs();
}

void AssetsManagerEx::addJob(const std::string& key, const std::string& path) {
    if (isControlId(key)) {
        log("AssetsManagerEx: the asset key %s names the updater's own download: skipped",
            printableName(key).c_str());
        return;
    }
    const std::string storagePath = _storagePath + path;
    if (liesBelowStorage(_storagePath, storagePath)) {
        const size_t slash = storagePath.find_last_of("/\\");
        if (slash != std::string::npos) _fileUtils->createDirectory(storagePath.substr(0, slash));
    }
    _downloadUnits.emplace(key, AssetDownloadJob{_remoteManifest->getPackageUrl() + path, storagePath, key});
}

void AssetsManagerEx::startJobs() {
    // A copy: a refused job reports at once, and its listeners may start
    // another round.
    const DownloadJobs jobs = _downloadUnits;
    // Assets naming one file are fetched once, by the first key in order:
    // two transfers into one file would race on its partial download. The
    // others arrive (or fail) with it. A file is known by the normal form
    // of its path, so "files/./a.txt", "files//a.txt" and "./files/a.txt"
    // are one file.
    _sharingPath.clear();
    std::map<std::string, const AssetDownloadJob*> byKey;
    for (const auto& [key, job] : jobs) byKey.emplace(key, &job);
    std::unordered_map<std::string, std::string> fetcherOf;
    retain();
    for (const auto& [key, job] : byKey) {
        if (!liesBelowStorage(_storagePath, job->storagePath)) {
            log("AssetsManagerEx: asset %s would be written outside the storage folder: refused",
                printableName(key).c_str());
            failAsset(key, "Refused asset path outside the storage folder: " + job->storagePath,
                      network::DownloadTask::ERROR_BAD_PARAMS, 0);
            continue;
        }
        const auto fetcher = fetcherOf.emplace(lexicallyNormalPath(job->storagePath), key);
        if (!fetcher.second) {
            _sharingPath[fetcher.first->second].push_back(key);
            continue;
        }
        fetch(job->srcUrl, job->storagePath, key);
    }
    if (jobs.empty() && _state == ASSETS_DOWNLOADING) {
        // Nothing left to fetch (a resumed update whose files all arrived).
        onDownloadsFinished();
    }
    release();
}

std::vector<std::string> AssetsManagerEx::keysFetchedBy(const std::string& key) const {
    std::vector<std::string> keys = {key};
    const auto sharing = _sharingPath.find(key);
    if (sharing != _sharingPath.end())
        keys.insert(keys.end(), sharing->second.begin(), sharing->second.end());
    return keys;
}

void AssetsManagerEx::downloadFailedAssets() {
    downloadAssetList(_failedUnits);
}

void AssetsManagerEx::downloadAssetList(const DownloadJobs& jobs) {
    if (_retired) return;
    if (!_inited) {
        postUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return;
    }
    if (_state == ASSETS_DOWNLOADING || !_localManifest->isLoaded() || !_remoteManifest->isLoaded()) return;
    retain();
    if (jobs.empty()) {
        if (_totalWaitToDownload <= 0) updateSucceed();
    } else {
        _state = ASSETS_DOWNLOADING;
        _downloadUnits = jobs;
        _totalWaitToDownload = _totalToDownload = static_cast<int>(jobs.size());
        startJobs();
    }
    release();
}

void AssetsManagerEx::handleDownloadError(const network::DownloadTask& task, int errorCode,
                                          int errorCodeInternal, const std::string& errorText) {
    if (_retired) return;
    retain();
    if (task.taskId == kVersionId) {
        _state = MANIFEST_PENDING;
        downloadManifest();
    } else if (task.taskId == kManifestId) {
        postUpdateEvent(EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED, kManifestId, errorText, errorCode,
                        errorCodeInternal);
        _state = INITIAL;
    } else {
        for (const std::string& key : keysFetchedBy(task.taskId)) {
            failAsset(key, errorText, errorCode, errorCodeInternal);
        }
    }
    release();
}

void AssetsManagerEx::failAsset(const std::string& key, const std::string& message, int code,
                                int internalCode) {
    auto unit = _downloadUnits.find(key);
    const bool waited = unit != _downloadUnits.end();
    if (waited) {
        --_totalWaitToDownload;
        _failedUnits.emplace(key, unit->second);
    }
    postUpdateEvent(EventAssetsManagerEx::ASSET_FAILED, key, message, code, internalCode);
    if (waited && _totalWaitToDownload <= 0) onDownloadsFinished();
}

void AssetsManagerEx::handleDownloadProgress(double total, double received, const std::string&,
                                             const std::string& customId) {
    if (_retired) return;
    retain();
    if (customId == kVersionId || customId == kManifestId) {
        // No percent of a size not yet known.
        if (total > 0) {
            _percent = clampedPercent(received * 100.0 / total);
            postUpdateEvent(EventAssetsManagerEx::PROGRESS, customId);
        }
        release();
        return;
    }
    double sum = 0;
    bool known = false;
    for (auto& [key, bytes] : _downloadedSize) {
        if (key == customId) {
            bytes = received;
            known = true;
        }
        sum += bytes;
    }
    if (!known) {
        // The assets naming the same file count with it, its bytes once.
        const std::vector<std::string> keys = keysFetchedBy(customId);
        for (const std::string& key : keys) _tempManifest->markAssetState(key, Manifest::IN_PROGRESS);
        // An asset counts towards the byte total once its size is known.
        if (total > 0 && _downloadUnits.count(customId) > 0) {
            _downloadedSize.emplace(customId, received);
            sum += received;
            _totalSize += total;
            _sizeCollected += static_cast<int>(keys.size());
            if (_sizeCollected >= _totalToDownload) _totalEnabled = true;
        }
    }
    if (_totalEnabled && _state == ASSETS_DOWNLOADING && _totalSize > 0) {
        const float percent = clampedPercent(sum * 100.0 / _totalSize);
        const bool moved = static_cast<int>(percent) != static_cast<int>(_percent);
        _percent = percent;
        if (moved) postUpdateEvent(EventAssetsManagerEx::PROGRESS, customId);
    }
    release();
}

void AssetsManagerEx::handleDownloadSuccess(const std::string&, const std::string& storagePath,
                                            const std::string& customId) {
    if (_retired) return;
    retain();
    if (customId == kVersionId) {
        _state = VERSION_DOWNLOADED;
        parseVersion();
    } else if (customId == kManifestId) {
        _state = MANIFEST_DOWNLOADED;
        parseManifest();
    } else {
        const std::vector<std::string> keys = keysFetchedBy(customId);
        // The file stays while one asset naming it takes it.
        bool taken = false;
        std::vector<std::string> refused;
        for (const std::string& key : keys) {
            if (assetArrived(key, storagePath)) {
                taken = true;
            } else {
                refused.push_back(key);
            }
        }
        // A damaged file must not stay in front of the search paths.
        if (!taken) _fileUtils->removeFile(storagePath);
        for (const std::string& key : refused) {
            const auto asset = _remoteManifest->getAssets().find(key);
            const bool summed = asset != _remoteManifest->getAssets().end() && isMd5Text(asset->second.md5);
            const std::string why = summed
                                        ? "The downloaded file does not match its md5 " + asset->second.md5
                                        : "A compiled script is placed only with an MD5 sum in the manifest";
            failAsset(key, why, network::DownloadTask::ERROR_FILE_OPERATION, 0);
        }
    }
    release();
}

bool AssetsManagerEx::assetArrived(const std::string& key, const std::string& storagePath) {
    const auto& assets = _remoteManifest->getAssets();
    const auto asset = assets.find(key);
    const bool listed = asset != assets.end();
    // An archive's digest is kept even without an MD5 sum to check: it is
    // checked again just before the archive unpacks.
    const std::string digest = listed && (asset->second.compressed || isMd5Text(asset->second.md5))
                                   ? md5OfFile(storagePath)
                                   : std::string();
    if (listed && !digestMatchesMd5(digest, asset->second.md5)) return false;
    // A compiled script is code: none is placed that no MD5 sum covers.
    if ((!listed || !isMd5Text(asset->second.md5)) && isCompiledScriptName(storagePath)) return false;
    if (listed) {
        _tempManifest->markAssetState(key, Manifest::FINISHED);
        const bool queued =
            std::any_of(_compressedFiles.begin(), _compressedFiles.end(), [&](const CompressedFile& file) {
                return lexicallyNormalPath(file.path) == lexicallyNormalPath(storagePath);
            });
        if (asset->second.compressed && !queued)
            _compressedFiles.push_back({key, storagePath, digest, isMd5Text(asset->second.md5)});
    }
    const bool waited = _downloadUnits.count(key) > 0;
    if (waited) {
        --_totalWaitToDownload;
        _percentByFile =
            clampedPercent(100.0 * (_totalToDownload - _totalWaitToDownload) / std::max(1, _totalToDownload));
        postUpdateEvent(EventAssetsManagerEx::PROGRESS);
    }
    postUpdateEvent(EventAssetsManagerEx::ASSET_DOWNLOADED, key);
    _failedUnits.erase(key);
    if (waited && _totalWaitToDownload <= 0) onDownloadsFinished();
    return true;
}

void AssetsManagerEx::onDownloadsFinished() {
    if (_failedUnits.empty()) {
        updateSucceed();
        return;
    }
    // The archives that arrived unpack now; one that does not stays
    // unfinished, so the next attempt fetches it again.
    const std::vector<CompressedFile> archives = std::move(_compressedFiles);
    _compressedFiles.clear();
    std::vector<std::string> undecompressed;
    for (const CompressedFile& archive : archives) {
        // An unpacked archive is deleted by the unpacking; a refused one
        // too, as its state now says to fetch it again.
        if (unpackArchives({archive}) >= 0) {
            keepUnfinished({archive}, 0);
            undecompressed.push_back(archive.path);
            _fileUtils->removeFile(archive.path);
        }
    }
    _tempManifest->storeAsJson(_tempManifestPath);
    for (const std::string& path : undecompressed) {
        postUpdateEvent(EventAssetsManagerEx::DECOMPRESS_FAILED, "", "Unable to decompress file " + path);
    }
    _state = UPDATE_FAILED;
    postUpdateEvent(EventAssetsManagerEx::UPDATE_INCOMPLETE);
}

// What the unpack task hands back to the main thread.
struct AssetsManagerEx::UnpackOutcome {
    std::vector<CompressedFile> archives;
    int failedAt = -1;
};

void AssetsManagerEx::updateSucceed() {
    if (_retired) return;
    _state = UNPACKING;
    auto outcome = std::make_shared<UnpackOutcome>();
    outcome->archives = std::move(_compressedFiles);
    _compressedFiles.clear();
    // Held until the result is back on the main thread, or until the
    // completion is dropped unrun (the reset drops a task not yet started).
    retain();
    std::shared_ptr<AssetsManagerEx> held(this, [](AssetsManagerEx* manager) { manager->release(); });
    AsyncTaskPool::getInstance()->enqueue(
        AsyncTaskPool::TaskType::TASK_OTHER,
        [held, outcome](void*) {
            if (!held->_retired) held->onArchivesUnpacked(outcome->archives, outcome->failedAt);
        },
        nullptr, [outcome] { outcome->failedAt = unpackArchives(outcome->archives); });
}

void AssetsManagerEx::recoverInterruptedUnpacks() {
    if (_storagePath.empty()) return;
    // An update unfinished still has its temporary manifest: its archives
    // unpack into their own folders, and the storage folder is searched
    // too. No update unpacks once that manifest is installed.
    std::set<std::string> targets = {_storagePath};
    if (_tempManifest != nullptr && _tempManifest->isLoaded()) {
        for (const auto& asset : _tempManifest->getAssets()) {
            const std::string path = _storagePath + asset.second.path;
            if (!asset.second.compressed || !liesBelowStorage(_storagePath, path)) continue;
            targets.insert(unpackFolderOf(path));
        }
    }
    for (const std::string& target : targets) ZipUnpacker::recoverInterrupted(target);
}

int AssetsManagerEx::unpackArchives(const std::vector<CompressedFile>& archives) {
    for (size_t i = 0; i < archives.size(); ++i) {
        ZipUnpacker unpacker;
        unpacker.setMaxTotalBytes(ZipUnpacker::kUpdatePackageMaxBytes);
        if (!archives[i].covered) {
            // An archive no MD5 sum covers brings no code.
            unpacker.setEntryAllowed([](const std::string& name, std::string* why) {
                if (!isCompiledScriptName(name)) return true;
                *why = "a compiled script, and no MD5 sum of the manifest covers the archive";
                return false;
            });
        }
        const std::string& path = archives[i].path;
        if (archives[i].digest.empty() || md5OfFile(path) != archives[i].digest) {
            log("AssetsManagerEx: the archive \"%s\" no longer holds the bytes that were checked (an archive "
                "unpacked before it may have written over it): not unpacked",
                printableName(path).c_str());
            return static_cast<int>(i);
        }
        const std::string folder = unpackFolderOf(path);
        if (folder.empty() || !unpacker.unpack(path, folder)) {
            return static_cast<int>(i);
        }
        std::remove(path.c_str());
    }
    return -1;
}

void AssetsManagerEx::keepUnfinished(const std::vector<CompressedFile>& archives, size_t from) {
    for (size_t i = from; i < archives.size(); ++i) {
        const std::string& key = archives[i].key;
        _tempManifest->markAssetState(key, Manifest::NOT_STARTED);
        auto unit = _downloadUnits.find(key);
        if (unit != _downloadUnits.end()) {
            _failedUnits.emplace(key, unit->second);
            continue;
        }
        const auto asset = _remoteManifest->getAssets().find(key);
        if (asset != _remoteManifest->getAssets().end()) {
            const std::string& path = asset->second.path;
            _failedUnits.emplace(
                key, AssetDownloadJob{_remoteManifest->getPackageUrl() + path, _storagePath + path, key});
        }
    }
}

void AssetsManagerEx::onArchivesUnpacked(const std::vector<CompressedFile>& archives, int failedAt) {
    if (failedAt >= 0) {
        // Nothing is installed: the failed archive and the later ones stay
        // unfinished, so the update resumes with them.
        keepUnfinished(archives, static_cast<size_t>(failedAt));
        _tempManifest->storeAsJson(_tempManifestPath);
        _state = UPDATE_FAILED;
        postUpdateEvent(EventAssetsManagerEx::DECOMPRESS_FAILED, "",
                        "Unable to decompress file " + archives[static_cast<size_t>(failedAt)].path);
        return;
    }
    if (!_fileUtils->renameFile(_storagePath, kTempManifestFilename, kManifestFilename)) {
        _state = UPDATE_FAILED;
        postUpdateEvent(EventAssetsManagerEx::UPDATE_INCOMPLETE, "",
                        "Unable to install the new manifest " + _cacheManifestPath);
        return;
    }
    installRemoteManifest();
    _state = CURRENT;
    postUpdateEvent(EventAssetsManagerEx::UPDATE_COMPLETE);
}

void AssetsManagerEx::installRemoteManifest() {
    Manifest* fresh = new (std::nothrow) Manifest();
    if (_tempManifest != _localManifest && _tempManifest != _remoteManifest) _tempManifest->release();
    _localManifest->release();
    _localManifest = _remoteManifest;
    _tempManifest = _localManifest;
    // An empty manifest, never a missing one: later steps ask it whether
    // it is loaded.
    _remoteManifest = fresh != nullptr ? fresh : new Manifest();
    _assets = &_localManifest->getAssets();
    _localManifest->installSearchPaths();
}

}  // namespace extension
}  // namespace lark
