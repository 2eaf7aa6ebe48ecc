// What went wrong with the local store, in the words a game developer reads
// in the log: a failed call names one of a few kinds (the disk is full, the
// store is read-only, another process holds it, the item is too large) so
// that the cause is known without a debugger, followed by SQLite's own text.
#pragma once

#include <string>

namespace lark {

enum class StoreFailureKind { FullDisk, ReadOnly, Locked, TooLarge, Other };

struct StoreFailure {
    // SQLite's (extended) result code and the system error behind it (0
    // when there is none).
    int code = 0;
    int systemError = 0;

    StoreFailureKind kind() const;
    // "full disk (database or disk is full)", "locked (database is
    // locked)", ...
    std::string describe() const;
};

const char* storeFailureKindName(StoreFailureKind kind);

}  // namespace lark
