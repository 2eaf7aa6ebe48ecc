// One journal of what the application shell and its stand-in services did,
// in the order it happened: the launch steps, each life-cycle event as the
// channel service, the platform-operations object and the engine heard it,
// the calls made into the closed services and the device-level effects of
// bridge commands. Tests read it to see order across all of them; a line
// is "who: what". Any thread may record.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace pelu {

class ShellJournal {
public:
    static ShellJournal& shared();

    void record(std::string entry);
    std::vector<std::string> entries() const;
    // The entries that start with `prefix` (e.g. "publisher: "), in order.
    std::vector<std::string> entriesStartingWith(const std::string& prefix) const;
    std::size_t size() const;
    void clear();

private:
    ShellJournal() = default;

    mutable std::mutex _mutex;
    std::vector<std::string> _entries;
};

}  // namespace pelu
