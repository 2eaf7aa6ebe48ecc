// A Socket.IO delegate for tests: notes every call as text ("event <name>
// <data>", "message <data>", "error <text>", "close") with its client's
// tag, and can run a step when a given event arrives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "lark/network/SocketIOClient.h"

namespace lark {
namespace test {

class SocketIORecorder : public network::SocketIO::SIODelegate {
public:
    void onMessage(network::SIOClient* client, const std::string& data) override {
        note(client, "message " + data);
    }
    void onClose(network::SIOClient* client) override { note(client, "close"); }
    void onError(network::SIOClient* client, const std::string& data) override {
        note(client, "error " + data);
    }
    void onEvent(network::SIOClient* client, const std::string& name, const std::string& data) override {
        note(client, "event " + name + " " + data);
        if (onEventStep) onEventStep(client, name);
    }

    // Calls noted for the client with this tag ("" for untagged clients).
    std::vector<std::string> of(const std::string& tag) const {
        std::vector<std::string> calls;
        for (const auto& entry : _calls) {
            if (entry.first == tag) calls.push_back(entry.second);
        }
        return calls;
    }
    bool has(const std::string& call, const std::string& tag = "") const {
        for (const auto& entry : _calls) {
            if (entry.first == tag && entry.second == call) return true;
        }
        return false;
    }
    int count(const std::string& prefix, const std::string& tag = "") const {
        int n = 0;
        for (const auto& entry : _calls) {
            if (entry.first == tag && entry.second.compare(0, prefix.size(), prefix) == 0) ++n;
        }
        return n;
    }
    std::string summary() const {
        std::string text;
        for (const auto& entry : _calls)
            text += " [" + entry.first + ": " + entry.second.substr(0, 120) + "]";
        return text;
    }

    std::function<void(network::SIOClient*, const std::string&)> onEventStep;

private:
    void note(network::SIOClient* client, const std::string& call) {
        _calls.emplace_back(client->getTag(), call);
    }

    std::vector<std::pair<std::string, std::string>> _calls;
};

}  // namespace test
}  // namespace lark
