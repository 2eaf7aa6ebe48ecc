/*
 * Downloads an update package into a versioned folder, unpacks it on a thread of its own and
 * reports each stage through a replaceable callback. The downloader's events are turned into
 * error, progress and success reports; unpacking works on a snapshot of the manager's settings and
 * reports through the callback it started with. The script functions themselves are queued for the
 * main thread and are skipped once the manager is gone, which they learn from a shared life token.
 * Paths and the version have to be set before the step that uses them, because each step reads
 * them when it starts.
 */
#include "app/net/AssetsUpdateMgr.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "app/net/AssetsUpdateMgrCallback.h"
#include "app/net/DownloadPercent.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ThreadStart.h"
#include "lark/network/Downloader.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/PosixFileOps.h"
#include "lark/platform/ZipUnpacker.h"
#include "lark/scene/Director.h"

namespace {

// Read only when a manager is made; main thread.
std::string& versionText() {
    static std::string version = "0_1";
    return version;
}

// One line through the engine log, formatted into a buffer that starts
// small and doubles until the text fits.
void logLine(const char* format, va_list arguments) {
    // Text of 250 characters takes three attempts, with buffers of 100, 200 and 400 bytes.
    std::vector<char> buffer(100);
    for (;;) {
        va_list copy;
        // Formatting uses up an argument list, so each attempt needs a fresh copy.
        va_copy(copy, arguments);
        const int length = std::vsnprintf(buffer.data(), buffer.size(), format, copy);
        va_end(copy);
        if (length < 0) return;
        // The length leaves out the closing zero, so 100 characters do not fit a buffer of 100.
        if (static_cast<size_t>(length) < buffer.size()) break;
        buffer.resize(buffer.size() * 2);
    }
    // The finished text goes through "%s" so that percent signs in it are not read as formats
    // again.
    lark::log("%s", buffer.data());
}

// The attribute lets the compiler check the arguments against the format, which is the second
// parameter.
void logIfShown(bool show, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logIfShown(bool show, const char* format, ...) {
    if (!show) return;
    va_list arguments;
    va_start(arguments, format);
    logLine(format, arguments);
    va_end(arguments);
}

// The unpack thread's work, on copies only.
bool unzipPackage(const std::string& archive, const std::string& folder, bool showLog) {
    // Only logged: a missing archive does not end the work here but is left for the unpacker to
    // refuse.
    logIfShown(showLog, "#file exits, %d", lark::posixfs::exists(archive) ? 1 : 0);
    if (folder.empty()) {
        // Never the process's current directory.
        logIfShown(true, "#uncompress: no unpack folder set");
        return false;
    }
    logIfShown(showLog, "start uncompressing");
    lark::ZipUnpacker unpacker;
    unpacker.setMaxTotalBytes(lark::ZipUnpacker::kUpdatePackageMaxBytes);
    unpacker.setEntryPlaced([showLog](const std::string& path) {
        logIfShown(showLog, "#fullpath:%s", lark::printableName(path).c_str());
    });
    if (!unpacker.unpack(archive, folder)) return false;
    logIfShown(showLog, "end uncompressing");
    return true;
}

}  // namespace

// Takes its own scheduler reference, which the destructor gives back, and settles the download
// folder from the version in force now: writable path "/data" and version "0_1" give "/data/0_1/".
// A later version change does not move it.
AssetsUpdateMgr::AssetsUpdateMgr()
    : _scheduler(lark::Director::getInstance()->getScheduler()),
      _life(std::make_shared<AssetsUpdateMgr*>(this)) {
    _scheduler->retain();
    std::string writable = lark::FileUtils::getInstance()->getWritablePath();
    if (writable.empty() || writable.back() != '/') writable += '/';
    _downloadDirectory = writable + versionText() + "/";
    createDirectory(_downloadDirectory);

    _downloader = std::make_shared<lark::network::Downloader>();
    // The downloader goes with the manager, so its callbacks never outlive it.
    _downloader->onError = [this](const lark::network::DownloadTask&, int, int, const std::string&) {
        reportError(ERROR_DOWNLOAD);
    };
    _downloader->onProgress = [this](const lark::network::DownloadTask&, int64_t, int64_t received,
                                     int64_t expected) {
        // Without a percentage to show, nothing is reported for this event.
        if (const auto percent = downloadPercent(received, expected)) reportProgress(*percent);
    };
    _downloader->onFileTaskDone = [this](const lark::network::DownloadTask&) {
        reportSuccess(SUCCESS_DOWNLOAD_FINISHED, 0);
    };
}

// The life token is cleared first, so reports still queued find no manager and call nothing. The
// scheduler is released last, after the downloader and the callback have been let go.
AssetsUpdateMgr::~AssetsUpdateMgr() {
    *_life = nullptr;
    _downloader.reset();
    _callback.reset();
    _scheduler->release();
}

AssetsUpdateMgr* AssetsUpdateMgr::create(Function error, Function progress, Function success) {
    auto* manager = new (std::nothrow) AssetsUpdateMgr();
    if (manager == nullptr) return nullptr;
    // Set after construction because the callback takes the life token and the scheduler from the
    // finished manager. It keeps the token and not a reference, so manager and callback do not
    // hold each other alive.
    manager->setCallback(
        std::make_shared<CallBackImpl>(manager, std::move(error), std::move(progress), std::move(success)));
    return manager;
}

AssetsUpdateMgrCallback* AssetsUpdateMgr::getCallbackHandle() const {
    return AssetsUpdateMgrCallback::create(_callback);
}

// A null handle removes the callback, and later reports are dropped. An unpack already running
// keeps the callback it copied at its start.
void AssetsUpdateMgr::setCallbackHandle(AssetsUpdateMgrCallback* handle) {
    setCallback(handle != nullptr ? handle->callback() : nullptr);
}

// Touches only the shared text, so it has to be called before the manager that should use it is
// made.
void AssetsUpdateMgr::setVersion(const std::string& version) {
    versionText() = version;
}

void AssetsUpdateMgr::log(const char* format, ...) const {
    if (!_showLog) return;
    va_list arguments;
    va_start(arguments, format);
    logLine(format, arguments);
    va_end(arguments);
}

// Logs the change itself even when logging is off. A running unpack keeps the setting it copied.
void AssetsUpdateMgr::setShowLog(bool show) {
    lark::log("#AssetsUpdateMgr::setShowLog %d", show ? 1 : 0);
    _showLog = show;
}

bool AssetsUpdateMgr::createDirectory(const std::string& path) {
    const bool made = lark::FileUtils::getInstance()->createDirectory(path);
    if (!made) log("#createDirectory failed:%s", lark::printableName(path).c_str());
    return made;
}

// Returns the path with a closing slash, which getTargetPath needs because it joins folder and
// name directly. An empty result means the folder could not be made.
std::string AssetsUpdateMgr::checkPath(const std::string& path) {
    std::string checked = path;
    if (checked.empty() || checked.back() != '/') checked += '/';
    log("#checkPath:%s", lark::printableName(checked).c_str());
    return createDirectory(checked) ? checked : std::string();
}

void AssetsUpdateMgr::setWriteablePath(const std::string& path) {
    log("#setWriteablePath:%s", lark::printableName(path).c_str());
    const std::string checked = checkPath(path);
    // After a failure the earlier folder stays in use.
    if (!checked.empty()) _downloadDirectory = checked;
}

void AssetsUpdateMgr::setUncompressPath(const std::string& path) {
    log("#setUncompressPath:%s", lark::printableName(path).c_str());
    const std::string checked = checkPath(path);
    if (checked.empty()) return;
    _uncompressPath = checked;
    // The game reads from this folder: an unpack into it that a kill cut
    // short is undone before it does.
    lark::ZipUnpacker::recoverInterrupted(checked);
}

// Worked out anew on each call from the current folder and package name, so changing either
// between download, unpack and removal makes the later step look at another file.
std::string AssetsUpdateMgr::getTargetPath() {
    const std::string target = _downloadDirectory + _packageName;
    log("getTargetPath fileName %s", lark::printableName(target).c_str());
    return target;
}

void AssetsUpdateMgr::download(const std::string& url) {
    _url = url;
    // Reported before the downloader is checked, so a listener can get "started" followed by an
    // error.
    reportSuccess(SUCCESS_DOWNLOAD_STARTED, 0);
    const std::string target = getTargetPath();
    log("#load from %s to %s", lark::printableName(url).c_str(), lark::printableName(target).c_str());
    if (!_downloader) {
        log("#download: the director was reset since this manager was made; nothing is fetched");
        reportError(ERROR_DOWNLOAD);
        return;
    }
    _downloader->createDownloadFileTask(url, target, kDownloadTaskId);
}

void AssetsUpdateMgr::uncompress() {
    // The thread gets copies and a reference; its last report, on the main
    // thread, gives the reference back and drops its copy of the callback
    // there (script functions die on the main thread only). The thread's
    // body and what it does when the body throws share that copy.
    retain();
    // Holds all the thread needs, so the thread never reads the manager's fields while the main
    // thread may be changing them. The plain scheduler and manager pointers stay valid through the
    // reference taken above.
    struct Unpack {
        std::shared_ptr<AssetsUpdateMgrCallbackProtocol> callback;
        std::string archive;
        std::string folder;
        bool showLog = true;
        lark::Scheduler* scheduler = nullptr;
        AssetsUpdateMgr* manager = nullptr;

        // Must run once for each started unpack, since it gives back the one reference taken for
        // it. The result is reported before the release is queued, so the manager is still held
        // while the callback is called.
        void report(bool unpacked) {
            if (callback) {
                if (unpacked) {
                    callback->onSuccess(SUCCESS_UNCOMPRESS_FINISHED, 0);
                } else {
                    callback->onError(ERROR_UNCOMPRESS);
                }
            }
            scheduler->performFunctionInMainThread(
                [manager = manager, callback = std::move(callback)]() mutable {
                    callback.reset();
                    manager->release();
                });
        }
    };
    auto unpack = std::make_shared<Unpack>();
    unpack->callback = _callback;
    unpack->archive = getTargetPath();
    // An empty folder is not refused here; the thread turns it into an unpack error.
    unpack->folder = _uncompressPath;
    unpack->showLog = _showLog;
    unpack->scheduler = _scheduler;
    unpack->manager = this;
    std::string cause;
    const bool started = lark::ThreadStart::startDetached(
        "AssetsUpdateMgr",
        [unpack] {
            // Comes before any unpacking, so listeners hear of the start before the result, even
            // when the work then throws.
            if (unpack->callback) unpack->callback->onSuccess(SUCCESS_UNCOMPRESS_STARTED, 0);
            lark::InjectedFailure::at("AssetsUpdateMgr.unpack");
            unpack->report(unzipPackage(unpack->archive, unpack->folder, unpack->showLog));
        },
        // An unpack that throws (an allocation failure) is one that failed.
        [unpack](const char*) { unpack->report(false); }, &cause);
    if (!started) {
        // Unpacked nothing: the same error as an archive that cannot be
        // read, reported as late.
        logIfShown(true, "#uncompress: cannot start a thread to unpack %s: %s",
                   lark::printableName(unpack->archive).c_str(), cause.c_str());
        reportError(ERROR_UNCOMPRESS);
        // No thread will queue the release, so the reference taken at the top is given back here.
        release();
    }
}

void AssetsUpdateMgr::removeFile(const std::string& path) {
    if (lark::FileUtils::getInstance()->removeFile(path)) {
        log("#remove file success. %s", lark::printableName(path).c_str());
    } else {
        log("#can not remove file %s", lark::printableName(path).c_str());
    }
}

// Deletes whatever file the current folder and package name point to, so call it before changing
// either.
void AssetsUpdateMgr::removeDownloadPacket() {
    removeFile(getTargetPath());
}

void AssetsUpdateMgr::reportError(ErrorCode code) {
    if (_callback) _callback->onError(code);
}

void AssetsUpdateMgr::reportProgress(int32_t percent) {
    if (_callback) _callback->onProgress(percent);
}

void AssetsUpdateMgr::reportSuccess(SuccessCode code, int32_t value) {
    if (_callback) _callback->onSuccess(code, value);
}

// Takes its own scheduler reference because the callback can outlive the manager, held by a
// running unpack's copy.
CallBackImpl::CallBackImpl(AssetsUpdateMgr* manager, AssetsUpdateMgr::Function error,
                           AssetsUpdateMgr::Function progress, AssetsUpdateMgr::Function success)
    : _error(std::move(error)),
      _progress(std::move(progress)),
      _success(std::move(success)),
      _manager(manager->lifeToken()),
      _scheduler(manager->getScheduler()) {
    _scheduler->retain();
}

CallBackImpl::~CallBackImpl() {
    _scheduler->release();
}

// The queued work carries its own copy of the function and of the token, so it does not depend on
// this object still existing. An empty function means that nothing is queued.
void CallBackImpl::post(const AssetsUpdateMgr::Function& function, int32_t value) {
    if (!function) return;
    // Runs in a later scheduler update; by then a script may have dropped
    // the manager.
    _scheduler->performFunctionInMainThread([function, value, manager = _manager] {
        if (*manager != nullptr) function(*manager, value);
    });
}
