// The downloader tests' HTTP peer (peers/download_peer.py) and what the
// tests need around it: the body pattern it serves, main-thread frames until
// a condition holds, and a recorder of every downloader callback.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/network/Downloader.h"
#include "lark/scene/Director.h"
#include "tests/network/NetworkPeerDir.h"
#include "tests/support/PeerProcess.h"

namespace lark {
namespace test {

class DownloadPeer {
public:
    DownloadPeer() : _process({"python3", networkPeerDir() + "/download_peer.py"}) {}

    bool running() const { return _process.running(); }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(_process.port()) + path;
    }
    PeerProcess& process() { return _process; }

private:
    PeerProcess _process;
};

// The bytes [first, last) of every body the peer serves (of the given
// version of its files).
inline std::vector<unsigned char> peerPattern(size_t first, size_t last, size_t version = 1) {
    std::vector<unsigned char> bytes;
    for (size_t i = first; i < last; ++i) {
        bytes.push_back(static_cast<unsigned char>((i * 7 + 3 * version) % 251));
    }
    return bytes;
}

// Runs main-thread frames until the condition holds or the time is up.
inline bool runFramesUntil(const std::function<bool()>& condition, double seconds = 20.0) {
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        scheduler->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline void runFramesFor(double seconds) {
    runFramesUntil([] { return false; }, seconds);
}

// Everything the downloader calls back, in order, with the thread it ran on.
struct DownloadRecord {
    struct Call {
        std::string kind;  // "progress", "data", "file", "error"
        std::string taskId;
        int64_t received = 0, total = 0, expected = 0;
        int code = 0, internalCode = 0;
        std::string text;
        std::vector<unsigned char> data;
        std::thread::id thread;
    };

    void attach(network::Downloader& downloader) {
        downloader.onProgress = [this](const network::DownloadTask& task, int64_t received, int64_t total,
                                       int64_t expected) {
            Call call = make("progress", task);
            call.received = received;
            call.total = total;
            call.expected = expected;
            calls.push_back(call);
        };
        downloader.onDataTaskDone = [this](const network::DownloadTask& task,
                                           std::vector<unsigned char>& data) {
            Call call = make("data", task);
            call.data = data;
            calls.push_back(call);
        };
        downloader.onFileTaskDone = [this](const network::DownloadTask& task) {
            calls.push_back(make("file", task));
        };
        downloader.onError = [this](const network::DownloadTask& task, int code, int internalCode,
                                    const std::string& text) {
            Call call = make("error", task);
            call.code = code;
            call.internalCode = internalCode;
            call.text = text;
            calls.push_back(call);
        };
    }

    // Final calls (done or error) so far.
    size_t finished() const {
        size_t count = 0;
        for (const Call& call : calls) count += call.kind != "progress" ? 1 : 0;
        return count;
    }
    const Call* last(const std::string& taskId) const {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
            if (it->taskId == taskId && it->kind != "progress") return &*it;
        }
        return nullptr;
    }

    std::vector<Call> calls;

private:
    static Call make(const char* kind, const network::DownloadTask& task) {
        Call call;
        call.kind = kind;
        call.taskId = task.taskId;
        call.thread = std::this_thread::get_id();
        return call;
    }
};

}  // namespace test
}  // namespace lark
