// The customer-service client (stand-in for a closed service): created with
// a game id, the game key, a platform id and a channel id; it reports its
// on/off state to a status handler, takes the enter-server report, counts
// unread messages on a message thread of its own and opens its pages. The
// stand-in journals each call ("customerService: ..."; the key never) and
// tests fire the handlers, from any thread, as the service would.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pelu {

class CustomerServiceClient {
public:
    using StatusHandler = std::function<void(bool on)>;
    // An error text, or null and the unread message count.
    using CountHandler = std::function<void(const std::optional<std::string>& error, long count)>;

    CustomerServiceClient(const std::string& gameId, const std::string& gameKey,
                          const std::string& platformId, const std::string& channelId);

    void setStatusHandler(StatusHandler handler);
    void checkStatus();
    void enterServer(const std::vector<std::string>& values);
    void startMessageThread(bool automatic, CountHandler handler);
    void openQuestionPage(const std::vector<std::string>& values);
    void openVipPage(const std::vector<std::string>& values);
    void logout();

    // Tests: the values it was created with, and the service's answers.
    const std::string& gameKey() const { return _gameKey; }
    void fireStatus(bool on);
    void fireCount(const std::optional<std::string>& error, long count);

private:
    std::string _gameKey;
    std::mutex _handlersMutex;
    StatusHandler _statusHandler;
    CountHandler _countHandler;
};

}  // namespace pelu
