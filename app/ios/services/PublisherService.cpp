/*
 * Records what the program asks of the publisher service, and relays results to a delegate. Calls
 * are kept with their extras and journaled by number; no result follows until report() is called.
 */
#include "app/ios/services/PublisherService.h"

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

PublisherService& PublisherService::shared() {
    static PublisherService service;
    return service;
}

void PublisherService::setRootViewController(const void* controller) {
    ShellJournal::shared().record(controller != nullptr ? "publisher: rootViewController"
                                                        : "publisher: rootViewController none");
}

void PublisherService::call(int number, const BridgeRecord& extra) {
    _calls.push_back(Call{number, extra});
    ShellJournal::shared().record("publisher: call " + std::to_string(number));
}

void PublisherService::handleEvent(const std::string& event) {
    ShellJournal::shared().record("publisher: " + event);
}

void PublisherService::report(int kind, const BridgeRecord& extra, int status,
                              const std::string& description) {
    // The delegate is a plain pointer, not owned: it must outlive its registration. With none set,
    // the result is dropped.
    if (_delegate != nullptr) {
        _delegate->doCallbackToGame(kind, status, description, extra);
    }
}

// Forgets the delegate too, so it has to be set again before further results arrive.
void PublisherService::reset() {
    _delegate = nullptr;
    _calls.clear();
    _extension = GameExtension();
}

}  // namespace pelu
