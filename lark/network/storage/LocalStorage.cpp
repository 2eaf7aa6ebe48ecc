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
#include "lark/network/storage/LocalStorage.h"

#include <sqlite3.h>

#include <climits>

#include "lark/base/Log.h"

namespace {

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

bool openDatabase(LocalStorageState& storage, const std::string& fullpath) {
    const std::string path = fullpath.empty() ? ":memory:" : fullpath;
    if (sqlite3_open_v2(path.c_str(), &storage.database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr) == SQLITE_OK) {
        return true;
    }
    // A failed open still hands out a connection, which only carries the error.
    sqlite3_close(storage.database);
    storage.database = nullptr;
    return false;
}

}  // namespace

void localStorageInit(const std::string& fullpath) {
    LocalStorageState& storage = state();
    if (storage.initialized) return;

    const bool opened = openDatabase(storage, fullpath);
    if (opened) {
        // An in-memory database keeps its own journal mode; the answer is
        // not an error either way.
        execute(storage.database, "PRAGMA journal_mode=WAL;");
        execute(storage.database, "PRAGMA synchronous=NORMAL;");
        if (!execute(storage.database, "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);")) {
            report("Error in CREATE TABLE");
        }
    }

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
