/*
 * Carries HTTP requests from the main thread to a background thread and brings their outcome back.
 * Each sending becomes a Job, a copy of the request's inputs with room for the result, which
 * either waits in a queue for the single worker or gets a thread of its own. Both ways run the
 * same blocking transfer, and the finished job is then posted to the main thread, where the
 * response is filled and the callback called. Jobs stay listed as in flight until that delivery,
 * which is how cancel finds them. The queues, the cookie jar, the certificate setting and the
 * timeouts each have their own mutex.
 */
#include "lark/network/HttpClient.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "lark/base/CaughtWork.h"
#include "lark/base/InjectedFailure.h"
#include "lark/base/Log.h"
#include "lark/base/MainThreadQueue.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ThreadStart.h"
#include "lark/network/HttpAsynConnection.h"
#include "lark/network/HttpSharedStore.h"
#include "lark/platform/FileUtils.h"

namespace lark {
namespace network {

namespace {

// Failure texts keep at most this many bytes.
constexpr size_t kErrorTextLimit = 255;

// How long the worker watches the queue after a request before sleeping.
constexpr auto kWatchBeforeSleep = std::chrono::microseconds(200);

// No lock guards this pointer: getInstance alone reads and writes it, on the main thread.
HttpClient* sharedClient = nullptr;

// Gives null for a type without a method text, which performRequest turns into a refusal.
const char* methodText(HttpRequest::Type type) {
    switch (type) {
        case HttpRequest::Type::GET:
            return "GET";
        case HttpRequest::Type::POST:
            return "POST";
        case HttpRequest::Type::PUT:
            return "PUT";
        case HttpRequest::Type::DELETE:
            return "DELETE";
        default:
            return nullptr;
    }
}

// The explicit length 3 keeps the NUL in the search set; built from the bare literal, the string
// would end before it and hold only CR and LF.
bool holdsLineBreakOrNul(const std::string& text) {
    return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

}  // namespace

// Ownership is shared between the in-flight map, a queue and the carrying thread, so a job
// outlives whichever lets go first. The inputs are filled before the hand-over and the outcome is
// written by the carrying thread before the job is handed back, so these fields need no lock. Only
// the cancelled flag is used from both sides during a transfer, hence the atomic.
struct HttpClient::Job {
    // Main thread only: never touched by the thread carrying the job out.
    HttpRequest* request = nullptr;
    // Created by makeJob and released by deliver, whether or not the job was cancelled.
    HttpResponse* response = nullptr;

    // What was handed over.
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    std::string url;
    std::vector<std::string> headers;
    std::vector<char> body;

    // Set on the main thread by cancel; the transfer's progress check reads
    // it.
    std::atomic<bool> cancelled{false};

    // The outcome.
    bool succeeded = false;
    // Stays -1 for every refusal and connection failure, because performRequest sets it only once
    // a response has come in.
    int64_t responseCode = -1;
    std::string errorText;
    std::string headerText;
    std::vector<char> data;
};

// An allocation that fails gives null here, and the next call tries again.
HttpClient* HttpClient::getInstance() {
    if (sharedClient == nullptr) {
        sharedClient = new (std::nothrow) HttpClient();
    }
    return sharedClient;
}

HttpClient::HttpClient() {
    // libcurl is initialised here, on the main thread, before any request
    // thread exists.
    HttpSharedStore::get();
}

HttpClient::~HttpClient() {
    std::lock_guard<std::mutex> lock(_cookieMutex);
    if (_cookie != nullptr && !_cookie->getCookieFileName().empty()) _cookie->writeCookieFile();
}

// performRequest reads the value when a transfer begins, not when the request is sent, so a change
// also reaches jobs still queued. For example, 45 is kept as 45, while 0 and -5 both become 30.
void HttpClient::setTimeoutForConnect(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    // 0 would leave a request to a silent server, and the queue behind it,
    // waiting for ever.
    _timeoutForConnect = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

int HttpClient::getTimeoutForConnect() {
    std::lock_guard<std::mutex> lock(_timeoutForConnectMutex);
    return _timeoutForConnect;
}

void HttpClient::setTimeoutForRead(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    _timeoutForRead = seconds;
}

int HttpClient::getTimeoutForRead() {
    std::lock_guard<std::mutex> lock(_timeoutForReadMutex);
    return _timeoutForRead;
}

// The file is read into a new jar before the lock is taken, so a transfer that needs the cookies
// waits only for the pointer exchange.
void HttpClient::setCookieFileName(const std::string& fileName) {
    std::unique_ptr<HttpCookie> jar;
    if (!fileName.empty()) {
        jar.reset(new HttpCookie());
        jar->setCookieFileName(fileName);
        jar->readFile();
    }
    std::lock_guard<std::mutex> lock(_cookieMutex);
    _cookie = std::move(jar);
}

std::string HttpClient::getCookieFileName() {
    std::lock_guard<std::mutex> lock(_cookieMutex);
    return _cookie != nullptr ? _cookie->getCookieFileName() : std::string();
}

void HttpClient::setCertificateFileName(const std::string& fileName) {
    std::string path;
    if (!fileName.empty()) {
        // Without a dot, rfind gives npos and substr keeps the whole name: "ca.pem", "ca.crt" and
        // "ca" all become "ca.der".
        const size_t dot = fileName.rfind('.');
        const std::string resource = fileName.substr(0, dot) + ".der";
        path = FileUtils::getInstance()->fullPathForFilename(resource);
        if (path.empty() || !FileUtils::getInstance()->isFileExist(path)) {
            log("HttpClient::setCertificateFileName: no certificate %s; requests will fail until one is "
                "given",
                printableName(resource).c_str());
            // The path must not stay empty here: an empty one means the system's anchors, so a
            // missing certificate would silently widen trust instead of failing the requests.
            path = resource;
        }
    }
    // Name and path change under one lock, so a transfer never picks up the path while the two
    // disagree.
    std::lock_guard<std::mutex> lock(_sslCaFilenameMutex);
    _sslCaFilename = fileName;
    _sslCaPath = path;
}

std::string HttpClient::getCertificateFileName() {
    std::lock_guard<std::mutex> lock(_sslCaFilenameMutex);
    return _sslCaFilename;
}

// Copies everything the transfer needs, so later changes to the request do not reach a job already
// made. The retain is matched by the release in deliver, so each job made must be delivered
// exactly once. A request sent twice gets two jobs and two map entries under the same key.
std::shared_ptr<HttpClient::Job> HttpClient::makeJob(HttpRequest* request) {
    auto job = std::make_shared<Job>();
    request->retain();
    job->request = request;
    job->response = new HttpResponse(request);
    job->type = request->getRequestType();
    job->url = request->getUrl();
    job->headers = request->getHeaders();
    job->body = request->getRequestData();
    _inFlight.emplace(request, job);
    return job;
}

void HttpClient::send(HttpRequest* request) {
    startWorkerOnce();
    if (request == nullptr) return;
    std::shared_ptr<Job> job = makeJob(request);
    if (!_workerStarted) {
        // Nothing would ever take it from the queue; the next send tries
        // to start the worker again.
        failUnstarted(std::move(job), _workerStartFailure);
        return;
    }
    {
        // The count is updated under the same lock as the queue, so the two agree whenever the
        // lock is free. The notification comes after unlocking, so the woken worker does not run
        // straight into a held mutex.
        std::lock_guard<std::mutex> lock(_requestQueueMutex);
        _requestQueue.push_back(std::move(job));
        _queuedCount.store(_requestQueue.size(), std::memory_order_release);
    }
    _sleepCondition.notify_one();
}

void HttpClient::sendOnOwnThread(HttpRequest* request) {
    if (request == nullptr) return;
    std::shared_ptr<Job> job = makeJob(request);
    std::string cause;
    if (!ThreadStart::startDetached(
            "HttpClient", [this, job] { networkThreadAlone(job); },
            // A thread that fails before its request's own guard fails the
            // request all the same.
            [this, job](const char* thrown) mutable {
                failThrown(*job, thrown);
                handBack(job, [this](std::shared_ptr<Job>& done) {
                    MainThreadQueue::post([this, done] { deliver(*done); }, "HttpClient");
                });
            },
            &cause)) {
        failUnstarted(std::move(job), cause);
    }
}

// The job still has its initial outcome, not succeeded and code -1, so only the error text is
// needed. The posted closure holds the job until deliver has run.
void HttpClient::failUnstarted(std::shared_ptr<Job> job, const std::string& cause) {
    job->errorText = ("cannot start a thread for the request: " + cause).substr(0, kErrorTextLimit);
    log("HttpClient: the request to %s failed: %s", printableName(job->url).c_str(), job->errorText.c_str());
    // Later, as every response: the caller is still inside its send.
    MainThreadQueue::post([this, job] { deliver(*job); }, "HttpClient");
}

// Only flags are set here; the map entries stay until deliver removes them. A request sent three
// times has all three jobs flagged.
void HttpClient::cancel(HttpRequest* request) {
    auto range = _inFlight.equal_range(request);
    if (range.first == range.second) return;
    for (auto it = range.first; it != range.second; ++it) it->second->cancelled.store(true);
    // What the callback holds goes now; the request itself stays with its
    // jobs until their transfers have stopped.
    request->setResponseCallback(HttpResponseCallback());
    request->setResponseCallback(nullptr, nullptr);
}

void HttpClient::startWorkerOnce() {
    if (_workerStarted) return;
    _workerStarted = ThreadStart::startDetached(
        "HttpClient", [this] { runWorker(); },
        // The worker is gone: the next send starts another, which takes
        // the requests still queued.
        [this](const char*) { _workerStarted = false; }, &_workerStartFailure);
}

// One handle lives as long as the loop, so a request can reuse connections left open by earlier
// ones.
void HttpClient::runWorker() {
    HttpConnectionHandle handle;
    for (;;) {
        std::shared_ptr<Job> job;
        // A caller answering one response with the next request is served
        // without the worker falling asleep in between: waking a sleeping
        // thread costs more than a short watch.
        const auto watchUntil = std::chrono::steady_clock::now() + kWatchBeforeSleep;
        // This unlocked read is only a hint to stop watching early; the locked wait below decides
        // whether there is work.
        while (_queuedCount.load(std::memory_order_acquire) == 0 &&
               std::chrono::steady_clock::now() < watchUntil) {
            std::this_thread::yield();
        }
        {
            std::unique_lock<std::mutex> lock(_requestQueueMutex);
            // The predicate covers both a spurious wake-up and a notification sent before the
            // worker began to wait.
            _sleepCondition.wait(lock, [this] { return !_requestQueue.empty(); });
            job = std::move(_requestQueue.front());
            _requestQueue.pop_front();
            _queuedCount.store(_requestQueue.size(), std::memory_order_release);
        }
        carryOut(job, handle, [this](std::shared_ptr<Job>& done) {
            {
                std::lock_guard<std::mutex> lock(_responseQueueMutex);
                _responseQueue.push_back(std::move(done));
            }
            MainThreadQueue::post([this] { deliverNextResponse(); }, "HttpClient");
        });
    }
}

// The hand-back given to carryOut does nothing, so the job is still held after the inner block.
// That block ends the handle's life first, and only then is the response posted.
void HttpClient::networkThreadAlone(std::shared_ptr<Job> job) {
    {
        HttpConnectionHandle handle;
        carryOut(job, handle, [](std::shared_ptr<Job>&) {});
    }
    handBack(job, [this](std::shared_ptr<Job>& done) {
        MainThreadQueue::post([this, done] { deliver(*done); }, "HttpClient");
    });
}

template <class HandBack>
void HttpClient::carryOut(std::shared_ptr<Job>& job, HttpConnectionHandle& handle, HandBack handBackJob) {
    runCaught(
        nullptr,
        [this, &job, &handle] {
            // Stands inside the guarded work, so anything thrown here reaches failThrown just as
            // an exception from performRequest does.
            InjectedFailure::at("HttpClient.request");
            performRequest(*job, handle);
        },
        [&job](const char* cause) { failThrown(*job, cause); });
    handBack(job, handBackJob);
}

template <class HandBack>
void HttpClient::handBack(std::shared_ptr<Job>& job, HandBack handBackJob) {
    // Handing back allocates too. Tried once more after a failure: the
    // caller waits for this response, however it ended.
    for (int attempt = 0; attempt < 2 && job; ++attempt) {
        if (runCaught("HttpClient: handing back a response", [&] { handBackJob(job); })) return;
    }
}

// The exception may come late, for instance while the header text is built after the code was set
// to 200, so every part of the outcome is reset. Swapping with an empty vector gives the body's
// memory back, which clear would not. A cause of 300 bytes is cut to 255 in the error text but
// logged whole.
void HttpClient::failThrown(Job& job, const char* cause) {
    job.succeeded = false;
    job.responseCode = -1;
    job.headerText.clear();
    std::vector<char>().swap(job.data);
    job.errorText.assign(cause, std::min(std::strlen(cause), kErrorTextLimit));
    log("HttpClient: the request to %s failed: %s", printableName(job.url).c_str(), cause);
}

// The lock is released before deliver, so a slow callback does not keep the worker from queueing
// its next response.
void HttpClient::deliverNextResponse() {
    std::shared_ptr<Job> job;
    {
        std::lock_guard<std::mutex> lock(_responseQueueMutex);
        if (_responseQueue.empty()) return;
        job = std::move(_responseQueue.front());
        _responseQueue.pop_front();
    }
    deliver(*job);
}

// The map entry goes before the callback runs, so a callback that sends the same request again
// adds a fresh entry, and a later cancel does not meet this finished job. The caller must hold its
// own shared pointer, since the erase drops the map's.
void HttpClient::deliver(Job& job) {
    HttpResponse* response = job.response;
    HttpRequest* request = job.request;
    auto range = _inFlight.equal_range(request);
    for (auto it = range.first; it != range.second; ++it) {
        // Several jobs can share the request as key, so the job's address picks the right entry.
        if (it->second.get() == &job) {
            _inFlight.erase(it);
            break;
        }
    }
    // Checked at the last moment, so a cancel arriving after the transfer finished still
    // suppresses the callback.
    if (job.cancelled.load()) {
        response->release();
        request->release();
        return;
    }
    response->setSucceed(job.succeeded);
    response->setResponseCode(job.responseCode);
    response->setErrorBuffer(job.errorText);
    response->getResponseHeader()->assign(job.headerText.begin(), job.headerText.end());
    response->getResponseData()->swap(job.data);
    // A callback function wins over a target and selector; with neither, the outcome is dropped.
    if (request->getCallback()) {
        request->getCallback()(this, response);
    } else if (request->getTarget() != nullptr && request->getSelector() != nullptr) {
        (request->getTarget()->*request->getSelector())(this, response);
    }
    // The client's references go only after the callback has returned, so both objects stay alive
    // throughout it.
    response->release();
    request->release();
}

// Each early return leaves the job not succeeded with code -1; succeeded is set on the last line
// only.
void HttpClient::performRequest(Job& job, HttpConnectionHandle& handle) {
    auto refuse = [&job](const std::string& why) {
        job.errorText = why.substr(0, kErrorTextLimit);
        log("HttpClient: the request to %s is refused: %s", printableName(job.url).c_str(), why.c_str());
    };

    // A job cancelled while queued ends here without opening a connection.
    if (job.cancelled.load()) {
        job.errorText = "cancelled";
        return;
    }
    HttpPlatformRequest platform;
    platform.cancelled = &job.cancelled;
    const char* method = methodText(job.type);
    if (method == nullptr) {
        refuse("unknown request method " + std::to_string(static_cast<int>(job.type)));
        return;
    }
    // libcurl reads the URL up to its first NUL: the rest would be dropped
    // without a word and another resource requested.
    if (job.url.find('\0') != std::string::npos) {
        refuse("the URL holds a NUL byte");
        return;
    }
    platform.method = method;
    platform.url = job.url;
    for (const std::string& text : job.headers) {
        // A line break would end the field early and let the rest of the text go out as further
        // header lines.
        if (holdsLineBreakOrNul(text)) {
            refuse("a header holds a line break or NUL");
            return;
        }
        // Only the first colon splits: "Host: a:80" gives the name "Host" and the value " a:80",
        // leading space included. Text without a colon serves as both name and value.
        const size_t colon = text.find(':');
        const std::string name = colon == std::string::npos ? text : text.substr(0, colon);
        const std::string value = colon == std::string::npos ? text : text.substr(colon + 1);
        if (name.empty()) {
            refuse("a header has no name");
            return;
        }
        platform.headers.emplace_back(name, value);
    }
    // Moving the body avoids a copy, and nothing reads it from the job afterwards. A body set on a
    // GET or DELETE is not sent.
    if ((job.type == HttpRequest::Type::POST || job.type == HttpRequest::Type::PUT) && !job.body.empty()) {
        platform.hasBody = true;
        platform.body = std::move(job.body);
    }
    platform.timeoutSeconds = getTimeoutForConnect();
    platform.deadlineSeconds = platform.timeoutSeconds;
    {
        // The lock covers only the copying of cookies, not the transfer, which could otherwise
        // block setCookieFileName on the main thread for the whole timeout.
        std::lock_guard<std::mutex> lock(_cookieMutex);
        if (_cookie != nullptr) {
            for (const CookieRecord& record : _cookie->findCookiesForUrl(job.url)) {
                platform.cookies.push_back(HttpCookie::formatLine(record));
            }
        }
    }

    HttpAsynConnection connection(job.url);
    {
        std::lock_guard<std::mutex> lock(_sslCaFilenameMutex);
        connection.setSslFile(_sslCaPath);
    }
    connection.startRequest(platform, handle);

    {
        // The jar may have been replaced or dropped during the transfer, so it is looked up again
        // and the cookies go to whichever is current.
        std::lock_guard<std::mutex> lock(_cookieMutex);
        if (_cookie != nullptr) {
            bool stored = false;
            for (const std::string& line : connection.getCookieLines()) {
                CookieRecord record;
                // storeCookie stands left of the || so that it runs for every record; the other
                // way round, the first stored cookie would short-circuit the rest.
                if (HttpCookie::parseLine(line, &record)) stored = _cookie->storeCookie(record) || stored;
            }
            if (stored) _cookie->writeCookieFile();
        }
    }

    if (connection.hasConnError()) {
        job.errorText = connection.getConnError().substr(0, kErrorTextLimit);
        // Whoever cancelled it hears nothing more of it.
        if (!job.cancelled.load()) {
            log("HttpClient: the request to %s failed: %s", printableName(job.url).c_str(),
                job.errorText.c_str());
        }
        return;
    }
    // Any HTTP status counts as success here: a 404 is delivered as succeeded with code 404, and
    // callers must look at the code.
    job.responseCode = connection.getResponseCode();
    std::string header =
        "HTTP/1.1 " + std::to_string(job.responseCode) + " " + connection.getStatusString() + "\n";
    for (const auto& field : connection.getResponseHeader())
        header += field.first + ": " + field.second + "\n";
    // Drops the last line feed, giving for example "HTTP/1.1 200 OK\nContent-Type: text/html"; the
    // status line ensures there is one to drop.
    header.pop_back();
    job.headerText = std::move(header);
    job.data = connection.takeResponseData();
    job.succeeded = true;
}

}  // namespace network
}  // namespace lark
