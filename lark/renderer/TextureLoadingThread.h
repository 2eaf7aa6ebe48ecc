// The texture cache's loading thread: decodes the image files of load
// requests one at a time, in the order they were queued, and hands each back
// through a response queue that the main thread drains.
//
// The thread starts with the object and runs until quit(); it only decodes
// (no GL, no engine objects made or released, no callbacks). When the system
// refuses the thread, each request is decoded on the thread that queues it
// and handed back the same way. The requests stay the caller's: the thread
// holds a pointer to at most one of them while it decodes, so a request may
// be destroyed only once it came back from popResponse() or after quit() has
// returned.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace lark {

struct TextureLoadRequest;

class TextureLoadingThread {
public:
    TextureLoadingThread();
    // Quits first when quit() has not been called.
    ~TextureLoadingThread();

    // Any thread. Ignored (false) once quit() was called.
    bool enqueue(TextureLoadRequest* request);
    // The oldest decoded request, null when none is waiting.
    TextureLoadRequest* popResponse();

    // Stops taking requests, lets the decode in progress finish and joins the
    // thread. Requests still queued stay undecoded. Call from the thread
    // that owns this object.
    void quit();
    // True once quit() has joined the thread: no response will come anymore.
    bool hasQuit() const { return _joined; }

    TextureLoadingThread(const TextureLoadingThread&) = delete;
    TextureLoadingThread& operator=(const TextureLoadingThread&) = delete;

private:
    void run();
    // The next request, or null once quitting.
    TextureLoadRequest* waitForRequest();
    static void decode(TextureLoadRequest& request);

    std::mutex _requestMutex;
    std::condition_variable _sleepCondition;
    std::deque<TextureLoadRequest*> _requestQueue;
    bool _needQuit = false;

    std::mutex _responseMutex;
    std::deque<TextureLoadRequest*> _responseQueue;

    bool _joined = false;
    // Last: the thread starts once everything it reads is in place.
    std::thread _thread;
};

}  // namespace lark
