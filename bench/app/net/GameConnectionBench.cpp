// The game-server connection against a native loopback echo (a thread of
// this program), printing three figures:
//
//   throughput  messages per second through SocketManager (send, worker,
//               frames back as MessageIn on the main thread's update)
//               against a plain blocking client that sends each message
//               with one send() and reads the echoes with recv(), both
//               keeping the same bytes in flight; and their ratio.
//   latency     round trips of single messages, idle and under that load
//               (median and 99th percentile).
//   idle CPU    the process's CPU time while a connection is open and quiet
//               with the default sleep time (the echo thread is blocked,
//               the main thread sleeps: what is spent is the worker's).
//
//   lark_app_net_bench [messages] [payload bytes]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

#include "app/net/ByteArray.h"
#include "app/net/MessageIn.h"
#include "app/net/MessageOut.h"
#include "app/net/SocketManager.h"
#include "lark/base/Scheduler.h"

namespace {

using Clock = std::chrono::steady_clock;
using lark::zarel::SocketManager;

constexpr size_t kWindowBytes = 64 * 1024;

// Accepts connections one after the other and sends every byte back.
class EchoServer {
public:
    EchoServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 8);
        socklen_t size = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &size);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~EchoServer() {
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
    }
    int port() const { return _port; }

private:
    void serve() {
        std::vector<char> buffer(65536);
        for (;;) {
            const int connection = ::accept(_listener, nullptr, nullptr);
            if (connection < 0) return;
            const int on = 1;
            ::setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            for (;;) {
                const ssize_t got = ::recv(connection, buffer.data(), buffer.size(), 0);
                if (got <= 0) break;
                ssize_t sent = 0;
                while (sent < got) {
                    const ssize_t n =
                        ::send(connection, buffer.data() + sent, size_t(got - sent), MSG_NOSIGNAL);
                    if (n <= 0) break;
                    sent += n;
                }
            }
            ::close(connection);
        }
    }

    int _listener = -1;
    int _port = 0;
    std::thread _thread;
};

struct Run {
    double seconds = 0;
    std::vector<double> roundTripsMicroseconds;
};

double percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(fraction * double(values.size())))];
}

std::vector<uint8_t> frameOf(int code, size_t payload) {
    std::vector<uint8_t> frame(payload + 4, 0x5A);
    frame[0] = uint8_t((payload + 2) >> 8);
    frame[1] = uint8_t(payload + 2);
    frame[2] = uint8_t(code >> 8);
    frame[3] = uint8_t(code);
    return frame;
}

// The plain client: one send() per message, recv() of whatever arrived,
// frames counted from the byte count (all frames have one size).
Run plainClient(int port, int messages, size_t payload, size_t window) {
    const int descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    const std::vector<uint8_t> frame = frameOf(1, payload);
    std::vector<char> buffer(65536);
    std::vector<Clock::time_point> sentAt(static_cast<size_t>(messages));
    Run run;
    size_t received = 0;
    int sent = 0;
    const size_t total = frame.size() * size_t(messages);
    const auto start = Clock::now();
    while (received < total) {
        while (sent < messages && size_t(sent) * frame.size() - received < window) {
            sentAt[size_t(sent)] = Clock::now();
            if (::send(descriptor, frame.data(), frame.size(), MSG_NOSIGNAL) != ssize_t(frame.size()))
                std::abort();
            ++sent;
        }
        const ssize_t got = ::recv(descriptor, buffer.data(), buffer.size(), 0);
        if (got <= 0) std::abort();
        const size_t before = received / frame.size();
        received += size_t(got);
        const auto now = Clock::now();
        for (size_t i = before; i < received / frame.size(); ++i) {
            run.roundTripsMicroseconds.push_back(
                std::chrono::duration<double, std::micro>(now - sentAt[i]).count());
        }
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(descriptor);
    return run;
}

// The same traffic through a SocketManager; the main thread runs frames
// back to back.
Run managerClient(int port, int messages, size_t payload, size_t window) {
    auto* scheduler = new lark::Scheduler();
    auto* manager = new SocketManager(scheduler);
    Run run;
    bool open = false;
    int received = 0;
    std::vector<Clock::time_point> sentAt(static_cast<size_t>(messages));
    manager->setCallback(
        [&open](SocketManager*, int32_t status) { open = status == 1; },
        [&](SocketManager*, MessageIn*) {
            run.roundTripsMicroseconds.push_back(
                std::chrono::duration<double, std::micro>(Clock::now() - sentAt[size_t(received)]).count());
            ++received;
        });
    manager->create("127.0.0.1", port);
    while (!open) scheduler->update(0);
    const size_t frameSize = payload + 4;
    // The payload goes in as one block (ByteArray::writeBytes), so that the
    // figure is the connection's and not that of byte-wise filling.
    auto* body = new ByteArray(1);
    for (size_t i = 0; i < payload; ++i) body->writeByte(0x5A);
    int sent = 0;
    const auto start = Clock::now();
    while (received < messages) {
        while (sent < messages && size_t(sent - received) * frameSize < window) {
            MessageOut* message = manager->getMessageOut(1);
            message->writeBytes(body, 0, body->getLength());
            sentAt[size_t(sent)] = Clock::now();
            if (!manager->send(message)) std::abort();
            ++sent;
        }
        // The plain client blocks in recv(); this one gives its time slice
        // away when a frame delivered nothing, rather than spinning against
        // the worker for the CPU.
        const int before = received;
        scheduler->update(0);
        if (received == before) std::this_thread::yield();
    }
    run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    manager->close();
    manager->release();
    scheduler->release();
    body->release();
    return run;
}

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The floor to read the idle figure against: a bare thread waking as often
// as the idle worker does (a 50 ms poll on nothing).
double barePollCpuShare(int milliseconds) {
    std::atomic<bool> stop{false};
    std::thread waker([&stop] {
        while (!stop.load()) ::poll(nullptr, 0, SocketManager::kDefaultSleepTime);
    });
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    const double cpu = processCpuSeconds() - before;
    stop.store(true);
    waker.join();
    return cpu / (milliseconds / 1000.0);
}

double idleWorkerCpuShare(int port, int milliseconds) {
    auto* scheduler = new lark::Scheduler();
    auto* manager = new SocketManager(scheduler);
    bool open = false;
    manager->setCallback([&open](SocketManager*, int32_t status) { open = status == 1; }, nullptr);
    manager->create("127.0.0.1", port);
    while (!open) scheduler->update(0);
    const double before = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    const double cpu = processCpuSeconds() - before;
    manager->close();
    manager->release();
    scheduler->release();
    return cpu / (milliseconds / 1000.0);
}

void printRun(const char* name, const Run& run, int messages) {
    std::printf("%-22s %10.0f messages/s   round trip median %8.1f us, p99 %8.1f us\n", name,
                messages / run.seconds, percentile(run.roundTripsMicroseconds, 0.5),
                percentile(run.roundTripsMicroseconds, 0.99));
}

}  // namespace

int main(int argc, char** argv) {
    const int messages = argc > 1 ? std::atoi(argv[1]) : 200000;
    const size_t payload = argc > 2 ? size_t(std::atoi(argv[2])) : 60;
    EchoServer echo;

    std::printf("%d messages of %zu payload bytes, %zu bytes in flight, loopback echo thread\n", messages,
                payload, kWindowBytes);
    // One warm-up pass of each, then the measured ones.
    plainClient(echo.port(), messages / 10, payload, kWindowBytes);
    managerClient(echo.port(), messages / 10, payload, kWindowBytes);
    const Run plain = plainClient(echo.port(), messages, payload, kWindowBytes);
    const Run managed = managerClient(echo.port(), messages, payload, kWindowBytes);
    printRun("plain send/recv", plain, messages);
    printRun("SocketManager", managed, messages);
    std::printf("ratio (plain / SocketManager messages per second): %.2fx\n",
                managed.seconds / plain.seconds);

    // One message at a time: the round trip with nothing else in flight.
    const int pings = 2000;
    const Run plainPing = plainClient(echo.port(), pings, payload, 1);
    const Run managedPing = managerClient(echo.port(), pings, payload, 1);
    printRun("plain, one at a time", plainPing, pings);
    printRun("manager, one at a time", managedPing, pings);

    const double idle = idleWorkerCpuShare(echo.port(), 2000);
    const double floor = barePollCpuShare(2000);
    std::printf(
        "idle open connection, sleep time %d ms: %.3f%% of one core (a bare %d ms poll loop: %.3f%%)\n",
        SocketManager::kDefaultSleepTime, idle * 100.0, SocketManager::kDefaultSleepTime, floor * 100.0);
    return 0;
}
