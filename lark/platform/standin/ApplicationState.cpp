/*
 * Keeps one active flag and a table of observers, which are called synchronously when the flag
 * flips.
 */
#include "lark/platform/standin/ApplicationState.h"

#include <utility>
#include <vector>

namespace lark {
namespace standin {

namespace {

bool s_active = true;
int s_nextHandle = 1;

std::map<int, ApplicationState::Observer>& observers() {
    static std::map<int, ApplicationState::Observer> table;
    return table;
}

}  // namespace

bool ApplicationState::isActive() {
    return s_active;
}

void ApplicationState::setActive(bool active) {
    if (active == s_active) {
        return;
    }
    // Stored before the calls, so an observer that asks isActive() already gets the new value.
    s_active = active;
    // A copy: an observer may remove itself or others.
    std::vector<Observer> current;
    // Handles count upwards and the map is sorted by them, so observers run in the order they were
    // added. One removed during the round is still called from the copy.
    for (const auto& entry : observers()) {
        current.push_back(entry.second);
    }
    for (const Observer& observer : current) {
        observer(active);
    }
}

int ApplicationState::addObserver(Observer observer) {
    const int handle = s_nextHandle++;
    observers().emplace(handle, std::move(observer));
    return handle;
}

void ApplicationState::removeObserver(int handle) {
    observers().erase(handle);
}

}  // namespace standin
}  // namespace lark
