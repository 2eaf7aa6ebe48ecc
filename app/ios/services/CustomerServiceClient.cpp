/*
 * Journals the requests made of the customer-service client and keeps the two handlers through
 * which answers come back. Requests do not trigger an answer themselves: a handler runs only when
 * fireStatus() or fireCount() is called. One mutex guards both handlers, since they may be set on
 * one thread and fired on another.
 */
#include "app/ios/services/CustomerServiceClient.h"

#include <utility>

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {

// Joins with commas and no spaces: {"7", "12"} gives "7,12", and an empty list gives an empty
// string.
std::string customerServiceJoined(const std::vector<std::string>& values) {
    std::string joined;
    for (const std::string& value : values) {
        joined += joined.empty() ? value : "," + value;
    }
    return joined;
}

}  // namespace

CustomerServiceClient::CustomerServiceClient(const std::string& gameId, const std::string& gameKey,
                                             const std::string& platformId, const std::string& channelId)
    : _gameKey(gameKey) {
    // The game key is stored but deliberately absent from this line, so it never reaches the
    // journal.
    ShellJournal::shared().record("customerService: create " + gameId + " " + platformId + " " + channelId);
}

void CustomerServiceClient::setStatusHandler(StatusHandler handler) {
    std::lock_guard<std::mutex> lock(_handlersMutex);
    _statusHandler = std::move(handler);
}

void CustomerServiceClient::checkStatus() {
    ShellJournal::shared().record("customerService: checkStatus");
}

void CustomerServiceClient::enterServer(const std::vector<std::string>& values) {
    ShellJournal::shared().record("customerService: enterServer " + customerServiceJoined(values));
}

void CustomerServiceClient::startMessageThread(bool automatic, CountHandler handler) {
    {
        // The inner scope releases the lock before the journal is called.
        std::lock_guard<std::mutex> lock(_handlersMutex);
        _countHandler = std::move(handler);
    }
    ShellJournal::shared().record(std::string("customerService: startMessageThread ") +
                                  (automatic ? "automatic" : "manual"));
}

void CustomerServiceClient::openQuestionPage(const std::vector<std::string>& values) {
    ShellJournal::shared().record("customerService: questionPage " + customerServiceJoined(values));
}

void CustomerServiceClient::openVipPage(const std::vector<std::string>& values) {
    ShellJournal::shared().record("customerService: vipPage " + customerServiceJoined(values));
}

void CustomerServiceClient::logout() {
    ShellJournal::shared().record("customerService: logout");
}

void CustomerServiceClient::fireStatus(bool on) {
    // Copied under the lock and called outside it, so a handler may itself call setStatusHandler()
    // without deadlocking on the non-recursive mutex. A handler replaced meanwhile can still get
    // this one call.
    StatusHandler handler;
    {
        std::lock_guard<std::mutex> lock(_handlersMutex);
        handler = _statusHandler;
    }
    if (handler) {
        handler(on);
    }
}

void CustomerServiceClient::fireCount(const std::optional<std::string>& error, long count) {
    CountHandler handler;
    {
        std::lock_guard<std::mutex> lock(_handlersMutex);
        handler = _countHandler;
    }
    // An empty handler is skipped, so a count fired before startMessageThread() is dropped.
    if (handler) {
        handler(error, count);
    }
}

}  // namespace pelu
