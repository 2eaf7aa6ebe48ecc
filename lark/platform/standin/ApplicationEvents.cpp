/*
 * Holds one process-wide event handler and one text input client, each replaced whole by the next
 * installation. Events are delivered synchronously, inside post().
 */
#include "lark/platform/standin/ApplicationEvents.h"

#include <utility>

namespace lark {
namespace standin {

namespace {

ApplicationEvents::Handler& applicationEventHandler() {
    static ApplicationEvents::Handler handler;
    return handler;
}

NativeTextInput::Client& nativeTextInputClient() {
    static NativeTextInput::Client client;
    return client;
}

}  // namespace

void ApplicationEvents::setHandler(Handler handler) {
    applicationEventHandler() = std::move(handler);
}

void ApplicationEvents::post(ApplicationEvent event) {
    // A copy: the handler may replace itself.
    const Handler handler = applicationEventHandler();
    if (handler) {
        handler(event);
    }
}

void NativeTextInput::install(Client client) {
    nativeTextInputClient() = std::move(client);
}

const NativeTextInput::Client* NativeTextInput::active() {
    const Client& client = nativeTextInputClient();
    // Both tests are needed, since calling an empty std::function throws. The pointer leads to the
    // static client, so a later install() changes what it points at.
    return client.isActive && client.isActive() ? &client : nullptr;
}

}  // namespace standin
}  // namespace lark
