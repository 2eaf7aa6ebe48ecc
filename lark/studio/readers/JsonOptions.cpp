/*
 * Indexes a JSON object's members by reader key and keeps the live instances of a thread as a
 * stack, linked through _outer. The constructor pushes and the destructor pops, so instances must
 * end in reverse order.
 */
#include "lark/studio/readers/JsonOptions.h"

namespace larkstudio {

namespace {

thread_local JsonOptions* currentOptions = nullptr;

}  // namespace

JsonOptions::JsonOptions(const rapidjson::Value& options) : _object(options), _outer(currentOptions) {
    currentOptions = this;
    if (!options.IsObject()) {
        return;
    }
    for (auto member = options.MemberBegin(); member != options.MemberEnd(); ++member) {
        const rapidjson::Value& name = member->name;
        if (!name.IsString()) {
            continue;
        }
        const ReaderKey key = readerKeyOf(name.GetString(), name.GetStringLength());
        const rapidjson::Value*& slot = _members[static_cast<int>(key)];
        // The first of duplicate names wins, and names without a key are dropped.
        if (key != ReaderKey::Unknown && slot == nullptr) {
            slot = &member->value;
        }
    }
}

JsonOptions::~JsonOptions() {
    currentOptions = _outer;
}

const JsonOptions* JsonOptions::currentFor(const rapidjson::Value& options) {
    const JsonOptions* current = currentOptions;
    // Objects are matched by address, so an equal copy does not count.
    return current != nullptr && &current->_object == &options ? current : nullptr;
}

}  // namespace larkstudio
