// WebSocket round trips per second against a ws echo server on 127.0.0.1:
// lark::network::WebSocket (send from the main thread, the service thread
// writes and reads, the echo comes back through the scheduler's queue)
// beside a plain libwebsockets client that sends and reads on one thread.
// Both talk to the same Node echo peer in the same run; the counters give
// both rates and lark's share of the native rate.
#include <benchmark/benchmark.h>
#include <libwebsockets.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/network/WebSocket.h"
#include "lark/scene/Director.h"
#include "tests/support/PeerProcess.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRoundTrips = 2000;

// The native client: one thread, the next message written as soon as the
// echo of the last one is whole.
struct NativeClient {
    std::string message;
    std::vector<unsigned char> frame;
    int done = 0;
    int wanted = 0;
    size_t received = 0;
    bool failed = false;
    bool finished = false;
    lws* connection = nullptr;
    Clock::time_point started;  // when the connection opened

    static int callback(lws* wsi, lws_callback_reasons reason, void*, void* in, size_t length) {
        (void)in;
        lws_context* context = lws_get_context(wsi);
        auto* self = context != nullptr ? static_cast<NativeClient*>(lws_context_user(context)) : nullptr;
        if (self == nullptr) return 0;
        switch (reason) {
            case LWS_CALLBACK_CLIENT_ESTABLISHED:
                self->started = Clock::now();
                lws_callback_on_writable(wsi);
                break;
            case LWS_CALLBACK_CLIENT_WRITEABLE:
                std::memcpy(&self->frame[LWS_PRE], self->message.data(), self->message.size());
                if (lws_write(wsi, &self->frame[LWS_PRE], self->message.size(), LWS_WRITE_TEXT) < 0) {
                    self->failed = true;
                    return -1;
                }
                break;
            case LWS_CALLBACK_CLIENT_RECEIVE:
                self->received += length;
                if (lws_remaining_packet_payload(wsi) == 0 && lws_is_final_fragment(wsi)) {
                    self->received = 0;
                    if (++self->done >= self->wanted) {
                        self->finished = true;
                    } else {
                        lws_callback_on_writable(wsi);
                    }
                }
                break;
            case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
            case LWS_CALLBACK_CLIENT_CLOSED:
                self->failed = true;
                break;
            default:
                break;
        }
        return 0;
    }
};

// Round trips per second of the native client, 0 when it failed.
double nativeRate(int port, size_t size) {
    lws_set_log_level(0, nullptr);
    NativeClient client;
    client.message.assign(size, 'n');
    client.frame.resize(LWS_PRE + size);
    client.wanted = kRoundTrips;
    lws_protocols protocols[2];
    std::memset(protocols, 0, sizeof protocols);
    protocols[0].name = "default-protocol";
    protocols[0].callback = &NativeClient::callback;
    protocols[0].rx_buffer_size = 65536;
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof info);
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = protocols;
    info.gid = -1;
    info.uid = -1;
    info.user = &client;
    lws_context* context = lws_create_context(&info);
    if (context == nullptr) return 0;
    const std::string host = "127.0.0.1:" + std::to_string(port);
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof connect);
    connect.context = context;
    connect.address = "127.0.0.1";
    connect.port = port;
    connect.path = "/native";
    connect.host = host.c_str();
    connect.origin = host.c_str();
    connect.protocol = "default-protocol";
    connect.pwsi = &client.connection;
    lws_client_connect_via_info(&connect);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!client.finished && !client.failed && Clock::now() < deadline) lws_service(context, 0);
    const double seconds = std::chrono::duration<double>(Clock::now() - client.started).count();
    lws_context_destroy(context);
    return client.finished ? kRoundTrips / seconds : 0;
}

class EchoCounter : public lark::network::WebSocket::Delegate {
public:
    void onOpen(lark::network::WebSocket*) override { open = true; }
    void onMessage(lark::network::WebSocket*, const lark::network::WsPayload&) override { ++echoes; }
    void onClose(lark::network::WebSocket*) override { closed = true; }
    void onError(lark::network::WebSocket*, int) override { closed = true; }
    bool open = false;
    bool closed = false;
    int echoes = 0;
};

// Round trips per second of lark's WebSocket, the main thread running the
// scheduler as the frame loop would (without waiting for a frame).
double larkRate(int port, size_t size) {
    lark::Scheduler* scheduler = lark::Director::getInstance()->getScheduler();
    EchoCounter counter;
    lark::network::WebSocket socket;
    if (!socket.init(counter, "ws://127.0.0.1:" + std::to_string(port) + "/lark")) return 0;
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!counter.open && !counter.closed && Clock::now() < deadline) scheduler->update(0);
    const std::string message(size, 'l');
    const auto started = Clock::now();
    for (int i = 0; i < kRoundTrips && !counter.closed && Clock::now() < deadline; ++i) {
        socket.send(message);
        while (counter.echoes <= i && !counter.closed && Clock::now() < deadline) scheduler->update(0);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count();
    const bool complete = counter.echoes >= kRoundTrips;
    socket.closeAndWait();
    return complete ? kRoundTrips / seconds : 0;
}

void WebSocketRoundTrips(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    lark::test::PeerProcess peer({"node", std::string(LARK_NODE_PEERS) + "/ws_echo_peer.js"}, 300);
    if (!peer.running()) {
        state.SkipWithError("the ws echo peer did not start (run tools/setup.sh)");
        return;
    }
    double native = 0;
    double lark = 0;
    for (auto _ : state) {
        native = nativeRate(peer.port(), size);
        lark = larkRate(peer.port(), size);
    }
    if (native <= 0 || lark <= 0) {
        state.SkipWithError("a client did not finish its round trips");
        return;
    }
    state.counters["native_rt_per_s"] = native;
    state.counters["lark_rt_per_s"] = lark;
    state.counters["lark_vs_native"] = lark / native;
}

BENCHMARK(WebSocketRoundTrips)->Arg(16)->Arg(4096)->Arg(65536)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
