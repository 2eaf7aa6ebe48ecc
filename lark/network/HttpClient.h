// The process-wide HTTP client. A caller fills an HttpRequest and hands it
// over with send (one worker thread, requests carried out one at a time in
// the order sent) or sendOnOwnThread (a thread per request, in parallel);
// the response always arrives through the request's callback on the main
// thread, through the director's scheduler.
//
// The worker threads never touch a request or response object: the client
// copies what it sends when a request is handed over (on the main thread),
// the thread carries out that copy, and the main thread fills the response
// from the outcome just before the callback. Reference counts therefore
// change on the main thread only.
//
// Requests the client refuses (an unknown method, a header with a line
// break or NUL, a URL holding a NUL or not http or https) fail like an
// unreachable host: succeeded false, code -1, an error text, a log line.
//
// Time: the timeout bounds the whole request, connecting included: it ends,
// whatever it has received, once it has taken that long. A server
// trickling its body, or one that accepts and never answers, therefore
// holds the send queue for the timeout at most. No request goes without
// one: a timeout of 0 or less means the default of 30 seconds.
//
// Threads: a thread the system refuses to start fails its request like an
// unreachable host, with the cause as its error text, delivered on the main
// thread as every response is.
//
// Cookies: every request takes part in one shared cookie store (responses
// set cookies, later matching requests send them). With a cookie file name,
// the client also keeps its own jar, read from that file when the name is
// given and written back whenever a response changes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "lark/network/HttpCookie.h"
#include "lark/network/HttpRequest.h"
#include "lark/network/HttpResponse.h"

namespace lark {
namespace network {

class HttpConnectionHandle;

class HttpClient {
public:
    // Main thread. Created on the first call; lives as long as the process.
    static HttpClient* getInstance();

    // Main thread. Starts the worker when it is not running; a null request
    // is then ignored.
    void send(HttpRequest* request);
    // Main thread. Carries the request out on a thread of its own.
    void sendOnOwnThread(HttpRequest* request);
    // Main thread. Every sending of the request still in flight is
    // cancelled: its transfer stops at its next progress check (within about
    // a second), its callback is never called, and the client lets go of the
    // callback and its target at once. The client releases the request once
    // the transfer has stopped. A request not in flight is ignored.
    void cancel(HttpRequest* request);

    static constexpr int kDefaultTimeoutSeconds = 30;

    // Seconds a whole request may take, connecting included; 0 or less
    // sets kDefaultTimeoutSeconds. The getter gives what requests get.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect();
    // Kept for callers; no request reads it.
    void setTimeoutForRead(int seconds);
    int getTimeoutForRead();

    // Main thread. A non-empty name gives the client a jar holding the
    // cookies of that file (the file need not exist yet); an empty name
    // drops the jar.
    void setCookieFileName(const std::string& fileName);
    std::string getCookieFileName();

    // Main thread. The certificate the client trusts alone: a resource whose
    // name is this name up to its last '.', followed by ".der". Empty (the
    // default) leaves trust to the system's anchors. Host names are verified
    // either way.
    void setCertificateFileName(const std::string& fileName);
    std::string getCertificateFileName();

    virtual ~HttpClient();

    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // One request in flight (defined in HttpClient.cpp).
    struct Job;

private:
    HttpClient();

    void startWorkerOnce();
    void runWorker();
    void networkThreadAlone(std::shared_ptr<Job> job);
    void performRequest(Job& job, HttpConnectionHandle& handle);
    // Performs the job; one whose transfer throws (an allocation failure)
    // fails with the cause as its error text. Either way the job is then
    // handed back with `handBackJob(job)`, so that its caller hears of it.
    template <class HandBack>
    void carryOut(std::shared_ptr<Job>& job, HttpConnectionHandle& handle, HandBack handBackJob);
    template <class HandBack>
    void handBack(std::shared_ptr<Job>& job, HandBack handBackJob);
    static void failThrown(Job& job, const char* cause);
    void deliverNextResponse();
    void deliver(Job& job);
    std::shared_ptr<Job> makeJob(HttpRequest* request);
    // Fails a job whose thread could not be started and delivers it later.
    void failUnstarted(std::shared_ptr<Job> job, const std::string& cause);

    std::atomic<bool> _workerStarted{false};
    // Why the worker could not be started, the last time it was tried.
    std::string _workerStartFailure;

    // Main thread only: the jobs sent and not yet delivered.
    std::unordered_multimap<HttpRequest*, std::shared_ptr<Job>> _inFlight;

    std::mutex _timeoutForConnectMutex;
    int _timeoutForConnect = kDefaultTimeoutSeconds;
    std::mutex _timeoutForReadMutex;
    int _timeoutForRead = 60;

    std::mutex _requestQueueMutex;
    std::deque<std::shared_ptr<Job>> _requestQueue;
    // The queue's length, read by the worker without the lock.
    std::atomic<size_t> _queuedCount{0};
    std::condition_variable _sleepCondition;

    std::mutex _responseQueueMutex;
    std::deque<std::shared_ptr<Job>> _responseQueue;

    std::mutex _cookieMutex;
    std::unique_ptr<HttpCookie> _cookie;

    std::mutex _sslCaFilenameMutex;
    std::string _sslCaFilename;
    std::string _sslCaPath;
};

}  // namespace network
}  // namespace lark
