/*
 * Keeps one process-wide list of text entries behind a mutex. Reads and writes of the list hold
 * the lock, and readers get copies, so a returned list stays valid while other threads record; two
 * calls in a row may still see different contents.
 */
#include "app/ios/shell/ShellJournal.h"

#include <utility>

namespace pelu {

ShellJournal& ShellJournal::shared() {
    static ShellJournal journal;
    return journal;
}

void ShellJournal::record(std::string entry) {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.push_back(std::move(entry));
}

std::vector<std::string> ShellJournal::entries() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries;
}

std::vector<std::string> ShellJournal::entriesStartingWith(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(_mutex);
    std::vector<std::string> found;
    for (const std::string& entry : _entries) {
        // An entry shorter than the prefix does not match; an empty prefix matches every entry.
        if (entry.compare(0, prefix.size(), prefix) == 0) {
            found.push_back(entry);
        }
    }
    return found;
}

std::size_t ShellJournal::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _entries.size();
}

void ShellJournal::clear() {
    std::lock_guard<std::mutex> lock(_mutex);
    _entries.clear();
}

}  // namespace pelu
