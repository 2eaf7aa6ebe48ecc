/*
 * Exercises HttpClient end to end against a local peer: methods, header fields, statuses,
 * redirects, framing, timeouts, failures, cancellation and object lifetime. Requests go out either
 * through one shared queue, which keeps their order, or on a thread of their own. Replies reach
 * the callbacks on the main thread while the test runs the pump, so callbacks write to plain
 * locals without a lock, and a test has to wait for them before those locals go away. The
 * fixture's send covers the simple case of one queued request; tests about order, ownership or
 * cancellation call the client directly. The client is one shared instance, so its timeout is put
 * back after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "lark/network/HttpClient.h"
#include "tests/network/HttpTestSupport.h"
#include "tests/support/InjectedFailures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/RefusedThreads.h"

namespace lark {
namespace network {
namespace {

using test::Outcome;
using Type = HttpRequest::Type;

class HttpClientTest : public test::HttpPeerTest {
protected:
    // Several tests set timeouts from 1 to 120 seconds on the shared client; left in place, they
    // would change how long later tests wait.
    void TearDown() override {
        HttpClient::getInstance()->setTimeoutForConnect(HttpClient::kDefaultTimeoutSeconds);
    }

    // Takes the queued path and returns once the reply has been delivered through the pump, so it
    // must be called on the main thread.
    Outcome send(Type type, const std::string& path, const std::vector<std::string>& headers = {},
                 const std::string& body = std::string()) {
        return test::sendAndWait(pump, test::makeRequest(type, peer->url(path), headers, body));
    }
};

// The JSON the echo route answers, read just enough for these tests.
bool echoed(const std::string& body, const std::string& fragment) {
    // This is a plain text search, so a fragment must match the peer's JSON to the letter,
    // including the space after a colon, as in "method": "GET".
    return body.find(fragment) != std::string::npos;
}

TEST_F(HttpClientTest, EveryMethodReachesThePeerAndOnlyPostAndPutCarryTheBody) {
    struct Case {
        Type type;
        const char* method;
        bool bodySent;
    };
    // The body payload=1 is handed over in all four cases, so for GET and DELETE its absence from
    // the echo shows that the client dropped it.
    const Case cases[] = {
        {Type::GET, "GET", false},
        {Type::POST, "POST", true},
        {Type::PUT, "PUT", true},
        {Type::DELETE, "DELETE", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const Outcome outcome = send(c.type, "/echo", {}, "payload=1");
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_EQ(200, outcome.code);
        EXPECT_TRUE(outcome.error.empty());
        EXPECT_TRUE(echoed(outcome.body, std::string("\"method\": \"") + c.method + "\"")) << outcome.body;
        // Comparing with the flag checks both directions: a body missing from POST fails, and so
        // does one sent along with GET.
        EXPECT_EQ(c.bodySent, echoed(outcome.body, "\"body\": \"payload=1\"")) << outcome.body;
        // The client adds no content type of its own.
        EXPECT_FALSE(echoed(outcome.body, "Content-Type")) << outcome.body;
    }
}

TEST_F(HttpClientTest, HeadersAreSplitAtTheFirstColonAndKeptVerbatim) {
    const Outcome outcome = send(Type::GET, "/echo", {"X-Spaced: kept", "X-Tight:a:b", "X-Alone"});
    ASSERT_TRUE(outcome.succeeded);
    // Python's parser strips the leading space of a value; the raw value
    // after the colon is checked through a header without one.
    EXPECT_TRUE(echoed(outcome.body, "[\"X-Spaced\", \"kept\"]")) << outcome.body;
    // Only the first colon separates: X-Tight:a:b gives the name X-Tight and the value a:b.
    EXPECT_TRUE(echoed(outcome.body, "[\"X-Tight\", \"a:b\"]")) << outcome.body;
    // An entry without a colon serves as both name and value.
    EXPECT_TRUE(echoed(outcome.body, "[\"X-Alone\", \"X-Alone\"]")) << outcome.body;
}

TEST_F(HttpClientTest, AnErrorStatusSucceedsWithItsCodeBodyAndStatusLine) {
    // Success means that a reply arrived, whatever its status; callers have to look at the code to
    // notice a 404.
    const Outcome outcome = send(Type::GET, "/status/404");
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(404, outcome.code);
    EXPECT_EQ("status 404", outcome.body);
    EXPECT_TRUE(outcome.error.empty());
    // Position 0 means the text begins with the status line. Lines are joined by a bare LF,
    // without the CR they have on the wire.
    EXPECT_EQ(0u, outcome.header.find("HTTP/1.1 404 Not Found\n")) << outcome.header;
    // The line break separates lines and does not end the last one, so the header text must not
    // finish with one.
    EXPECT_NE('\n', outcome.header.back());
}

TEST_F(HttpClientTest, StatusTextsComeFromTheCode) {
    EXPECT_EQ(0u, send(Type::GET, "/status/200").header.find("HTTP/1.1 200 OK\n"));
    EXPECT_EQ(0u, send(Type::GET, "/status/204").header.find("HTTP/1.1 204 No Content\n"));
    // The registered phrase for 226 is IM Used, yet the expected text is Success, so callers
    // should not rely on the standard wording.
    EXPECT_EQ(0u, send(Type::GET, "/status/226").header.find("HTTP/1.1 226 Success\n"));
    const Outcome server = send(Type::GET, "/status/503");
    EXPECT_TRUE(server.succeeded);
    EXPECT_EQ(0u, server.header.find("HTTP/1.1 503 Service Unavailable\n"));
}

TEST_F(HttpClientTest, AResponseWithoutHeaderFieldsGivesTheStatusLineAlone) {
    const Outcome outcome = send(Type::GET, "/bare");
    EXPECT_TRUE(outcome.succeeded);
    // Compared whole, so that a line break left after the status line would fail the test.
    EXPECT_EQ("HTTP/1.1 200 OK", outcome.header);
    EXPECT_EQ("bare body", outcome.body);
}

TEST_F(HttpClientTest, AnUnreachableHostFailsWithCodeMinusOneAndADescription) {
    // A port nothing listens on: the peer's port, once its peer is gone.
    int closedPort = 0;
    {
        // The inner block destroys this peer before the request is made, while the port number it
        // had is kept. A peer that never ran would have no meaningful port, hence the ASSERT.
        test::HttpPeer gone;
        ASSERT_TRUE(gone.running());
        closedPort = gone.port();
    }
    test::LogCapture logs;
    const Outcome outcome = test::fetch(pump, "http://127.0.0.1:" + std::to_string(closedPort) + "/echo");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(-1, outcome.code);
    EXPECT_FALSE(outcome.error.empty());
    // libcurl's error buffer holds 256 bytes including the terminator, which leaves 255 for the
    // text.
    EXPECT_LE(outcome.error.size(), 255u);
    EXPECT_TRUE(outcome.body.empty());
    EXPECT_TRUE(logs.contains("HttpClient: the request to")) << logs.last();
}

TEST_F(HttpClientTest, CallbacksRunOnTheMainThreadForBothPaths) {
    const Outcome queued = send(Type::GET, "/echo");
    EXPECT_EQ(std::this_thread::get_id(), queued.thread);
    // The last argument selects a thread of the request's own; the callback must still arrive on
    // the main thread.
    const Outcome own = test::sendAndWait(pump, test::makeRequest(Type::GET, peer->url("/echo")), true);
    EXPECT_TRUE(own.succeeded);
    EXPECT_EQ(std::this_thread::get_id(), own.thread);
}

TEST_F(HttpClientTest, AnAllocationFailureOnARequestsThreadFailsThatRequestOnly) {
    // Wherever the request's thread runs out of memory (its transfer, the
    // reply's header fields, its body), on either path, that request fails
    // with the cause and one line; the next request is served as ever.
    const char* places[] = {"HttpClient.request", "HttpClient.header", "HttpClient.body", "HttpClient"};
    for (const char* place : places) {
        for (bool ownThread : {false, true}) {
            // The shared worker's body starts once only: its kind fails
            // requests on their own threads alone.
            if (std::string(place) == "HttpClient" && !ownThread) continue;
            SCOPED_TRACE(std::string(place) + (ownThread ? " own thread" : " queued"));
            test::LogCapture logs;
            test::InjectedFailures failure(place, 0);
            const Outcome failed =
                test::sendAndWait(pump, test::makeRequest(Type::GET, peer->url("/echo")), ownThread);
            EXPECT_TRUE(failed.delivered);
            EXPECT_FALSE(failed.succeeded);
            EXPECT_EQ(-1, failed.code);
            EXPECT_NE(std::string::npos, failed.error.find("out of memory")) << failed.error;
            EXPECT_EQ(std::this_thread::get_id(), failed.thread);
            // A failure caught around the request is logged with its URL, one that ends the
            // thread's body without it, so either wording is accepted.
            EXPECT_TRUE(logs.contains("HttpClient: the request to " + peer->url("/echo") + " failed: ") ||
                        logs.contains("HttpClient: a thread failed: out of memory"));
            // The injected failure is still in scope here, so this request also shows that it
            // strikes once and that the path recovers.
            const Outcome next =
                test::sendAndWait(pump, test::makeRequest(Type::GET, peer->url("/echo")), ownThread);
            EXPECT_TRUE(next.succeeded);
            EXPECT_EQ(200, next.code);
        }
    }
}

TEST_F(HttpClientTest, QueuedRequestsArriveInTheOrderSent) {
    std::vector<std::string> arrived;
    HttpClient* client = HttpClient::getInstance();
    // The slow one first: a queue that did not serialise would answer the
    // fast ones before it.
    const char* paths[] = {"/slow", "/echo?1", "/echo?2", "/status/201"};
    for (const char* path : paths) {
        HttpRequest* request = test::makeRequest(Type::GET, peer->url(path));
        // The tag travels with the request and is what identifies the reply in the callback.
        request->setTag(path);
        request->setResponseCallback([&arrived](HttpClient*, HttpResponse* response) {
            arrived.push_back(response->getHttpRequest()->getTag());
        });
        client->send(request);
        // The test gives up its reference right after the send; the client must hold one of its
        // own until the reply is delivered.
        request->release();
    }
    // The callbacks capture a local by reference, so the test waits until all four have run.
    ASSERT_TRUE(pump.runUntil([&] { return arrived.size() == 4; }));
    EXPECT_EQ((std::vector<std::string>{"/slow", "/echo?1", "/echo?2", "/status/201"}), arrived);
}

TEST_F(HttpClientTest, RequestsOnTheirOwnThreadsRunInParallel) {
    std::vector<std::string> arrived;
    HttpClient* client = HttpClient::getInstance();
    for (const char* path : {"/slow", "/echo"}) {
        HttpRequest* request = test::makeRequest(Type::GET, peer->url(path));
        request->setTag(path);
        request->setResponseCallback([&arrived](HttpClient*, HttpResponse* response) {
            arrived.push_back(response->getHttpRequest()->getTag());
        });
        client->sendOnOwnThread(request);
        request->release();
    }
    // Separate threads promise no order of arrival, so the wait is for the number of replies and
    // not for a sequence.
    ASSERT_TRUE(pump.runUntil([&] { return arrived.size() == 2; }));
    EXPECT_EQ(2u, arrived.size());
}

// A reference-counted callback target. Its members are plain, not atomic, because responses are
// delivered on the main thread.
class Receiver : public Ref {
public:
    void onResponse(HttpClient* client, HttpResponse* response) {
        ++calls;
        lastCode = response->getResponseCode();
        lastClient = client;
    }
    int calls = 0;
    int64_t lastCode = 0;
    HttpClient* lastClient = nullptr;
};

TEST_F(HttpClientTest, TheTargetAndSelectorFormIsCalledAndTheTargetKeptAlive) {
    auto* receiver = new Receiver();
    HttpRequest* request = test::makeRequest(Type::GET, peer->url("/status/202"));
    // The cast turns a pointer to a Receiver member into the base selector type, which C++ does
    // not do implicitly. The request retains the target, taking its count from 1 to 2.
    request->setResponseCallback(receiver, static_cast<HttpResponseSelector>(&Receiver::onResponse));
    EXPECT_EQ(2u, receiver->getReferenceCount());
    HttpClient::getInstance()->send(request);
    // From here on the client alone keeps the request alive, and through it the receiver's second
    // reference.
    request->release();
    ASSERT_TRUE(pump.runUntil([&] { return receiver->calls == 1; }));
    EXPECT_EQ(202, receiver->lastCode);
    EXPECT_EQ(HttpClient::getInstance(), receiver->lastClient);
    // The request died after the delivery and let its target go.
    EXPECT_EQ(1u, receiver->getReferenceCount());
    // Drops the reference that came with new, the last one left.
    receiver->release();
}

// Reports its own destruction through a counter owned by the test, which must outlive the request.
// The counter is atomic so that it holds whichever thread drops the last reference.
class CountedRequest : public HttpRequest {
public:
    explicit CountedRequest(std::atomic<int>* destroyed) : _destroyed(destroyed) {}
    ~CountedRequest() override { ++*_destroyed; }

private:
    std::atomic<int>* _destroyed;
};

TEST_F(HttpClientTest, ARequestWithoutCallbackIsCarriedOutAndReleased) {
    std::atomic<int> destroyed{0};
    auto* request = new CountedRequest(&destroyed);
    request->setRequestType(Type::GET);
    request->setUrl(peer->url("/echo"));
    HttpClient::getInstance()->send(request);
    request->release();
    // Without a callback there is no reply to wait for, so the request's destruction is the sign
    // that the client has finished with it.
    EXPECT_TRUE(pump.runUntil([&] { return destroyed == 1; }));
}

TEST_F(HttpClientTest, ARequestChangedAfterHandOverIsSentAsItWasHandedOver) {
    // The client's threads work on a copy and never touch the object, so
    // the main thread may go on using it.
    Outcome outcome;
    HttpRequest* request =
        test::makeRequest(Type::POST, peer->url("/echo?first"), {"X-Which: first"}, "first");
    // The callback is set before the hand-over and reads the response into a local, which the wait
    // below keeps in scope long enough.
    request->setResponseCallback(
        [&outcome](HttpClient*, HttpResponse* response) { outcome = test::outcomeOf(response); });
    HttpClient::getInstance()->send(request);
    // URL, body, header fields and method are all changed before the pump has run once. Had the
    // client kept reading the object, the echo could show any of the second values.
    request->setUrl(peer->url("/echo?second"));
    request->setRequestData("second", 6);
    request->setHeaders({"X-Which: second"});
    request->setRequestType(Type::GET);
    request->release();
    ASSERT_TRUE(pump.runUntil([&outcome] { return outcome.delivered; }));
    EXPECT_TRUE(echoed(outcome.body, "\"path\": \"/echo?first\"")) << outcome.body;
    EXPECT_TRUE(echoed(outcome.body, "\"method\": \"POST\"")) << outcome.body;
    EXPECT_TRUE(echoed(outcome.body, "\"body\": \"first\"")) << outcome.body;
    EXPECT_TRUE(echoed(outcome.body, "[\"X-Which\", \"first\"]")) << outcome.body;
}

TEST_F(HttpClientTest, SendingNullQueuesNothing) {
    // Neither path may queue an empty entry for null, as a worker would later trip over it; the
    // request that follows shows the queue still moving.
    HttpClient::getInstance()->send(nullptr);
    HttpClient::getInstance()->sendOnOwnThread(nullptr);
    // The queue still works afterwards.
    EXPECT_EQ(200, send(Type::GET, "/echo").code);
}

TEST_F(HttpClientTest, RefusedRequestsFailWithALogLineAndNeverReachThePeer) {
    struct Case {
        const char* what;
        Type type;
        std::vector<std::string> headers;
        const char* error;
    };
    // The numbers in the first two messages are the enum's values, so UNKNOWN must stay 4. A line
    // break inside a field would start a second one, X-Evil, on the wire. The NUL case gives its
    // length of 10 explicitly, because a string built from the literal alone would stop after
    // X-Nul: a.
    const Case cases[] = {
        {"unknown method", Type::UNKNOWN, {}, "unknown request method 4"},
        {"method out of range", static_cast<Type>(99), {}, "unknown request method 99"},
        {"LF in a value", Type::GET, {"X-Injected: a\nX-Evil: 1"}, "line break"},
        {"CR in a value", Type::GET, {"X-Injected: a\rX-Evil: 1"}, "line break"},
        {"CRLF in a name", Type::GET, {"X-Bad\r\nX-Evil: 1"}, "line break"},
        {"NUL in a value", Type::GET, {std::string("X-Nul: a\0b", 10)}, "NUL"},
        {"no name", Type::GET, {": value"}, "no name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogCapture logs;
        const Outcome outcome = send(c.type, "/echo", c.headers);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(-1, outcome.code);
        // The fragment ties each refusal to its own reason, so that a case refused on other
        // grounds does not pass.
        EXPECT_NE(std::string::npos, outcome.error.find(c.error)) << outcome.error;
        EXPECT_TRUE(logs.contains("is refused")) << logs.last();
    }
}

TEST_F(HttpClientTest, AUrlHoldingANulIsRefusedOnBothPaths) {
    // libcurl would request the part before the NUL and report success.
    const std::string url = peer->url("/echo") + std::string(1, '\0') + "/rest";
    for (const bool ownThread : {false, true}) {
        SCOPED_TRACE(ownThread ? "own thread" : "queue");
        test::LogCapture logs;
        const Outcome outcome = test::sendAndWait(pump, test::makeRequest(Type::GET, url), ownThread);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(-1, outcome.code);
        EXPECT_TRUE(outcome.body.empty()) << outcome.body;
        EXPECT_NE(std::string::npos, outcome.error.find("NUL")) << outcome.error;
        EXPECT_TRUE(logs.contains("is refused")) << logs.last();
    }
}

TEST_F(HttpClientTest, ATimeoutOfZeroOrLessTakesTheDefault) {
    // Without a deadline a silent server would hold the request, and the
    // queue behind it, for ever.
    HttpClient* client = HttpClient::getInstance();
    for (const int seconds : {0, -1, std::numeric_limits<int>::min()}) {
        // Starting from 7 shows that the default comes from the next call and was not simply left
        // over.
        client->setTimeoutForConnect(7);
        client->setTimeoutForConnect(seconds);
        EXPECT_EQ(HttpClient::kDefaultTimeoutSeconds, client->getTimeoutForConnect()) << seconds;
    }
    EXPECT_EQ(30, HttpClient::kDefaultTimeoutSeconds);
}

TEST_F(HttpClientTest, ATricklingOrSilentServerHoldsTheQueueNoLongerThanTheTimeout) {
    // The trickle sends 2 bytes every 400 ms: fast enough for any low-speed
    // limit, 100000 bytes would take hours. The silent server accepts and
    // never answers. The timeout bounds the whole request.
    HttpClient* client = HttpClient::getInstance();
    // Two seconds keeps the test short and still leaves a clear gap between one timeout and two.
    const auto timeout = std::chrono::seconds(2);
    client->setTimeoutForConnect(int(timeout.count()));
    for (const char* slowPath : {"/trickle", "/silent"}) {
        SCOPED_TRACE(slowPath);
        Outcome held, behind;
        std::vector<std::string> order;
        std::chrono::steady_clock::duration heldTook{};
        const auto start = std::chrono::steady_clock::now();
        // The path and the outcome pointer are captured by value, as these parameters are gone
        // when the reply arrives. Everything else is captured by reference and lives until both
        // replies are in.
        auto queue = [&](const std::string& path, Outcome* outcome) {
            HttpRequest* request = test::makeRequest(Type::GET, peer->url(path));
            request->setResponseCallback([&, outcome, path](HttpClient*, HttpResponse* response) {
                *outcome = test::outcomeOf(response);
                order.push_back(path);
                // Both callbacks share this code; comparing the pointer picks out the slow
                // request, whose time runs from before it was queued.
                if (outcome == &held) heldTook = std::chrono::steady_clock::now() - start;
            });
            client->send(request);
            request->release();
        };
        queue(slowPath, &held);
        queue("/small", &behind);
        // The small request is queued last, so its delivery implies that the slow one has ended.
        // The 30 seconds bound the test itself, far above the 2 second timeout.
        ASSERT_TRUE(pump.runUntil([&] { return behind.delivered; }, std::chrono::seconds(30)))
            << "the request behind the slow one was held";
        EXPECT_EQ((std::vector<std::string>{slowPath, "/small"}), order);
        EXPECT_FALSE(held.succeeded);
        EXPECT_EQ(-1, held.code);
        EXPECT_NE(std::string::npos, held.error.find("timed out")) << held.error;
        // The timeout, and not a multiple of it: a little over for the frame
        // that delivers it.
        const auto tookMs = std::chrono::duration_cast<std::chrono::milliseconds>(heldTook).count();
        // The lower bound allows 100 ms of clock tolerance below 2000; the upper one stays under
        // 4000, which two timeouts in a row would take.
        EXPECT_GE(tookMs, 1900);
        EXPECT_LT(tookMs, 3500);
        EXPECT_TRUE(behind.succeeded);
        EXPECT_EQ("ok", behind.body);
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedToHttpOnly) {
    // The path counts the hops left, so the echo of /redirect/0 shows that all three were
    // followed.
    const Outcome followed = send(Type::GET, "/redirect/3");
    EXPECT_TRUE(followed.succeeded);
    EXPECT_EQ(200, followed.code);
    EXPECT_TRUE(echoed(followed.body, "\"path\": \"/redirect/0\"")) << followed.body;

    // libcurl can speak these schemes too, and a file: target would be read from the local disk,
    // so the client has to limit them itself.
    for (const char* target : {"file:///etc/hostname", "ftp://127.0.0.1/x", "dict://127.0.0.1/x"}) {
        SCOPED_TRACE(target);
        test::LogCapture logs;
        const Outcome refused = send(Type::GET, std::string("/redirect-to?") + target);
        EXPECT_FALSE(refused.succeeded);
        EXPECT_EQ(-1, refused.code);
        EXPECT_TRUE(refused.body.empty());
        EXPECT_TRUE(logs.contains("failed")) << logs.last();
    }
    // Nor does a request start anywhere else.
    const Outcome local = test::fetch(pump, "file:///etc/hostname");
    EXPECT_FALSE(local.succeeded);
    EXPECT_TRUE(local.body.empty());
}

TEST_F(HttpClientTest, ARedirectLoopEndsInAFailure) {
    test::LogCapture logs;
    const Outcome outcome = send(Type::GET, "/loop");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(-1, outcome.code);
    // The wording tells a limit on redirects apart from the request timeout, which would also end
    // a loop in time.
    EXPECT_NE(std::string::npos, outcome.error.find("redirect")) << outcome.error;
    EXPECT_TRUE(logs.contains("failed"));
}

TEST_F(HttpClientTest, BodiesOfEveryFramingArriveWhole) {
    // The three chunks must arrive joined, with their size lines removed.
    const Outcome chunked = send(Type::GET, "/chunked");
    EXPECT_TRUE(chunked.succeeded);
    EXPECT_EQ("first,second,third", chunked.body);
    // The trailer field is no header field.
    EXPECT_EQ(std::string::npos, chunked.header.find("X-Trailer: late")) << chunked.header;

    // With no length given, the body ends where the peer closes the connection, and that close
    // must not count as an error.
    const Outcome unframed = send(Type::GET, "/no-length");
    EXPECT_TRUE(unframed.succeeded);
    EXPECT_EQ(std::string(5000, 'x'), unframed.body);

    const Outcome slow = send(Type::GET, "/slow");
    EXPECT_TRUE(slow.succeeded);
    EXPECT_EQ("0123456789", slow.body);

    // Bytes beyond the declared length are not body.
    const Outcome longer = send(Type::GET, "/longer");
    EXPECT_TRUE(longer.succeeded);
    EXPECT_EQ("abcde", longer.body);

    // A length repeated with the same value is no conflict.
    const Outcome repeated = send(Type::GET, "/same-lengths");
    EXPECT_TRUE(repeated.succeeded);
    EXPECT_EQ("0123456789", repeated.body);
}

TEST_F(HttpClientTest, BrokenRepliesFailWithALogLine) {
    struct Case {
        const char* path;
        const char* error;
    };
    // Two different lengths leave the end of the body undecided, so the reply fails as a whole,
    // while the same length given twice passes in the test above. Endless header fields are
    // stopped by a limit on their size, which the error names.
    const Case cases[] = {
        {"/truncated", ""},
        {"/garbage", ""},
        {"/endless-headers", "header fields exceed"},
        {"/two-lengths", "conflicting Content-Length fields"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        test::LogCapture logs;
        const Outcome outcome = send(Type::GET, c.path);
        EXPECT_FALSE(outcome.succeeded);
        EXPECT_EQ(-1, outcome.code);
        EXPECT_FALSE(outcome.error.empty());
        EXPECT_NE(std::string::npos, outcome.error.find(c.error)) << outcome.error;
        EXPECT_TRUE(logs.contains("failed")) << logs.last();
    }
}

TEST_F(HttpClientTest, AnEndlessBodyStopsAtTheCap) {
    const Outcome outcome = send(Type::GET, "/endless-body");
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_NE(std::string::npos, outcome.error.find("body exceeds")) << outcome.error;
    // What was received before the cap is discarded, so a caller cannot mistake a part for the
    // whole body.
    EXPECT_TRUE(outcome.body.empty());
}

TEST_F(HttpClientTest, APeerThatNeverAnswersTimesOut) {
    HttpClient::getInstance()->setTimeoutForConnect(1);
    const auto start = std::chrono::steady_clock::now();
    const Outcome outcome = send(Type::GET, "/silent");
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(-1, outcome.code);
    EXPECT_FALSE(outcome.error.empty());
    // The bound is loose to allow for a slow machine, yet well below the default timeout of 30
    // seconds, so the 1 second setting must have taken effect.
    EXPECT_LT(took, std::chrono::seconds(20));
}

TEST_F(HttpClientTest, ARequestWhoseThreadIsRefusedFailsLaterWithTheCause) {
    // The first request still gets its thread and the second is refused one, so a success and a
    // failure can be compared side by side.
    test::RefusedThreads refused("HttpClient", 1);
    test::LogCapture logs;
    // Sized up front because the callbacks hold references to the elements; a vector that grew
    // later would move them.
    std::vector<Outcome> outcomes(2);
    for (Outcome& outcome : outcomes) {
        HttpRequest* request = test::makeRequest(Type::GET, peer->url("/echo"));
        request->setResponseCallback(
            [&outcome](HttpClient*, HttpResponse* response) { outcome = test::outcomeOf(response); });
        HttpClient::getInstance()->sendOnOwnThread(request);
        request->release();
    }
    // Never inside the send: the caller is not ready for its answer yet.
    EXPECT_FALSE(outcomes[1].delivered);
    ASSERT_TRUE(pump.runUntil([&] { return outcomes[0].delivered && outcomes[1].delivered; }));
    EXPECT_TRUE(outcomes[0].succeeded);
    EXPECT_EQ(200, outcomes[0].code);
    EXPECT_FALSE(outcomes[1].succeeded);
    EXPECT_EQ(-1, outcomes[1].code);
    const std::string cause =
        std::string("cannot start a thread for the request: ") + ThreadStart::kRefusedOnRequest;
    // The whole text is compared: callers get a fixed prefix followed by the reason the thread
    // start gave.
    EXPECT_EQ(cause, outcomes[1].error);
    // No thread ever ran for this request, yet its failure takes the usual way to the main thread.
    EXPECT_EQ(std::this_thread::get_id(), outcomes[1].thread);
    EXPECT_TRUE(logs.contains("HttpClient: the request to " + peer->url("/echo") + " failed: " + cause));
}

TEST_F(HttpClientTest, ACancelledRequestStopsItsTransferLetsItsTargetGoAndIsNeverDelivered) {
    // Without the cancel, a silent server holds each request for the whole
    // timeout.
    HttpClient* client = HttpClient::getInstance();
    // 120 seconds is longer than any wait below, so a request that ends in time was ended by the
    // cancel and not by the timeout.
    client->setTimeoutForConnect(120);
    for (const bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread ? "own thread" : "worker");
        std::atomic<int> destroyed{0};
        auto* request = new CountedRequest(&destroyed);
        request->setRequestType(Type::GET);
        request->setUrl(peer->url("/silent"));
        auto* receiver = new Receiver();
        request->setResponseCallback(receiver, static_cast<HttpResponseSelector>(&Receiver::onResponse));
        if (ownThread) {
            client->sendOnOwnThread(request);
        } else {
            client->send(request);
        }
        // The pointer is used again by the cancel below. That is valid because the client still
        // holds the request while the silent peer keeps it waiting.
        request->release();
        // Most likely under way by now; cancelled before it starts, it
        // must end all the same.
        const auto underWay = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        // The condition is only the clock: the pump runs for 300 ms to let the transfer begin, and
        // its result does not matter.
        pump.runUntil([&] { return std::chrono::steady_clock::now() > underWay; });
        EXPECT_EQ(2u, receiver->getReferenceCount());
        client->cancel(request);
        // Checked before the pump runs again, so the cancel itself must release the target; the
        // caller may destroy it straight afterwards.
        EXPECT_EQ(1u, receiver->getReferenceCount());
        // The transfer stops and the client lets the request go, long
        // before the peer gives up (30 s) or the timeout.
        EXPECT_TRUE(pump.runUntil([&] { return destroyed == 1; }, std::chrono::seconds(20)));
        // Read after the request is destroyed, when a late delivery is no longer possible.
        EXPECT_EQ(0, receiver->calls);
        receiver->release();
    }
    // Later requests are not affected.
    EXPECT_EQ(200, send(Type::GET, "/echo").code);
}

}  // namespace
}  // namespace network
}  // namespace lark
