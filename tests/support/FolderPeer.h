// The folder peer (tests/network/peers/folder_peer.py): an HTTP server on
// 127.0.0.1 serving a folder the test fills, whole, without Content-Length,
// truncated, cut, slow or silent by the first path segment, and logging
// every request it gets.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/network/NetworkPeerDir.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

class FolderPeer {
public:
    FolderPeer()
        : _served(_dir / "served"), _log(_dir / "requests.log"), _process(makeFolders(_served, _log)) {}

    bool running() const { return _process.running(); }
    // The folder served; files put there are served at once.
    const std::string& folder() const { return _served; }
    void put(const std::string& relative, const std::string& bytes) const {
        writeFile(_served + "/" + relative, bytes);
    }
    // "http://127.0.0.1:<port>/<mode>/"
    std::string base(const std::string& mode) const {
        return "http://127.0.0.1:" + std::to_string(_process.port()) + "/" + mode + "/";
    }
    // The request paths so far, in order ("/whole/a.txt").
    std::vector<std::string> requests() const {
        std::vector<std::string> paths;
        std::istringstream lines(readText(_log));
        std::string line;
        while (std::getline(lines, line)) {
            if (line.compare(0, 4, "GET ") == 0) paths.push_back(line.substr(4));
        }
        return paths;
    }
    void forgetRequests() const { writeFile(_log, ""); }

private:
    static std::vector<std::string> makeFolders(const std::string& served, const std::string& log) {
        writeFile(served + "/.keep", "");
        writeFile(log, "");
        return {"python3", networkPeerDir() + "/folder_peer.py", served, log};
    }

    TempDir _dir{"folder-peer"};
    std::string _served;
    std::string _log;
    PeerProcess _process;
};

// A fixture whose tests share one peer, started with the suite (starting
// Python is most of a short test's time).
class FolderPeerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { peer = new FolderPeer(); }
    static void TearDownTestSuite() {
        delete peer;
        peer = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(peer->running()); }

    static inline FolderPeer* peer = nullptr;
};

}  // namespace test
}  // namespace lark
