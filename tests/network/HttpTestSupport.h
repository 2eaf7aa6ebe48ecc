// What the HTTP tests share: the Python peer (tests/network/peers), a
// scheduler standing in for the main thread's, requests sent and waited
// for, and certificates made with the openssl command.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/MainThreadQueue.h"
#include "lark/base/Scheduler.h"
#include "lark/network/HttpClient.h"
#include "tests/network/NetworkPeerDir.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PythonPeer.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

// The HTTP peer; `tlsArgs` are {"--tls", cert, key} for HTTPS.
class HttpPeer {
public:
    explicit HttpPeer(const std::vector<std::string>& tlsArgs = {}) {
        std::vector<std::string> argv = {"python3", "-B", networkPeerDir() + "/http_peer.py"};
        argv.insert(argv.end(), tlsArgs.begin(), tlsArgs.end());
        _process.reset(new PeerProcess(argv, 300));
    }
    bool running() const { return _process->running(); }
    int port() const { return _process->port(); }
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return (_tls ? "https://" : "http://") + host + ":" + std::to_string(port()) + path;
    }
    void setTls(bool tls) { _tls = tls; }

private:
    std::unique_ptr<PeerProcess> _process;
    bool _tls = false;
};

// A response as the callback saw it (the response is released after it).
struct Outcome {
    bool delivered = false;
    bool succeeded = false;
    int64_t code = 0;
    std::string error;
    std::string header;
    std::string body;
    std::string tag;
    std::thread::id thread;
};

inline Outcome outcomeOf(network::HttpResponse* response) {
    Outcome outcome;
    outcome.delivered = true;
    outcome.succeeded = response->isSucceed();
    outcome.code = response->getResponseCode();
    outcome.error = response->getErrorBuffer();
    outcome.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
    outcome.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
    outcome.tag = response->getHttpRequest()->getTag();
    outcome.thread = std::this_thread::get_id();
    return outcome;
}

// Installs a scheduler of its own as the main thread's for the test, and
// runs it on the calling thread until a condition holds.
class MainThreadPump {
public:
    MainThreadPump() : _previous(MainThreadQueue::getScheduler()), _scheduler(new Scheduler()) {
        MainThreadQueue::setScheduler(_scheduler);
    }
    ~MainThreadPump() {
        MainThreadQueue::setScheduler(_previous);
        _scheduler->release();
    }
    MainThreadPump(const MainThreadPump&) = delete;
    MainThreadPump& operator=(const MainThreadPump&) = delete;

    // Runs updates until done() or the limit; false on the limit.
    bool runUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            _scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void runOnce() { _scheduler->update(0.0f); }

private:
    Scheduler* _previous;
    Scheduler* _scheduler;
};

// A fixture whose suite shares one plain HTTP peer (starting Python is
// most of a request test's time) and runs a main-thread pump per test.
class HttpPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new HttpPeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(peer->running()) << "the HTTP peer did not start"; }

    static inline HttpPeer* peer = nullptr;
    MainThreadPump pump;
};

// A request of the given method, URL, headers and body.
inline network::HttpRequest* makeRequest(network::HttpRequest::Type type, const std::string& url,
                                         const std::vector<std::string>& headers = {},
                                         const std::string& body = std::string()) {
    auto* request = new network::HttpRequest();
    request->setRequestType(type);
    request->setUrl(url);
    request->setHeaders(headers);
    if (!body.empty()) request->setRequestData(body.data(), body.size());
    return request;
}

// Sends the request (its creator's reference is dropped here) and runs the
// pump until its response has been delivered.
inline Outcome sendAndWait(MainThreadPump& pump, network::HttpRequest* request, bool ownThread = false) {
    Outcome outcome;
    request->setResponseCallback(
        [&outcome](network::HttpClient*, network::HttpResponse* response) { outcome = outcomeOf(response); });
    network::HttpClient* client = network::HttpClient::getInstance();
    if (ownThread) {
        client->sendOnOwnThread(request);
    } else {
        client->send(request);
    }
    request->release();
    EXPECT_TRUE(pump.runUntil([&outcome] { return outcome.delivered; })) << "no response delivered";
    return outcome;
}

inline Outcome fetch(MainThreadPump& pump, const std::string& url) {
    return sendAndWait(pump, makeRequest(network::HttpRequest::Type::GET, url));
}

// A self-signed certificate for `names` (subjectAltName entries such as
// "DNS:localhost,IP:127.0.0.1"), with its key, as <stem>.pem, <stem>.key and
// the DER form <stem>.der in the folder.
inline bool makeCertificate(const TempDir& dir, const std::string& stem, const std::string& names) {
    const std::string pem = dir / (stem + ".pem");
    const std::string key = dir / (stem + ".key");
    const std::string der = dir / (stem + ".der");
    const std::string make =
        "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=lark-test -keyout " + shellQuote(key) +
        " -out " + shellQuote(pem) + " -addext " + shellQuote("subjectAltName=" + names) + " 2>/dev/null";
    const std::string convert =
        "openssl x509 -in " + shellQuote(pem) + " -outform DER -out " + shellQuote(der) + " 2>/dev/null";
    return std::system(make.c_str()) == 0 && std::system(convert.c_str()) == 0;
}

}  // namespace test
}  // namespace lark
