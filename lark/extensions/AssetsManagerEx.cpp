// The updater's life and its version and manifest steps; the asset steps
// are in AssetsManagerExAssets.cpp.
#include "lark/extensions/AssetsManagerEx.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/extensions/StorageFolder.h"
#include "lark/extensions/VersionOrder.h"
#include "lark/network/Downloader.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"

namespace lark {
namespace extension {

// Drives an update as a state machine: construction loads the shipped, cached and temporary
// manifests and undoes interrupted unpacks, then checkUpdate or update enters at the step _state
// names. Downloads come back through the three downloader callbacks, whose handlers set the next
// state and call parseVersion or parseManifest, which end in startUpdate when an update was asked
// for. _state holds the progress and _request what the caller wants; postUpdateEvent tells
// listeners and clears _request when a request ends. The storage path must be set before the
// manifests are read, and these before the recovery, which takes its folders from the temporary
// manifest.
AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _eventName(kEventNamePrefix + std::to_string(_ID)),
      _eventDispatcher(Director::getInstance()->getEventDispatcher()),
      _fileUtils(FileUtils::getInstance()),
      _downloader(std::make_shared<network::Downloader>()),
      _manifestUrl(manifestUrl) {
    _eventDispatcher->retain();
    // The downloader goes with the updater, so its callbacks never outlive it.
    _downloader->onError = [this](const network::DownloadTask& task, int code, int internalCode,
                                  const std::string& text) {
        handleDownloadError(task, code, internalCode, text);
    };
    // The first of the three counts is dropped, and the other two change places: the handler takes
    // the expected total before the received bytes.
    _downloader->onProgress = [this](const network::DownloadTask& task, int64_t, int64_t received,
                                     int64_t expected) {
        handleDownloadProgress(static_cast<double>(expected), static_cast<double>(received), task.sourceUrl,
                               task.taskId);
    };
    _downloader->onFileTaskDone = [this](const network::DownloadTask& task) {
        handleDownloadSuccess(task.sourceUrl, task.targetPath, task.taskId);
    };
    setStoragePath(storagePath);
    initManifests(manifestUrl);
    recoverInterruptedUnpacks();
}

// After startUpdate _tempManifest can be the same object as _remoteManifest, and after
// installRemoteManifest the same as _localManifest. It holds no reference of its own then, so
// releasing it as well would release one object twice.
AssetsManagerEx::~AssetsManagerEx() {
    stopDownloader();
    if (_tempManifest != _localManifest && _tempManifest != _remoteManifest && _tempManifest != nullptr) {
        _tempManifest->release();
    }
    if (_localManifest != nullptr) _localManifest->release();
    if (_remoteManifest != nullptr) _remoteManifest->release();
    _eventDispatcher->release();
}

// The callbacks are cleared before the pointer is dropped, so that even a downloader someone else
// still shares could not call into this updater. Calling this twice does no harm: the second call
// finds no downloader.
void AssetsManagerEx::stopDownloader() {
    if (!_downloader) return;
    _downloader->onError = nullptr;
    _downloader->onProgress = nullptr;
    _downloader->onFileTaskDone = nullptr;
    // Its transfers stop now; what they had posted to the main thread is
    // never delivered.
    _downloader.reset();
}

// The id comes back as the task's taskId. The handlers tell by it whether the version file, the
// manifest or an asset arrived, so an asset's id is its key.
void AssetsManagerEx::fetch(const std::string& url, const std::string& path, const std::string& id) {
    // A retired updater has no downloader and starts nothing.
    if (_downloader) _downloader->createDownloadFileTask(url, path, id);
}

void AssetsManagerEx::retire() {
    // The game that made the updater is going; the files and search paths
    // belong to the next one (the file utilities themselves are destroyed
    // by the reset).
    _retired = true;
    _request = Request::IDLE;
    stopDownloader();
}

// Returns null when the updater cannot be allocated. The result is autoreleased, so a caller who
// keeps it must retain it.
AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    auto* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager != nullptr) manager->autorelease();
    return manager;
}

void AssetsManagerEx::setStoragePath(const std::string& storagePath) {
    _storagePath = storagePath;
    // The file names below are simply appended, so "/data/up" must become "/data/up/" to give
    // "/data/up/project.manifest". An empty path stays empty rather than becoming "/", the root.
    if (!_storagePath.empty() && _storagePath.back() != '/') _storagePath += '/';
    _fileUtils->createDirectory(_storagePath);
    _cacheVersionPath = _storagePath + kVersionFilename;
    _cacheManifestPath = _storagePath + kManifestFilename;
    _tempManifestPath = _storagePath + kTempManifestFilename;
}

void AssetsManagerEx::initManifests(const std::string& manifestUrl) {
    _inited = true;
    _localManifest = new (std::nothrow) Manifest();
    _tempManifest = new (std::nothrow) Manifest();
    _remoteManifest = new (std::nothrow) Manifest();
    // All three manifests exist or none does. Later steps test _inited before they use a manifest
    // pointer, which is null after a failure here.
    if (_localManifest == nullptr || _tempManifest == nullptr || _remoteManifest == nullptr) {
        for (Manifest* manifest : {_localManifest, _tempManifest, _remoteManifest}) {
            if (manifest != nullptr) manifest->release();
        }
        _localManifest = _tempManifest = _remoteManifest = nullptr;
        _inited = false;
        return;
    }
    // This comes before the temporary manifest is read, because it may wipe the storage folder,
    // and download states of wiped files must not be resumed.
    loadLocalManifest(manifestUrl);
    _tempManifest->readManifestFile(_tempManifestPath);
    // A temporary manifest that is there but does not load cannot be resumed from, so it is
    // deleted and the next update starts afresh.
    if (!_tempManifest->isLoaded() && _fileUtils->isFileExist(_tempManifestPath)) {
        _fileUtils->removeFile(_tempManifestPath);
    }
}

// Picks the newer of the shipped and the cached manifest as _localManifest. A cached one that does
// not load is deleted and ignored; without a loadable shipped one, the cached one is not used
// either.
void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl) {
    Manifest* cached = nullptr;
    if (_fileUtils->isFileExist(_cacheManifestPath)) {
        cached = new (std::nothrow) Manifest(_cacheManifestPath);
        if (cached != nullptr && !cached->isLoaded()) {
            _fileUtils->removeFile(_cacheManifestPath);
            cached->release();
            cached = nullptr;
        }
    }
    _localManifest->readManifestFile(manifestUrl);
    if (!_localManifest->isLoaded()) {
        if (cached != nullptr) cached->release();
        // checkUpdate and update report this again, as the manifest stays unloaded.
        postUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        return;
    }
    if (cached != nullptr) {
        // Dotted numbers compare as numbers: 1.0.10 is newer than 1.0.9.
        if (compareVersions(_localManifest->getVersion(), cached->getVersion()) <= 0) {
            _localManifest->release();
            // The reference made by new passes to _localManifest here, so cached is not released
            // on this path.
            _localManifest = cached;
        } else {
            // The application shipped newer content than the cache holds.
            if (mayWipeStorageFolder(_storagePath, _fileUtils->getWritablePath())) {
                _fileUtils->removeDirectory(_storagePath);
                _fileUtils->createDirectory(_storagePath);
            } else {
                log("AssetsManagerEx: the storage folder \"%s\" is not wiped: it is no folder of the "
                    "updater's own",
                    printableName(_storagePath).c_str());
            }
            cached->release();
        }
    }
    // This points into the local manifest, so it must be set again whenever _localManifest is
    // replaced, as installRemoteManifest does.
    _assets = &_localManifest->getAssets();
    _localManifest->installSearchPaths();
}

void AssetsManagerEx::postUpdateEvent(EventAssetsManagerEx::Code code, const std::string& assetId,
                                      const std::string& message, int curleCode, int curlmCode) {
    // The game that listened is gone; the dispatcher serves the next one.
    if (_retired) return;
    // The request ends before the event is dispatched, so a listener may call checkUpdate or
    // update from its handler without being turned away as busy.
    switch (code) {
        case EventAssetsManagerEx::LOCAL_MANIFEST_MISSING:
        case EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED:
        case EventAssetsManagerEx::MANIFEST_PARSE_FAILED:
        case EventAssetsManagerEx::NOTHING_TO_UPDATE:
        case EventAssetsManagerEx::ASSET_FAILED:
        case EventAssetsManagerEx::UPDATE_COMPLETE:
        case EventAssetsManagerEx::UPDATE_INCOMPLETE:
        case EventAssetsManagerEx::DECOMPRESS_FAILED:
            _request = Request::IDLE;
            break;
        case EventAssetsManagerEx::NEW_VERSION_AVAILABLE:
            // Finding a new version completes a check, but an update goes on to the manifest and
            // the assets, so its request stays.
            if (_request == Request::CHECK) _request = Request::IDLE;
            break;
        default:
            break;
    }
    // A local manifest that is there but does not parse is not missing: the
    // event says what is wrong with which file.
    const std::string& told =
        code == EventAssetsManagerEx::LOCAL_MANIFEST_MISSING && message.empty() && _localManifest != nullptr
            ? _localManifest->getReadFailure()
            : message;
    // The event lives on the stack, so a listener must not keep a pointer to it after the
    // dispatch.
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, told, curleCode,
                               curlmCode);
    _eventDispatcher->dispatchEvent(&event);
}

void AssetsManagerEx::checkUpdate() {
    if (_retired || _request != Request::IDLE) return;
    // A listener may let the updater go; it lives until this call returns.
    retain();
    // _inited is tested first because _localManifest is null when it is false.
    if (!_inited || !_localManifest->isLoaded()) {
        postUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
    } else {
        _request = Request::CHECK;
        switch (_state) {
            case INITIAL:
            case VERSION_PENDING:
                downloadVersion();
                break;
            case UPDATE_AVAILABLE:
            // The answer is already known from an earlier step, so nothing is downloaded again.
            case UPDATE_FAILED:
                postUpdateEvent(EventAssetsManagerEx::NEW_VERSION_AVAILABLE);
                break;
            case CURRENT:
                postUpdateEvent(EventAssetsManagerEx::NOTHING_TO_UPDATE);
                break;
            default:
                break;
        }
    }
    release();
}

// Continues from wherever an earlier check or update left _state. A call made while another
// request is open is ignored, not queued.
void AssetsManagerEx::update() {
    if (_retired || _request != Request::IDLE) return;
    retain();
    if (!_inited || !_localManifest->isLoaded()) {
        postUpdateEvent(EventAssetsManagerEx::LOCAL_MANIFEST_MISSING);
        release();
        return;
    }
    _request = Request::UPDATE;
    switch (_state) {
        case INITIAL:
            _state = VERSION_PENDING;
            downloadVersion();
            break;
        case VERSION_PENDING:
            downloadVersion();
            break;
        case VERSION_DOWNLOADED:
            parseVersion();
            break;
        case MANIFEST_PENDING:
            downloadManifest();
            break;
        case MANIFEST_DOWNLOADED:
            parseManifest();
            break;
        case UPDATE_AVAILABLE:
        case UPDATE_FAILED:
            // A check that read only the version file knows the new version but not the assets, so
            // the full manifest is fetched before the update can start.
            if (_remoteManifest->isLoaded()) {
                startUpdate();
            } else {
                _state = MANIFEST_PENDING;
                downloadManifest();
            }
            break;
        case ASSETS_DOWNLOADING:
        case UNPACKING:
        case CURRENT:
            // Nothing was started, so the request is handed back; otherwise later calls would be
            // refused.
            _request = Request::IDLE;
            break;
        default:
            break;
    }
    release();
}

void AssetsManagerEx::downloadVersion() {
    if (_state != INITIAL && _state != VERSION_PENDING) return;
    const std::string& url = _localManifest->getVersionFileUrl();
    // The version file is optional: without its address the full manifest is fetched and compared
    // instead.
    if (url.empty()) {
        _state = MANIFEST_PENDING;
        downloadManifest();
        return;
    }
    // The state is set before the fetch, so a result reported during that call would not be
    // overwritten afterwards.
    _state = VERSION_DOWNLOADING;
    fetch(url, _cacheVersionPath, kVersionId);
}

void AssetsManagerEx::parseVersion() {
    if (_state != VERSION_DOWNLOADED) return;
    _remoteManifest->readVersionFile(_cacheVersionPath);
    // An unreadable version file is no failure. The full manifest decides instead, just as
    // handleDownloadError does when the version file cannot be fetched.
    if (!_remoteManifest->isVersionLoaded()) {
        _state = MANIFEST_PENDING;
        downloadManifest();
    } else if (_localManifest->sameVersionAs(_remoteManifest)) {
        _state = CURRENT;
        postUpdateEvent(EventAssetsManagerEx::NOTHING_TO_UPDATE);
    } else {
        // Saved before the event because a listener may call update from it. After a check, that
        // call already starts the manifest download; reading _request afterwards would show UPDATE
        // and fetch the manifest a second time.
        const Request request = _request;
        _state = UPDATE_AVAILABLE;
        postUpdateEvent(EventAssetsManagerEx::NEW_VERSION_AVAILABLE);
        if (request == Request::UPDATE) {
            _state = MANIFEST_PENDING;
            downloadManifest();
        }
    }
}

void AssetsManagerEx::downloadManifest() {
    if (_state != MANIFEST_PENDING) return;
    // Once the version file was read, its manifest address wins over the local one, so the server
    // can move the manifest.
    const std::string url = _remoteManifest->isVersionLoaded() ? _remoteManifest->getManifestFileUrl()
                                                               : _localManifest->getManifestFileUrl();
    if (url.empty()) {
        postUpdateEvent(EventAssetsManagerEx::MANIFEST_DOWNLOAD_FAILED);
        _state = INITIAL;
        return;
    }
    _state = MANIFEST_DOWNLOADING;
    // This overwrites the temporary file on disk, while _tempManifest keeps the asset states it
    // read at startup. startUpdate resumes from those when the versions match.
    fetch(url, _tempManifestPath, kManifestId);
}

void AssetsManagerEx::parseManifest() {
    if (_state != MANIFEST_DOWNLOADED) return;
    _remoteManifest->readManifestFile(_tempManifestPath);
    if (!_remoteManifest->isLoaded()) {
        postUpdateEvent(EventAssetsManagerEx::MANIFEST_PARSE_FAILED);
        _state = INITIAL;
    } else if (_localManifest->sameVersionAs(_remoteManifest)) {
        _state = CURRENT;
        postUpdateEvent(EventAssetsManagerEx::NOTHING_TO_UPDATE);
    } else {
        _state = UPDATE_AVAILABLE;
        postUpdateEvent(EventAssetsManagerEx::NEW_VERSION_AVAILABLE);
        // A listener that called update during the event has already moved the state past
        // UPDATE_AVAILABLE, and startUpdate then returns at once, so the assets are not started
        // twice.
        if (_request == Request::UPDATE) startUpdate();
    }
}

}  // namespace extension
}  // namespace lark
