/*
 * Passes request pointers through two queues, each under its own mutex. enqueue() fills the
 * request queue, run() takes from it through waitForRequest(), decodes with no lock held and fills
 * the response queue, which popResponse() empties. _needQuit, written and read under the request
 * mutex, ends the loop. Without a thread, enqueue() does the decoding itself and uses only the
 * response queue.
 */
#include "lark/renderer/TextureLoadingThread.h"

#include <string>

#include "lark/base/CaughtWork.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ThreadStart.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/renderer/TextureLoadRequest.h"

namespace lark {

// No flag records a failed start: enqueue() and quit() go by whether _thread is joinable.
TextureLoadingThread::TextureLoadingThread() {
    std::string cause;
    if (!ThreadStart::start(
            _thread, "TextureCache", [this] { run(); }, &cause)) {
        log("TextureCache: cannot start the loading thread (%s); images load on the thread that asks for "
            "them",
            cause.c_str());
    }
}

TextureLoadingThread::~TextureLoadingThread() {
    quit();
}

bool TextureLoadingThread::enqueue(TextureLoadRequest* request) {
    {
        // The quit test and the push share one lock, so no request can enter the queue after
        // quit() has set the flag.
        std::lock_guard<std::mutex> lock(_requestMutex);
        if (_needQuit) {
            return false;
        }
        if (_thread.joinable()) {
            _requestQueue.push_back(request);
        }
    }
    if (!_thread.joinable()) {
        // Decoded here, and handed back as the thread would.
        decode(*request);
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(request);
        return true;
    }
    // Notified after the lock is released, so the woken thread need not wait for it again.
    _sleepCondition.notify_one();
    return true;
}

TextureLoadRequest* TextureLoadingThread::popResponse() {
    std::lock_guard<std::mutex> lock(_responseMutex);
    if (_responseQueue.empty()) {
        return nullptr;
    }
    TextureLoadRequest* request = _responseQueue.front();
    _responseQueue.pop_front();
    return request;
}

// May be called again, as the destructor does: after the first join the thread is no longer
// joinable, and the rest only sets flags that are already set.
void TextureLoadingThread::quit() {
    {
        // Set under the mutex the loader waits with. Otherwise the flag could change between its
        // test and its wait, and the notification would be lost and the join hang.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
    }
    _sleepCondition.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
    _joined = true;
}

void TextureLoadingThread::run() {
    while (TextureLoadRequest* request = waitForRequest()) {
        // An image whose decoding throws (an allocation failure) failed to
        // load; it is handed back all the same, so its caller hears of it.
        runCaught(
            nullptr, [request] { decode(*request); },
            [request](const char* cause) {
                // Both flags are cleared because the exception may come from the alpha file, after
                // the main image had already set loadSuccess.
                request->loadSuccess = false;
                request->alphaLoadSuccess = false;
                log("TextureCache: loading %s failed: %s", printableName(request->fileName).c_str(), cause);
            });
        // Guarded separately because the push may itself allocate and throw, and an exception
        // leaving a thread's function ends the process.
        runCaught("TextureCache: handing back a loaded image", [this, request] {
            std::lock_guard<std::mutex> lock(_responseMutex);
            _responseQueue.push_back(request);
        });
    }
}

TextureLoadRequest* TextureLoadingThread::waitForRequest() {
    std::unique_lock<std::mutex> lock(_requestMutex);
    // The test and the wait under one lock: a request queued just before the
    // wait is not missed.
    _sleepCondition.wait(lock, [this] { return _needQuit || !_requestQueue.empty(); });
    // Tested before the queue is touched, so quitting wins over waiting work: with three requests
    // queued, none of them is decoded.
    if (_needQuit) {
        return nullptr;
    }
    TextureLoadRequest* request = _requestQueue.front();
    _requestQueue.pop_front();
    return request;
}

void TextureLoadingThread::decode(TextureLoadRequest& request) {
    // By full path: resolving names is the main thread's business.
    request.loadSuccess = request.image->initWithFullPath(request.fileName);
    if (!request.loadSuccess || request.image->getFileType() != Image::Format::ETC ||
        request.alphaSuffix.empty()) {
        return;
    }
    // The suffix follows the whole name, extension included: "/img/x.pkm" with ".a" gives
    // "/img/x.pkm.a". When that file is absent, the load still counts as a success and
    // alphaLoadSuccess stays false.
    const std::string alphaPath = request.fileName + request.alphaSuffix;
    FileUtils* files = FileUtils::getInstance();
    if (files != nullptr && files->isFileExist(alphaPath)) {
        request.alphaLoadSuccess = request.alphaImage->initWithFullPath(alphaPath);
    }
}

}  // namespace lark
