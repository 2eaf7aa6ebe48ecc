/*
 * Keeps a locked table of armed places and throws std::bad_alloc from the pass that finds its
 * count used up. The atomic flag mirrors whether the table has entries and is written only under
 * the lock, so a stale unlocked read is settled by the table.
 */
#include "lark/base/InjectedFailure.h"

#include <map>
#include <mutex>
#include <new>

namespace lark {

namespace {

struct Armed {
    std::mutex mutex;
    // site -> passes still let through
    std::map<std::string, int> passes;
    int made = 0;
};

Armed& armed() {
    static Armed instance;
    return instance;
}

}  // namespace

std::atomic<bool> InjectedFailure::_armed{false};

void InjectedFailure::failIfArmed(const char* site) {
    Armed& table = armed();
    {
        std::lock_guard<std::mutex> lock(table.mutex);
        auto found = table.passes.find(site);
        if (found == table.passes.end()) return;
        // After failAt(site, 2) two passes take the count from 2 to 1 to 0 and return; the third
        // finds 0, removes the entry and throws.
        if (found->second > 0) {
            --found->second;
            return;
        }
        table.passes.erase(found);
        ++table.made;
        _armed.store(!table.passes.empty(), std::memory_order_relaxed);
    }
    throw std::bad_alloc();
}

void InjectedFailure::failAt(const std::string& site, int passes) {
    Armed& table = armed();
    std::lock_guard<std::mutex> lock(table.mutex);
    // Arming a site again replaces its count.
    table.passes[site] = passes < 0 ? 0 : passes;
    _armed.store(true, std::memory_order_relaxed);
}

void InjectedFailure::disarmAll() {
    Armed& table = armed();
    std::lock_guard<std::mutex> lock(table.mutex);
    table.passes.clear();
    _armed.store(false, std::memory_order_relaxed);
}

int InjectedFailure::madeCount() {
    Armed& table = armed();
    std::lock_guard<std::mutex> lock(table.mutex);
    return table.made;
}

}  // namespace lark
