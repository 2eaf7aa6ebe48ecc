/*
 * Holds one process-wide factory and makes companions through it: setting replaces the factory,
 * and creating passes it the frame and client, or logs and gives null.
 */
#include "lark/platform/ios/EditBoxCompanion.h"

#include <utility>

#include "lark/base/Log.h"

namespace lark {

namespace {

EditBoxCompanionFactory& installedEditBoxCompanionFactory() {
    static EditBoxCompanionFactory factory;
    return factory;
}

}  // namespace

void setEditBoxCompanionFactory(EditBoxCompanionFactory factory) {
    installedEditBoxCompanionFactory() = std::move(factory);
}

std::unique_ptr<EditBoxCompanion> createEditBoxCompanion(const Rect& frame, EditBoxCompanionClient* client) {
    const EditBoxCompanionFactory& factory = installedEditBoxCompanionFactory();
    if (!factory || client == nullptr) {
        // A null client is the reason reported even when the factory is empty too.
        log("createEditBoxCompanion: %s",
            client == nullptr ? "no edit box" : "no native text widgets installed");
        return nullptr;
    }
    return factory(frame, client);
}

}  // namespace lark
