#include "lark/network/storage/StoreFailure.h"

#include <sqlite3.h>

#include <cerrno>

namespace lark {

StoreFailureKind StoreFailure::kind() const {
    // The system's word first where it is the cause: SQLite reports a full
    // disk met while growing its shared index as an I/O error, and a folder
    // it may not write as a file it cannot open.
    const int primary = code & 0xff;
    const bool systemCause = primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_FULL;
    switch (systemCause ? systemError : 0) {
        case ENOSPC:
        case EDQUOT:
            return StoreFailureKind::FullDisk;
        case EROFS:
        case EACCES:
        case EPERM:
            return StoreFailureKind::ReadOnly;
        default:
            break;
    }
    switch (primary) {
        case SQLITE_FULL:
            return StoreFailureKind::FullDisk;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            return StoreFailureKind::ReadOnly;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return StoreFailureKind::Locked;
        case SQLITE_TOOBIG:
            return StoreFailureKind::TooLarge;
        default:
            return StoreFailureKind::Other;
    }
}

const char* storeFailureKindName(StoreFailureKind kind) {
    switch (kind) {
        case StoreFailureKind::FullDisk:
            return "full disk";
        case StoreFailureKind::ReadOnly:
            return "read-only";
        case StoreFailureKind::Locked:
            return "locked";
        case StoreFailureKind::TooLarge:
            return "too large";
        case StoreFailureKind::Other:
            break;
    }
    return "failed";
}

std::string StoreFailure::describe() const {
    return std::string(storeFailureKindName(kind())) + " (" + sqlite3_errstr(code) + ")";
}

}  // namespace lark
