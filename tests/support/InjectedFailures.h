// Allocation failures made on purpose at named places of the engine's
// threads while it lives (InjectedFailure.h); none is left armed after it.
#pragma once

#include <string>

#include "lark/base/InjectedFailure.h"

namespace lark {
namespace test {

class InjectedFailures {
public:
    InjectedFailures() = default;
    // The pass after `passes` more through `site` fails.
    InjectedFailures(const std::string& site, int passes) { InjectedFailure::failAt(site, passes); }
    ~InjectedFailures() { InjectedFailure::disarmAll(); }
    InjectedFailures(const InjectedFailures&) = delete;
    InjectedFailures& operator=(const InjectedFailures&) = delete;

    void failAt(const std::string& site, int passes) { InjectedFailure::failAt(site, passes); }
};

}  // namespace test
}  // namespace lark
