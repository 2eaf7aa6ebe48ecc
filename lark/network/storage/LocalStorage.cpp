// Every statement is prepared once at open and checked on its own: a call
// finds a null statement when the open failed and refuses with its line.
// Each result code is compared with the one that step expects, so one
// failing step is never hidden by another's code. Texts are bound with
// their byte length and read back with sqlite3_column_bytes, which keeps a
// NUL inside a key or value.
//
// The database runs in write-ahead-log mode with normal synchronisation: a
// setItem is still its own transaction (scripts may stop at any point), but
// a commit appends to the log instead of syncing the database file, so a
// frame can store thousands of items. A commit survives a crash of the
// program; a power loss may drop the last commits, never corrupt the file.
//
// Reading a store in that mode needs its "-shm" file, made beside the
// database: when the directory no longer lets it be made, the store is
// opened for reading alone, so that its items are still found; writes fail
// with their lines, as they would in any mode.
#include "lark/network/storage/LocalStorage.h"

#include <sqlite3.h>

#include <climits>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace {

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);";

struct LocalStorageState {
    bool initialized = false;
    sqlite3* database = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* replace = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;
};

LocalStorageState& state() {
    static LocalStorageState storage;
    return storage;
}

void report(const char* line) {
    lark::log("%s", line);
}

void finalizeStatements(LocalStorageState& storage) {
    for (sqlite3_stmt** statement : {&storage.select, &storage.replace, &storage.remove, &storage.clear}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

bool prepare(sqlite3* database, const char* text, sqlite3_stmt** statement) {
    *statement = nullptr;
    return database != nullptr && sqlite3_prepare_v2(database, text, -1, statement, nullptr) == SQLITE_OK;
}

bool execute(sqlite3* database, const char* text) {
    sqlite3_stmt* statement = nullptr;
    if (!prepare(database, text, &statement)) return false;
    const int stepped = sqlite3_step(statement);
    const bool finalized = sqlite3_finalize(statement) == SQLITE_OK;
    return (stepped == SQLITE_DONE || stepped == SQLITE_ROW) && finalized;
}

bool bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return false;
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

// Leaves the statement ready for its next use, whatever happened to it.
void rewind(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

bool openConnection(LocalStorageState& storage, const std::string& name, int flags) {
    if (sqlite3_open_v2(name.c_str(), &storage.database, flags, nullptr) == SQLITE_OK) return true;
    // A failed open still hands out a connection, which only carries the error.
    sqlite3_close(storage.database);
    storage.database = nullptr;
    return false;
}

// The path as a URI file name: every byte outside the unreserved set and
// '/' is percent-encoded, so that '?', '#' and '%' in a path stay its own.
std::string uriOfPath(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
                           byte == '~' || byte == '/';
        if (plain) {
            uri += c;
        } else {
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 15];
        }
    }
    return uri;
}

// Whether the store's table can be read through the open connection.
bool tableReadable(sqlite3* database) {
    return execute(database, "SELECT 1 FROM data LIMIT 1;");
}

// A store whose files can no longer be created beside it (its directory
// became read-only): in write-ahead-log mode even reading needs the "-shm"
// file, so the store is opened for reading alone. First plainly, which
// reads a log left behind; then as immutable, which needs no file besides
// the database. Writes through either fail as they did.
bool reopenReadOnly(LocalStorageState& storage, const std::string& path) {
    sqlite3_close(storage.database);
    storage.database = nullptr;
    const std::pair<std::string, int> ways[] = {
        {path, SQLITE_OPEN_READONLY},
        {uriOfPath(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& way : ways) {
        if (openConnection(storage, way.first, way.second) && tableReadable(storage.database)) {
            lark::log("localStorage: %s cannot be written; its items are read only",
                      lark::printableName(path).c_str());
            return true;
        }
        sqlite3_close(storage.database);
        storage.database = nullptr;
    }
    return false;
}

// A store on a full disk (or one failing its writes): in write-ahead-log
// mode each connection maps the shared index file ("-shm"), which cannot be
// grown there, so even reads fail. With exclusive locking the connection
// keeps that index in its own memory instead: it reads the database and
// what its log holds (a run killed before the log was folded in), and its
// writes are tried as they come, so they work again once there is room.
// Another process cannot open the store meanwhile.
bool reopenWithPrivateIndex(LocalStorageState& storage, const std::string& path) {
    sqlite3_close(storage.database);
    storage.database = nullptr;
    if (openConnection(storage, path, SQLITE_OPEN_READWRITE) &&
        execute(storage.database, "PRAGMA locking_mode=EXCLUSIVE;") && tableReadable(storage.database)) {
        lark::log(
            "localStorage: %s cannot be written now (the disk is full or failing); its items are read, "
            "and writes are tried as they come",
            lark::printableName(path).c_str());
        return true;
    }
    sqlite3_close(storage.database);
    storage.database = nullptr;
    return false;
}

// Opens the store for reading and writing, or for reading alone when only
// that works; false with no connection when neither does.
bool openDatabase(LocalStorageState& storage, const std::string& fullpath) {
    if (fullpath.empty()) {
        // An in-memory database keeps its own journal mode.
        if (!openConnection(storage, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return false;
        if (!execute(storage.database, kCreateTable)) report("Error in CREATE TABLE");
        return true;
    }
    if (!openConnection(storage, fullpath, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) return false;
    // The answer is not an error either way: a store that cannot switch
    // keeps its journal.
    execute(storage.database, "PRAGMA journal_mode=WAL;");
    execute(storage.database, "PRAGMA synchronous=NORMAL;");
    if (execute(storage.database, kCreateTable)) return true;
    // Only a file that cannot be opened or written is read another way; a
    // store that is busy or damaged is not (immutable reads ignore locks).
    const int failure = sqlite3_errcode(storage.database) & 0xff;
    if ((failure == SQLITE_FULL || failure == SQLITE_IOERR) && reopenWithPrivateIndex(storage, fullpath)) {
        return true;
    }
    if ((failure == SQLITE_CANTOPEN || failure == SQLITE_READONLY) && reopenReadOnly(storage, fullpath)) {
        return true;
    }
    report("Error in CREATE TABLE");
    return storage.database != nullptr;
}

}  // namespace

void localStorageInit(const std::string& fullpath) {
    LocalStorageState& storage = state();
    if (storage.initialized) return;

    const bool opened = openDatabase(storage, fullpath);
    const bool prepared =
        prepare(storage.database, "SELECT value FROM data WHERE key=?;", &storage.select) &&
        prepare(storage.database, "REPLACE INTO data (key, value) VALUES (?,?);", &storage.replace) &&
        prepare(storage.database, "DELETE FROM data WHERE key=?;", &storage.remove) &&
        prepare(storage.database, "DELETE FROM data;", &storage.clear);
    if (!opened || !prepared) {
        report("Error initializing DB");
        // All or nothing: a store missing one statement would half work.
        finalizeStatements(storage);
    }
    // Also after errors, so that a failed store is closed (and can be opened
    // again) through localStorageFree.
    storage.initialized = true;
}

void localStorageFree() {
    LocalStorageState& storage = state();
    if (!storage.initialized) return;
    finalizeStatements(storage);
    sqlite3_close(storage.database);
    storage.database = nullptr;
    storage.initialized = false;
}

void localStorageSetItem(const std::string& key, const std::string& value) {
    sqlite3_stmt* statement = state().replace;
    const bool stored = statement != nullptr && bindText(statement, 1, key) &&
                        bindText(statement, 2, value) && sqlite3_step(statement) == SQLITE_DONE;
    if (statement != nullptr) rewind(statement);
    if (!stored) report("Error in localStorage.setItem()");
}

bool localStorageGetItem(const std::string& key, std::string* out) {
    sqlite3_stmt* statement = state().select;
    int stepped = SQLITE_ERROR;
    if (statement != nullptr && bindText(statement, 1, key)) {
        stepped = sqlite3_step(statement);
    }
    bool found = false;
    if (stepped == SQLITE_ROW && sqlite3_column_type(statement, 0) != SQLITE_NULL) {
        // The text first, then its length in bytes: the order SQLite asks for.
        const auto* text =
            static_cast<const char*>(static_cast<const void*>(sqlite3_column_text(statement, 0)));
        const int bytes = sqlite3_column_bytes(statement, 0);
        if (text != nullptr && out != nullptr) {
            out->assign(text, static_cast<size_t>(bytes));
            found = true;
        } else if (text == nullptr) {
            // Out of memory while converting the value.
            stepped = SQLITE_NOMEM;
        }
    }
    // Reset at once: a statement left on its row would hold a read
    // transaction open between calls.
    if (statement != nullptr) rewind(statement);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) {
        report("Error in localStorage.getItem()");
        return false;
    }
    return found;
}

void localStorageRemoveItem(const std::string& key) {
    sqlite3_stmt* statement = state().remove;
    const bool removed =
        statement != nullptr && bindText(statement, 1, key) && sqlite3_step(statement) == SQLITE_DONE;
    if (statement != nullptr) rewind(statement);
    if (!removed) report("Error in localStorage.removeItem()");
}

void localStorageClear() {
    sqlite3_stmt* statement = state().clear;
    const bool cleared = statement != nullptr && sqlite3_step(statement) == SQLITE_DONE;
    if (statement != nullptr) rewind(statement);
    if (!cleared) report("Error in localStorage.clear()");
}
