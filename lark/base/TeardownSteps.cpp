/*
 * Keeps teardown steps in a vector whose order is the run order. Names need not be unique:
 * addBefore and remove act on the first match.
 */
#include "lark/base/TeardownSteps.h"

#include <algorithm>
#include <utility>

namespace lark {

void TeardownSteps::add(std::string name, Step step) {
    _steps.push_back({std::move(name), std::move(step)});
}

void TeardownSteps::addBefore(const std::string& next, std::string name, Step step) {
    auto place = std::find_if(_steps.begin(), _steps.end(),
                              [&next](const NamedStep& existing) { return existing.name == next; });
    // Without a match, place is the end and the insert appends. With steps a and c, adding b
    // before c gives a, b, c.
    _steps.insert(place, {std::move(name), std::move(step)});
}

bool TeardownSteps::remove(const std::string& name) {
    auto found = std::find_if(_steps.begin(), _steps.end(),
                              [&name](const NamedStep& existing) { return existing.name == name; });
    if (found == _steps.end()) {
        return false;
    }
    _steps.erase(found);
    return true;
}

void TeardownSteps::run() const {
    // A copy: a step may add or remove steps (a cache that destroys itself
    // can take its registration with it).
    const std::vector<NamedStep> steps = _steps;
    // A step removed during the run is still called, and one added waits for the next run. Empty
    // functions are skipped because calling one would throw std::bad_function_call.
    for (const NamedStep& named : steps) {
        if (named.step) {
            named.step();
        }
    }
}

std::vector<std::string> TeardownSteps::names() const {
    std::vector<std::string> result;
    result.reserve(_steps.size());
    for (const NamedStep& named : _steps) {
        result.push_back(named.name);
    }
    return result;
}

}  // namespace lark
