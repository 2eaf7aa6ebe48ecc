// 1,000 sequential small GET requests to the local HTTP peer, through the
// HTTP client (queued on its worker, answered on the main thread) and
// through curl_easy_perform in a loop on one reused handle, in the same run.
// Each iteration measures both and reports them with their ratio
// (client_ms / curl_ms); the time of the iteration is the client's.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "lark/base/MainThreadQueue.h"
#include "lark/base/Scheduler.h"
#include "lark/network/HttpAsynConnection.h"
#include "lark/network/HttpClient.h"
#include "tests/network/NetworkPeerDir.h"
#include "tests/support/PeerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

// All three timed loops use this count, so their totals compare directly; with 1,000 requests, a
// total of 250 ms also reads as 250 microseconds a request.
constexpr int kRequests = 1000;

// libcurl may hand over one response in several pieces, so this appends. Returning anything but
// size * count would make libcurl abort the transfer with a write error.
size_t keep(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

// Creating and cleaning up the handle fall outside the timed span, but connecting for the first
// request falls inside it. A failed request is only printed: the loop goes on and its time still
// counts.
double curlLoopMs(const std::string& url) {
    CURL* handle = curl_easy_init();
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &keep);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    // Keeps libcurl from using signals for its timeouts, which matters in a process that also runs
    // the client's worker thread.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        // Without this the second response would leave "okok" in the body and fail the comparison
        // below.
        body.clear();
        if (curl_easy_perform(handle) != CURLE_OK || body != "ok")
            std::fprintf(stderr, "curl request %d failed\n", i);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    curl_easy_cleanup(handle);
    return ms;
}

// The connection object alone on the calling thread: the client's cost
// without the hand-over between threads.
double connectionMs(const std::string& url) {
    // Declared outside the loop, so one handle serves every request while the connection object is
    // new each time.
    lark::network::HttpConnectionHandle handle;
    lark::network::HttpPlatformRequest request;
    request.method = "GET";
    request.url = url;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        lark::network::HttpAsynConnection connection(url);
        connection.startRequest(request, handle);
        // The result is read straight after startRequest, with no waiting; 2 is the length of the
        // "ok" body.
        if (connection.hasConnError() || connection.getResponseData().size() != 2) {
            std::fprintf(stderr, "connection request %d failed\n", i);
        }
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Keeps one request in flight at a time. The scheduler passed in must be the one set on
// MainThreadQueue, since the wait below ends only when an update delivers the response.
double clientMs(const std::string& url, lark::Scheduler* scheduler) {
    using lark::network::HttpClient;
    using lark::network::HttpRequest;
    using lark::network::HttpResponse;
    HttpClient* client = HttpClient::getInstance();
    bool delivered = false;
    bool ok = true;
    const auto start = Clock::now();
    for (int i = 0; i < kRequests; ++i) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        // Cleared before sending, or the wait would fall through on the previous request's answer.
        delivered = false;
        // Captures locals by reference, which holds because the loop does not move on until the
        // callback has run. Once false, ok stays false.
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            delivered = true;
            ok = ok && response->getResponseCode() == 200 && response->getResponseData()->size() == 2;
        });
        client->send(request);
        request->release();
        // A frame loop with no frame to wait for: updates back to back.
        while (!delivered) {
            scheduler->update(0.0f);
            std::this_thread::yield();
        }
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!ok) std::fprintf(stderr, "a client request failed\n");
    return ms;
}

void BM_SequentialSmallRequests(benchmark::State& state) {
    lark::test::PeerProcess peer({"python3", "-B", lark::test::networkPeerDir() + "/http_peer.py"}, 600);
    if (!peer.running()) {
        state.SkipWithError("the HTTP peer did not start");
        return;
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/small";
    auto* scheduler = new lark::Scheduler();
    // Kept so that the queue can be pointed back to it before the benchmark's own scheduler is
    // released.
    lark::Scheduler* previous = lark::MainThreadQueue::getScheduler();
    lark::MainThreadQueue::setScheduler(scheduler);
    // Warm both paths: connections open, the worker running.
    curlLoopMs(url);
    clientMs(url, scheduler);
    double curlTotal = 0.0;
    double clientTotal = 0.0;
    double connectionTotal = 0.0;
    for (auto _ : state) {
        const double curl = curlLoopMs(url);
        connectionTotal += connectionMs(url);
        const double client = clientMs(url, scheduler);
        curlTotal += curl;
        clientTotal += client;
        // Takes seconds: a client pass of 250 ms is reported as 0.25.
        state.SetIterationTime(client / 1000.0);
    }
    lark::MainThreadQueue::setScheduler(previous);
    scheduler->release();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["curl_ms"] = curlTotal / iterations;
    state.counters["client_ms"] = clientTotal / iterations;
    state.counters["connection_ms"] = connectionTotal / iterations;
    // A ratio of totals, not a mean of per-iteration ratios: 900 ms over 600 ms gives 1.5.
    state.counters["ratio"] = clientTotal / curlTotal;
    std::printf("%d sequential requests: curl_easy_perform loop %.1f ms, HttpClient %.1f ms, ratio %.3f\n",
                kRequests, curlTotal / iterations, clientTotal / iterations, clientTotal / curlTotal);
}
// Three iterations of three loops make 9,000 requests, after 2,000 for warming up.
BENCHMARK(BM_SequentialSmallRequests)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
