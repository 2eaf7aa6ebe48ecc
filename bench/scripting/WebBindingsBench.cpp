// The web, storage and bridge bindings beside the native calls they wrap,
// each pair in one run (the counters give both figures and their ratio):
//
//   XhrGets           1,000 sequential GETs to a loopback peer written in
//                     C++ (one reply per connection), each started by the
//                     last one's onload, through XMLHttpRequest; beside the
//                     same requests through HttpClient::sendOnOwnThread,
//                     each started by the last one's callback (ratio
//                     xhr / native, target within 1.2).
//   WebSocketEchoes   2,000 round trips of 1 KiB text through the ws echo
//                     peer, the next message sent by the script's onmessage;
//                     beside a C++ delegate doing the same (ratio of rates
//                     script / native, target at least 0.8).
//   LocalStorage      10,000 setItem plus getItem from script beside
//                     localStorageSetItem / localStorageGetItem, on one
//                     SQLite file (ratio script / native, within 1.5).
//   BridgeCalls       10,000 bridge calls of a one-string class method
//                     ("jsCall:") beside a plain bound function of the same
//                     signature: the same three strings in, a string out
//                     (ratio bridge / plain, within 2); and beside one
//                     taking the command text alone.
//
// Network figures are wall time (the peers work on other threads); the
// others are the main thread's CPU time.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/scripting/ScriptBenchHost.h"
#include "lark/base/Scheduler.h"
#include "lark/network/HttpClient.h"
#include "lark/network/WebSocket.h"
#include "lark/network/storage/LocalStorage.h"
#include "lark/platform/FileUtils.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBBridgeRegistry.h"
#include "lark/scripting/js-bindings/manual/bridge/JSBObjCBridge.h"
#include "lark/scripting/js-bindings/manual/localstorage/JSBLocalStorage.h"
#include "lark/scripting/js-bindings/manual/network/JSBWebSocket.h"
#include "lark/scripting/js-bindings/manual/network/JSBXMLHttpRequest.h"
#include "tests/support/PeerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// An HTTP peer on 127.0.0.1 that answers every request "ok" and closes.
class LoopbackHttpPeer {
public:
    LoopbackHttpPeer() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 128) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~LoopbackHttpPeer() {
        _stop = true;
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        if (_thread.joinable()) _thread.join();
    }
    int port() const { return _port; }

private:
    void serve() {
        static const char kReply[] = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
        while (!_stop) {
            const int connection = ::accept(_listener, nullptr, nullptr);
            if (connection < 0) continue;
            std::string request;
            char buffer[2048];
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
                if (got <= 0) break;
                request.append(buffer, static_cast<size_t>(got));
            }
            (void)::send(connection, kReply, sizeof kReply - 1, MSG_NOSIGNAL);
            ::close(connection);
        }
    }

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

// A frame loop with no frame to wait for: the director's scheduler and
// the autorelease pool, back to back, until `done`.
template <class Done>
void runFrames(lark_bench::ScriptBenchHost& host, Done done) {
    lark::Scheduler* scheduler = lark::Director::getInstance()->getScheduler();
    while (!done()) {
        scheduler->update(0.0f);
        host.drain();
        std::this_thread::yield();
    }
}

struct PairedRuns {
    double scriptMs;  // mean wall time of a run
    double nativeMs;
    double ratio;  // median of each iteration's script / native
};

// Both runs once to warm up, then both per iteration, back to back; the
// iteration's time is the script's.
template <class ScriptRun, class NativeRun>
PairedRuns runPaired(benchmark::State& state, ScriptRun scriptRun, NativeRun nativeRun) {
    scriptRun();
    nativeRun();
    std::vector<double> ratios;
    double scriptTotal = 0;
    double nativeTotal = 0;
    for (auto _ : state) {
        const double script = scriptRun();
        const double native = nativeRun();
        scriptTotal += script;
        nativeTotal += native;
        ratios.push_back(script / native);
        state.SetIterationTime(script / 1000.0);
    }
    const double iterations = static_cast<double>(state.iterations());
    return {scriptTotal / iterations, nativeTotal / iterations, lark_bench::medianOf(ratios)};
}

// What scripts tell the bench through benchSignal(): the waits test a
// plain flag, as the native runs do, not a script property.
struct ScriptSignals {
    int count = 0;
};

ScriptSignals& scriptSignals() {
    static ScriptSignals signals;
    return signals;
}

bool benchSignal(JSContext*, unsigned argc, JS::Value* vp) {
    ++scriptSignals().count;
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

void registerBenchSignal(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "benchSignal", benchSignal, 0, 0);
}

// Runs `source`, then frames until the script has signalled once more.
void runUntilSignal(lark_bench::ScriptBenchHost& host, const std::string& source) {
    const int before = scriptSignals().count;
    host.run(source);
    runFrames(host, [&] { return scriptSignals().count > before; });
}

void BM_XhrGets(benchmark::State& state) {
    constexpr int kRequests = 1000;
    LoopbackHttpPeer peer;
    if (peer.port() == 0) {
        state.SkipWithError("no loopback peer");
        return;
    }
    lark_bench::ScriptBenchHost host({register_lark_js_xmlhttprequest, registerBenchSignal});
    const std::string url = "http://127.0.0.1:" + std::to_string(peer.port()) + "/";
    host.run("var url = '" + url +
             "', left = 0;"
             "function next() { if (left-- <= 0) { benchSignal(); return; }"
             "  var x = new XMLHttpRequest(); x.open('GET', url); x.onload = next; x.send(); }");
    auto scriptRun = [&] {
        const auto start = Clock::now();
        runUntilSignal(host, "left = " + std::to_string(kRequests) + "; next();");
        return msSince(start);
    };
    auto nativeRun = [&] {
        using lark::network::HttpClient;
        using lark::network::HttpRequest;
        using lark::network::HttpResponse;
        int left = kRequests;
        bool finished = false;
        std::function<void()> next = [&] {
            if (left-- <= 0) {
                finished = true;
                return;
            }
            auto* request = new HttpRequest();
            request->setRequestType(HttpRequest::Type::GET);
            request->setUrl(url);
            request->setResponseCallback([&](HttpClient*, HttpResponse*) { next(); });
            HttpClient::getInstance()->sendOnOwnThread(request);
            request->release();
        };
        const auto start = Clock::now();
        next();
        runFrames(host, [&] { return finished; });
        return msSince(start);
    };
    const PairedRuns runs = runPaired(state, scriptRun, nativeRun);
    state.counters["xhr_ms"] = runs.scriptMs;
    state.counters["native_ms"] = runs.nativeMs;
    // Times: script over native.
    state.counters["ratio"] = runs.ratio;
}
BENCHMARK(BM_XhrGets)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The C++ side of the echo pair: the next message from onMessage.
class EchoDelegate : public lark::network::WebSocket::Delegate {
public:
    void onOpen(lark::network::WebSocket*) override { open = true; }
    void onMessage(lark::network::WebSocket* socket, const lark::network::WsPayload& payload) override {
        if (--left > 0) {
            socket->send(std::string(payload.bytes, static_cast<size_t>(payload.length)));
        }
    }
    void onClose(lark::network::WebSocket*) override {}
    void onError(lark::network::WebSocket*, int) override {}
    bool open = false;
    int left = 0;
};

void BM_WebSocketEchoes(benchmark::State& state) {
    constexpr int kRoundTrips = 2000;
    lark::test::PeerProcess peer({"node", std::string(LARK_NODE_PEERS) + "/ws_echo_peer.js"}, 600);
    if (!peer.running()) {
        state.SkipWithError("the echo peer did not start (npm packages?)");
        return;
    }
    const std::string url = "ws://127.0.0.1:" + std::to_string(peer.port()) + "/";
    lark_bench::ScriptBenchHost host({register_lark_js_websocket, registerBenchSignal});
    runUntilSignal(
        host, "var message = 'x'.repeat(1024), left = 0, ws = new WebSocket('" + url +
                  "');"
                  "ws.onopen = function () { benchSignal(); };"
                  "ws.onmessage = function (e) { if (--left > 0) ws.send(e.data); else benchSignal(); };");
    EchoDelegate delegate;
    lark::network::WebSocket socket;
    socket.init(delegate, url);
    runFrames(host, [&] { return delegate.open; });
    const std::string message(1024, 'x');
    auto scriptRun = [&] {
        const auto start = Clock::now();
        runUntilSignal(host, "left = " + std::to_string(kRoundTrips) + "; ws.send(message);");
        return msSince(start);
    };
    auto nativeRun = [&] {
        const auto start = Clock::now();
        delegate.left = kRoundTrips;
        socket.send(message);
        runFrames(host, [&] { return delegate.left <= 0; });
        return msSince(start);
    };
    const PairedRuns runs = runPaired(state, scriptRun, nativeRun);
    state.counters["script_per_s"] = kRoundTrips * 1000.0 / runs.scriptMs;
    state.counters["native_per_s"] = kRoundTrips * 1000.0 / runs.nativeMs;
    // Rates: round trips per second, script over native.
    state.counters["rate_ratio"] = 1.0 / runs.ratio;
    socket.closeAndWait();
    host.run("ws.close();");
}
BENCHMARK(BM_WebSocketEchoes)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_LocalStorage(benchmark::State& state) {
    constexpr int kItems = 10000;
    // The store's folder: the writable path while the bench runs, removed
    // after the host (which closes the store) is gone.
    struct StoreFolder {
        char path[64] = "/tmp/lark-storage-bench-XXXXXX";
        std::string saved = lark::FileUtils::getInstance()->getWritablePath();
        bool made = ::mkdtemp(path) != nullptr;
        ~StoreFolder() {
            lark::FileUtils::getInstance()->setWritablePath(saved);
            std::error_code ignored;
            if (made) std::filesystem::remove_all(path, ignored);
        }
    } folder;
    if (!folder.made) {
        state.SkipWithError("no temporary folder");
        return;
    }
    lark::FileUtils::getInstance()->setWritablePath(folder.path);
    lark_bench::ScriptBenchHost host({register_lark_js_localstorage});
    host.run(
        "function fill(n) { var s = sys.localStorage, v;"
        "  for (var i = 0; i < n; i++) { s.setItem('key' + i, 'value' + i); v = s.getItem('key' + i); }"
        "  return v; }");
    const std::string run = "fill(" + std::to_string(kItems) + ");";
    auto nativeRun = [&] {
        const double start = lark_bench::ScriptBenchHost::threadSeconds();
        std::string value;
        for (int i = 0; i < kItems; ++i) {
            const std::string index = std::to_string(i);
            localStorageSetItem("key" + index, "value" + index);
            localStorageGetItem("key" + index, &value);
        }
        benchmark::DoNotOptimize(value);
        return lark_bench::ScriptBenchHost::threadSeconds() - start;
    };
    host.run(run);
    nativeRun();
    std::vector<double> scripts;
    std::vector<double> natives;
    std::vector<double> ratios;
    for (auto _ : state) {
        scripts.push_back(host.time(run, "script"));
        natives.push_back(nativeRun());
        ratios.push_back(scripts.back() / natives.back());
    }
    state.counters["script_us"] = lark_bench::medianOf(scripts) / kItems * 1e6;
    state.counters["native_us"] = lark_bench::medianOf(natives) / kItems * 1e6;
    state.counters["ratio"] = lark_bench::medianOf(ratios);
}
BENCHMARK(BM_LocalStorage)->Iterations(5)->Unit(benchmark::kMillisecond);

// A plain bound function of callStaticMethod's signature: three strings
// in (class, selector, the command text), each converted as a generated
// binding converts it, the last one out.
bool plainCall(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string texts[3];
    if (argc != 3 || !jsval_to_std_string_whole(cx, args[0], &texts[0]) ||
        !jsval_to_std_string_whole(cx, args[1], &texts[1]) ||
        !jsval_to_std_string_whole(cx, args[2], &texts[2])) {
        JS_ReportErrorUTF8(cx, "plainCall : Error processing arguments");
        return false;
    }
    args.rval().set(std_string_to_jsval(cx, texts[2]));
    return true;
}

// One string in, the same string out: the command alone.
bool plainEcho(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    std::string text;
    if (argc != 1 || !jsval_to_std_string_whole(cx, args[0], &text)) {
        JS_ReportErrorUTF8(cx, "plainEcho : Error processing arguments");
        return false;
    }
    args.rval().set(std_string_to_jsval(cx, text));
    return true;
}

void registerPlainFunctions(JSContext* cx, JS::HandleObject global) {
    JS_DefineFunction(cx, global, "plainCall", plainCall, 3, JSPROP_ENUMERATE);
    JS_DefineFunction(cx, global, "plainEcho", plainEcho, 1, JSPROP_ENUMERATE);
}

// Bridge calls of jsCall: beside `plain` (plainCall: the same arguments;
// plainEcho: the command text alone).
void bridgeCalls(benchmark::State& state, const char* plain) {
    constexpr int kCalls = 10000;
    JSBBridgeMethod echo;
    echo.parameters = {JSBBridgeParameter::kObject};
    echo.returnType = "@";
    echo.call = [](const std::vector<JSBBridgeObject>& arguments) { return arguments[0]; };
    JSBBridgeRegistry::getInstance().addClassMethod("BenchBridge", "jsCall:", echo);
    lark_bench::ScriptBenchHost host({register_javascript_objc_bridge, registerPlainFunctions});
    const std::string plainCallText = std::strcmp(plain, "plainCall") == 0
                                          ? "plainCall('BenchBridge', 'jsCall:', '1#@$x')"
                                          : "plainEcho('1#@$x')";
    const std::string setup =
        "var bridge = new JavaScriptObjCBridge();"
        "function bound(n) { var r; for (var i = 0; i < n; i++) r = bridge.callStaticMethod('BenchBridge',"
        "  'jsCall:', '1#@$x'); return r; }"
        "function empty(n) { var r; for (var i = 0; i < n; i++) r = " +
        plainCallText + "; return r; }";
    lark_bench::measureBoundAgainstEmpty(state, host, setup, kCalls, [](int) {});
    JSBBridgeRegistry::getInstance().removeClass("BenchBridge");
}

void BM_BridgeCalls(benchmark::State& state) {
    bridgeCalls(state, "plainCall");
}
BENCHMARK(BM_BridgeCalls)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_BridgeCallsBesideOneStringFunction(benchmark::State& state) {
    bridgeCalls(state, "plainEcho");
}
BENCHMARK(BM_BridgeCallsBesideOneStringFunction)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace
