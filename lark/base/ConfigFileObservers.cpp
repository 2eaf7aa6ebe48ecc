#include "lark/base/ConfigFileObservers.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace lark {

namespace {

struct Registrations {
    std::vector<std::pair<int, ConfigFileObservers::Observer>> observers;
    int lastId = 0;
    ConfigFileObservers::Announcer announcer;
};

Registrations& registrations() {
    static Registrations instance;
    return instance;
}

// The position of the observer with that id, or the end.
auto findObserver(Registrations& all, int id) {
    return std::find_if(all.observers.begin(), all.observers.end(),
                        [id](const auto& entry) { return entry.first == id; });
}

}  // namespace

int ConfigFileObservers::addObserver(Observer observer) {
    if (!observer) {
        return 0;
    }
    Registrations& all = registrations();
    const int id = ++all.lastId;
    all.observers.emplace_back(id, std::move(observer));
    return id;
}

void ConfigFileObservers::removeObserver(int id) {
    Registrations& all = registrations();
    const auto found = findObserver(all, id);
    if (found != all.observers.end()) {
        all.observers.erase(found);
    }
}

void ConfigFileObservers::setAnnouncer(Announcer announcer) {
    registrations().announcer = std::move(announcer);
}

ConfigFileObservers::Announcer ConfigFileObservers::getAnnouncer() {
    return registrations().announcer;
}

void ConfigFileObservers::notifyLoaded(EventCustom* loadedEvent) {
    Registrations& all = registrations();
    // By id, looked up again before each call: an observer may add or remove
    // observers (itself included) while it runs.
    std::vector<int> ids;
    ids.reserve(all.observers.size());
    for (const auto& entry : all.observers) {
        ids.push_back(entry.first);
    }
    for (int id : ids) {
        const auto found = findObserver(all, id);
        if (found != all.observers.end()) {
            // A copy: the entry may go away during the call.
            const Observer observer = found->second;
            observer();
        }
    }
    if (all.announcer) {
        const Announcer announcer = all.announcer;
        announcer(loadedEvent);
    }
}

}  // namespace lark
