// AssetsUpdateMgr: the hot-update manager scripts drive. It downloads one
// zip package into the writable folder, reports progress in percent,
// unpacks the package on a thread of its own into the folder the script
// chose, and reports every stage through its callback, always on the main
// thread. What to fetch and where to unpack is the script's decision: no
// manifest, no versions.
//
// Stages reported: success 3 (download started) before any progress, then
// progress and 4 (download finished) or error 1 (any download failure);
// after uncompress, 5 (unpacking started) then 6, or error 3. The package
// is deleted only by removeDownloadPacket.
//
// Unpacking goes through ZipUnpacker: a hostile or damaged package, one
// that would inflate past what its bytes may or beyond the update package
// cap, or one whose entries cannot all be put in place leaves the unpack
// folder as it was; an unpack that a kill cut short is undone when the
// unpack folder is set and before the next unpack. The unpack thread works
// on copies of the paths and of the callback and holds a reference to the
// manager until its last report has run on the main thread.
//
// The director's reset (a restart of the game's scripts, or the end) stops
// the download under way: the manager belongs to the game that made it, and
// a transfer going on would write the package beside the next game's. A
// download asked afterwards fails (error 1). An unpack under way runs to its
// end; its reports go to the old game's functions, which are gone.
//
// Main thread, apart from the unpack thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lark/base/Ref.h"
#include "lark/scene/DirectorResetHook.h"

namespace lark {
class Scheduler;
namespace network {
class Downloader;
}
}  // namespace lark

class AssetsUpdateMgrCallback;
class AssetsUpdateMgrCallbackProtocol;

class AssetsUpdateMgr : public lark::Ref {
public:
    enum ErrorCode : int32_t { ERROR_DOWNLOAD = 1, ERROR_UNCOMPRESS = 3 };
    enum SuccessCode : int32_t {
        SUCCESS_DOWNLOAD_STARTED = 3,
        SUCCESS_DOWNLOAD_FINISHED = 4,
        SUCCESS_UNCOMPRESS_STARTED = 5,
        SUCCESS_UNCOMPRESS_FINISHED = 6,
    };
    // What a script function receives: the manager and a code or percent.
    using Function = std::function<void(lark::Ref* manager, int32_t value)>;

    static constexpr const char* kDefaultPackageName = "lark-update-temp-package.zip";
    static constexpr const char* kDownloadTaskId = "#ecpliknbt";

    // Downloads into <writable path>/<version>/ (made here); reports through
    // the director's scheduler.
    AssetsUpdateMgr();
    ~AssetsUpdateMgr() override;

    // A manager reporting to the three functions through a CallBackImpl.
    // It carries one reference and is not autoreleased: one release frees
    // it, and with it the downloader and its thread.
    static AssetsUpdateMgr* create(Function error, Function progress, Function success);
    // The version folder of managers made from now on ("0_1" at start).
    static void setVersion(const std::string& version);

    // The folder the package goes to, made when missing; kept as it was when
    // it cannot be made. The version is not added.
    void setWriteablePath(const std::string& path);
    // The folder the package unpacks into, made when missing; what unpacks
    // into it that did not end left there is recovered (ZipUnpacker).
    void setUncompressPath(const std::string& path);
    void setTempZipFilename(const std::string& name) { _packageName = name; }
    void setShowLog(bool show);

    void download(const std::string& url);
    void uncompress();
    void removeFile(const std::string& path);
    void removeDownloadPacket();

    // Null means nothing is reported.
    std::shared_ptr<AssetsUpdateMgrCallbackProtocol> getCallback() const { return _callback; }
    void setCallback(std::shared_ptr<AssetsUpdateMgrCallbackProtocol> callback) {
        _callback = std::move(callback);
    }
    // The same for scripts (bound as getCallback and setCallback): a new
    // handle on the callback, or null; a null handle removes the callback.
    AssetsUpdateMgrCallback* getCallbackHandle() const;
    void setCallbackHandle(AssetsUpdateMgrCallback* handle);

    bool createDirectory(const std::string& path);
    // The path with a final "/", made when missing; "" when it cannot be.
    std::string checkPath(const std::string& path);
    // Download folder + package name.
    std::string getTargetPath();

    // The manager's own life: empty once it is destroyed. Functions posted to
    // the main thread check it before they touch the manager.
    const std::shared_ptr<AssetsUpdateMgr*>& lifeToken() const { return _life; }
    lark::Scheduler* getScheduler() const { return _scheduler; }

    AssetsUpdateMgr(const AssetsUpdateMgr&) = delete;
    AssetsUpdateMgr& operator=(const AssetsUpdateMgr&) = delete;

private:
    void log(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void reportError(ErrorCode code);
    void reportProgress(int32_t percent);
    void reportSuccess(SuccessCode code, int32_t value);

    std::shared_ptr<AssetsUpdateMgrCallbackProtocol> _callback;
    std::string _url;
    std::string _downloadDirectory;
    std::string _packageName = kDefaultPackageName;
    std::string _uncompressPath;
    std::shared_ptr<lark::network::Downloader> _downloader;
    bool _showLog = true;
    lark::Scheduler* _scheduler;
    std::shared_ptr<AssetsUpdateMgr*> _life;
    // Destroying the downloader stops its transfer at once; nothing it had
    // posted is delivered.
    lark::DirectorResetHook _resetHook{[this] { _downloader.reset(); }};
};

// What the manager reports, in slot order.
class AssetsUpdateMgrCallbackProtocol {
public:
    virtual ~AssetsUpdateMgrCallbackProtocol() = default;
    virtual void onError(AssetsUpdateMgr::ErrorCode code) = 0;
    virtual void onProgress(int32_t percent) = 0;
    virtual void onSuccess(AssetsUpdateMgr::SuccessCode code, int32_t value) = 0;
};

// Hands each report to a script function on the main thread, in the order
// raised, with (manager, number): the error code, the percent or the success
// code. May be called from any thread; a report arriving after the manager
// died is dropped.
class CallBackImpl : public AssetsUpdateMgrCallbackProtocol {
public:
    CallBackImpl(AssetsUpdateMgr* manager, AssetsUpdateMgr::Function error,
                 AssetsUpdateMgr::Function progress, AssetsUpdateMgr::Function success);
    // Main thread (the manager and its unpack thread see to it).
    ~CallBackImpl() override;
    CallBackImpl(const CallBackImpl&) = delete;
    CallBackImpl& operator=(const CallBackImpl&) = delete;

    void onError(AssetsUpdateMgr::ErrorCode code) override { post(_error, code); }
    void onProgress(int32_t percent) override { post(_progress, percent); }
    void onSuccess(AssetsUpdateMgr::SuccessCode code, int32_t) override { post(_success, code); }

private:
    void post(const AssetsUpdateMgr::Function& function, int32_t value);

    AssetsUpdateMgr::Function _error;
    AssetsUpdateMgr::Function _progress;
    AssetsUpdateMgr::Function _success;
    std::shared_ptr<AssetsUpdateMgr*> _manager;
    lark::Scheduler* _scheduler;
};
