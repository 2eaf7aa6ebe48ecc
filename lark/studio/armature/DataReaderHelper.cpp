/*
 * Loads armature files, either at once or through one loading thread. An asynchronous call reads
 * the file's bytes on the calling thread and queues a request; the loading thread parses it into a
 * context and puts that on the finished queue; completeAsyncLoad, scheduled on the main thread,
 * commits the records, loads sprite frames and calls the requester. _loadedFiles and the two
 * counters stay with the main thread, while the queues are shared under their own locks.
 * stopLoading has to join the thread before it empties the queues without those locks.
 */
#include "lark/studio/armature/DataReaderHelper.h"

#include <algorithm>
#include <new>

#include "lark/base/CaughtWork.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ThreadStart.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/ResizableBuffer.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/scene/Director.h"
#include "lark/studio/armature/ArmatureDataManager.h"

namespace larkstudio {

namespace {
DataReaderHelper* s_dataReaderHelper = nullptr;
}

// Created on first use, and again after purge. Null if the allocation fails.
DataReaderHelper* DataReaderHelper::getInstance() {
    if (s_dataReaderHelper == nullptr) {
        s_dataReaderHelper = new (std::nothrow) DataReaderHelper();
    }
    return s_dataReaderHelper;
}

// The global pointer is cleared first, so a getInstance call from here on creates a new helper. If
// a requester's selector calls this, the reference completeAsyncLoad holds keeps the helper alive
// until that method is done.
void DataReaderHelper::purge() {
    DataReaderHelper* helper = s_dataReaderHelper;
    if (helper == nullptr) {
        return;
    }
    s_dataReaderHelper = nullptr;
    helper->stopLoading();
    helper->_loadedFiles.clear();
    helper->release();
}

DataReaderHelper::~DataReaderHelper() {
    stopLoading();
    if (s_dataReaderHelper == this) {
        s_dataReaderHelper = nullptr;
    }
}

// Can be called repeatedly, and runs both from purge and from the destructor. Requests not yet
// completed are dropped without a call to their selectors.
void DataReaderHelper::stopLoading() {
    if (_completionScheduled) {
        lark::Director::getInstance()->getScheduler()->unschedule(
            static_cast<lark::SEL_SCHEDULE>(&DataReaderHelper::completeAsyncLoad), this);
        _completionScheduled = false;
    }
    if (_loadingThread.joinable()) {
        {
            // Set under the sleep lock so the thread either sees the flag before it waits or is
            // already waiting for the notification. Without the lock the wake could fall between
            // the two and join would hang. A file being parsed is finished first.
            std::lock_guard<std::mutex> lock(_sleepLock);
            _quit = true;
        }
        _sleepCondition.notify_one();
        _loadingThread.join();
    }
    // The thread is gone: what it left is ours alone.
    for (ArmatureLoadRequest* request : _requestQueue) {
        dropRequest(request);
    }
    _requestQueue.clear();
    for (ArmatureReadContext* context : _finishedQueue) {
        // A context does not own its request, so both are freed here.
        dropRequest(context->request);
        delete context;
    }
    _finishedQueue.clear();
    _outstandingCount = 0;
    _totalCount = 0;
}

// Gives back the reference on the target that addDataFromFileAsync took, so a request must pass
// through here exactly once.
void DataReaderHelper::dropRequest(ArmatureLoadRequest* request) {
    if (request == nullptr) {
        return;
    }
    if (request->target != nullptr) {
        request->target->release();
    }
    delete request;
}

// The extension alone decides, not the content. An unknown one yields kArmatureFormatNone, for
// which readDocument leaves the context as it is.
int DataReaderHelper::formatOfFile(const std::string& configFilePath) {
    const std::string extension = lark::FileUtils::getInstance()->getFileExtension(configFilePath);
    if (extension == ".xml") {
        return kArmatureFormatXml;
    }
    if (extension == ".json" || extension == ".exportjson") {
        return kArmatureFormatJson;
    }
    if (extension == ".lsb") {
        return kArmatureFormatBinary;
    }
    return kArmatureFormatNone;
}

// Keeps the final slash so names can be appended directly: "armature/hero.json" gives "armature/",
// and "hero.json" gives an empty string.
std::string DataReaderHelper::basePathOf(const std::string& configFilePath) {
    const size_t slash = configFilePath.rfind('/');
    return slash == std::string::npos ? std::string() : configFilePath.substr(0, slash + 1);
}

void DataReaderHelper::readDocument(int format, const std::string& content, ArmatureReadContext* context) {
    switch (format) {
        case kArmatureFormatXml:
            readXmlDocument(content, context);
            break;
        case kArmatureFormatJson:
            readJsonDocument(content, context);
            break;
        case kArmatureFormatBinary:
            readBinaryDocument(content, context);
            break;
        default:
            break;
    }
}

// Compares the path exactly as it was passed, so two spellings of one file count as two files.
bool DataReaderHelper::isLoaded(const std::string& configFilePath) const {
    return std::find(_loadedFiles.begin(), _loadedFiles.end(), configFilePath) != _loadedFiles.end();
}

// Any failure leaves the content empty. The lock is the one completeAsyncLoad holds while it loads
// sprite frames, so the two cannot overlap.
void DataReaderHelper::readConfigFileContents(const std::string& configFilePath, int format,
                                              std::string* content) {
    std::lock_guard<std::mutex> lock(_getFileLock);
    lark::FileUtils* files = lark::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(configFilePath);
    content->clear();
    if (fullPath.empty()) {
        lark::UnloadableFiles::notFound("DataReaderHelper", configFilePath);
        return;
    }
    if (format == kArmatureFormatBinary) {
        lark::ResizableBufferAdapter<std::string> buffer(content);
        if (files->getContents(fullPath, &buffer) != lark::FileUtils::Status::OK) {
            // Drops whatever a failed read may have left, so the parser does not see half a file.
            content->clear();
        }
    } else {
        *content = files->getStringFromFile(fullPath);
    }
}

void DataReaderHelper::addDataFromFile(const std::string& configFilePath) {
    if (isLoaded(configFilePath)) {
        return;
    }
    // Recorded before the read, so a file that fails is not tried again until removeConfigFile
    // forgets it.
    _loadedFiles.push_back(configFilePath);

    const int format = formatOfFile(configFilePath);
    std::string content;
    readConfigFileContents(configFilePath, format, &content);

    ArmatureReadContext context;
    context.filename = configFilePath;
    context.baseFilePath = basePathOf(configFilePath);
    readDocument(format, content, &context);
}

// Share of the current batch that is done: 4 files with 1 outstanding give 0.75. With no batch it
// is 1, which also avoids dividing by zero.
float DataReaderHelper::progress() const {
    if (_totalCount == 0) {
        return 1.0f;
    }
    return float(_totalCount - _outstandingCount) / float(_totalCount);
}

void DataReaderHelper::addDataFromFileAsync(const std::string& imagePath, const std::string& plistPath,
                                            const std::string& configFilePath, lark::Ref* target,
                                            lark::SEL_SCHEDULE selector) {
    // The path is listed as soon as it is queued, so a second request for a file still loading
    // also ends here: its selector is called at once with the batch's progress, 0.5 if 2 of 4
    // files are outstanding.
    if (isLoaded(configFilePath)) {
        if (target != nullptr && selector != nullptr) {
            (target->*selector)(_outstandingCount == 0 && _totalCount == 0 ? 1.0f : progress());
        }
        return;
    }
    _loadedFiles.push_back(configFilePath);

    // The thread starts with the first load and then stays for later ones. _quit is reset first
    // because stopLoading leaves it true, which would end the new thread at once.
    if (!_loadingThread.joinable()) {
        _quit = false;
        std::string cause;
        if (!lark::ThreadStart::start(
                _loadingThread, "ArmatureDataReader", [this] { loadingThreadLoop(); }, &cause)) {
            // Read here instead, and finished in the next frames as ever.
            lark::log(
                "DataReaderHelper::addDataFromFileAsync: cannot start the loading thread (%s); %s is "
                "read on the main thread",
                cause.c_str(), lark::printableName(configFilePath).c_str());
        }
    }
    // Interval 0 runs the completion every frame while files are outstanding; the flag prevents a
    // second registration.
    if (_outstandingCount == 0 && !_completionScheduled) {
        lark::Director::getInstance()->getScheduler()->schedule(
            static_cast<lark::SEL_SCHEDULE>(&DataReaderHelper::completeAsyncLoad), this, 0.0f, false);
        _completionScheduled = true;
    }
    ++_outstandingCount;
    ++_totalCount;
    // The target has to outlive the load; dropRequest releases it.
    if (target != nullptr) {
        target->retain();
    }

    auto* request = new ArmatureLoadRequest();
    request->filename = configFilePath;
    request->baseFilePath = basePathOf(configFilePath);
    request->target = target;
    request->selector = selector;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    request->autoLoadSpriteFile = manager != nullptr && manager->isAutoLoadSpriteFile();
    request->imagePath = imagePath;
    request->plistPath = plistPath;
    request->format = formatOfFile(configFilePath);
    readConfigFileContents(configFilePath, request->format, &request->fileContent);

    // With no thread the file is parsed right here, but its context still goes through the
    // finished queue, so the selector is called from completeAsyncLoad as usual.
    if (!_loadingThread.joinable()) {
        readRequest(request);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_requestQueueLock);
        // From here the loading thread may take and free parts of the request, so it is not
        // touched again.
        _requestQueue.push_back(request);
    }
    wakeLoadingThread();
}

void DataReaderHelper::wakeLoadingThread() {
    // Taking the sleep lock orders this wake after the thread's last look at
    // the queue, so a thread about to wait cannot miss it.
    { std::lock_guard<std::mutex> lock(_sleepLock); }
    _sleepCondition.notify_one();
}

// The sleep lock is taken before the queue lock. addDataFromFileAsync releases the queue lock
// before wakeLoadingThread takes the sleep lock, so the two orders cannot deadlock. Both are free
// again while a file is parsed, which lets the main thread go on queueing.
void DataReaderHelper::loadingThreadLoop() {
    for (;;) {
        ArmatureLoadRequest* request = nullptr;
        {
            std::unique_lock<std::mutex> sleep(_sleepLock);
            for (;;) {
                if (_quit) {
                    // Requests still queued are dropped by the main thread.
                    return;
                }
                {
                    std::lock_guard<std::mutex> lock(_requestQueueLock);
                    if (!_requestQueue.empty()) {
                        request = _requestQueue.front();
                        _requestQueue.pop_front();
                        break;
                    }
                }
                // Gives up the sleep lock while waiting. After a wake without cause the loop just
                // checks the flag and the queue again.
                _sleepCondition.wait(sleep);
            }
        }

        // A file whose reading throws (an allocation failure) ends there,
        // with one line; the reader goes on with the next request.
        lark::runCaught("DataReaderHelper: reading an armature file on the loading thread",
                        [this, request] { readRequest(request); });
    }
}

// Runs on the loading thread, or on the main thread if that could not start. Even a failed parse
// puts one context on the finished queue, because the outstanding count falls only when
// completeAsyncLoad takes one off.
void DataReaderHelper::readRequest(ArmatureLoadRequest* request) {
    auto makeContext = [request] {
        auto* made = new ArmatureReadContext();
        made->request = request;
        made->filename = request->filename;
        made->baseFilePath = request->baseFilePath;
        return made;
    };
    ArmatureReadContext* context = makeContext();
    const bool read = lark::runCaught(
        nullptr, [request, context] { readDocument(request->format, request->fileContent, context); },
        [request](const char* cause) {
            lark::log("DataReaderHelper: reading %s failed: %s",
                      lark::printableName(request->filename).c_str(), cause);
        });
    if (!read) {
        // What was read before the failure goes: the file ends as one that
        // holds nothing, and its requester still hears of it.
        delete context;
        context = makeContext();
    }
    // The text is no longer needed; free it before the queue holds it.
    std::string().swap(request->fileContent);

    std::lock_guard<std::mutex> lock(_finishedQueueLock);
    _finishedQueue.push_back(context);
}

// Handles one finished file per call, so three files ready together take three frames. The queue
// lock is held just for the pop, so the loading thread can deliver meanwhile.
void DataReaderHelper::completeAsyncLoad(float /*dt*/) {
    ArmatureReadContext* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_finishedQueueLock);
        if (_finishedQueue.empty()) {
            return;
        }
        context = _finishedQueue.front();
        _finishedQueue.pop_front();
    }
    ArmatureLoadRequest* request = context->request;

    // Records first: once the requester hears of the load, it can find them.
    context->commitRecords();

    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    if (manager != nullptr) {
        std::lock_guard<std::mutex> lock(_getFileLock);
        // The explicit pair is used only if both paths were given. The names gathered while
        // parsing are added as well: base path "armature/" and name "hero0" load
        // "armature/hero0.plist" with "armature/hero0.png".
        if (!request->imagePath.empty() && !request->plistPath.empty()) {
            manager->addSpriteFrameFromFile(request->plistPath, request->imagePath, context->filename);
        }
        for (const std::string& basePath : context->configFileQueue) {
            manager->addSpriteFrameFromFile(request->baseFilePath + basePath + ".plist",
                                            request->baseFilePath + basePath + ".png", context->filename);
        }
    }

    // Lowered before the selector runs so the last file of a batch reports 1: with 3 in total, (3
    // - 0) / 3.
    --_outstandingCount;
    // Kept alive through the call: a selector may drop the last other
    // reference to this helper.
    retain();
    if (request->target != nullptr && request->selector != nullptr) {
        (request->target->*(request->selector))(progress());
    }
    // Only after the call, since this may release the last reference to the target.
    dropRequest(request);
    delete context;

    // Checked after the selector, which may have queued another file. Then the batch goes on, for
    // example with 1 outstanding of 4, and the schedule stays. Otherwise the total restarts at 0
    // so the next batch measures its own progress.
    if (_outstandingCount == 0) {
        _totalCount = 0;
        if (_completionScheduled) {
            lark::Director::getInstance()->getScheduler()->unschedule(
                static_cast<lark::SEL_SCHEDULE>(&DataReaderHelper::completeAsyncLoad), this);
            _completionScheduled = false;
        }
    }
    release();
}

// Only forgets the path, so that the file can be loaded again. Records already committed and a
// load still under way are not affected.
void DataReaderHelper::removeConfigFile(const std::string& configFilePath) {
    const auto found = std::find(_loadedFiles.begin(), _loadedFiles.end(), configFilePath);
    if (found != _loadedFiles.end()) {
        _loadedFiles.erase(found);
    }
}

}  // namespace larkstudio
