// An ordered list of named steps that tear engine state down: what purging
// or destroying the engine's caches means, in the order it must happen.
//
// The director keeps one list for purging (drop what only a cache still
// holds) and one for destroying (the reset before a shut-down or restart).
// It registers the caches of the layers below it, which cannot see it; a
// cache that arrives later adds its own step, in its place with addBefore.
// Main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace lark {

class TeardownSteps {
public:
    using Step = std::function<void()>;

    // Runs after every step added so far.
    void add(std::string name, Step step);
    // Runs right before the step named `next`; after every other step when
    // there is none of that name.
    void addBefore(const std::string& next, std::string name, Step step);
    // Drops the step of that name; false when there is none.
    bool remove(const std::string& name);

    // Runs every step once, in order. The list may change while it runs;
    // the run goes through the steps it started with.
    void run() const;

    std::vector<std::string> names() const;
    std::size_t size() const { return _steps.size(); }

private:
    struct NamedStep {
        std::string name;
        Step step;
    };

    std::vector<NamedStep> _steps;
};

}  // namespace lark
