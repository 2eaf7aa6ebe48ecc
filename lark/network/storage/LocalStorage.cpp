// Every statement is prepared once per connection and checked on its own:
// a call that finds no connection refuses with its line. Each result code
// is compared with the one that step expects, so one failing step is never
// hidden by another's code. Texts are bound with their byte length and read
// back with sqlite3_column_bytes, which keeps a NUL inside a key or value.
//
// The database runs in write-ahead-log mode with normal synchronisation: a
// setItem is still its own transaction (scripts may stop at any point), but
// a commit appends to the log instead of syncing the database file, so a
// frame can store thousands of items. A commit survives a crash of the
// program; a power loss may drop the last commits, never corrupt the file.
//
// Two copies of a game (a game opened twice on a desktop) share the store:
// a writer waits for the other's write to end (SQLite's busy handler, then
// a few more tries for the busy answers the handler is not asked about),
// and no call keeps a lock once it returns (every statement is reset at
// once).
//
// Reading a store in that mode needs its "-shm" file, made beside the
// database. When the folder no longer lets it be made (read-only), the
// store is opened for reading alone; on a full disk, where the file cannot
// be grown, each call opens a connection of its own that keeps the index in
// memory (exclusive locking) and closes it before returning, so that
// another copy is never shut out for longer than one call. Either way the
// store is opened the ordinary way again as soon as that works (at most once
// a second for a store that is read-only or could not be opened at all).
#include "lark/network/storage/LocalStorage.h"

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <initializer_list>
#include <thread>
#include <utility>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/network/storage/StoreFailure.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kCreateTable = "CREATE TABLE IF NOT EXISTS data(key TEXT PRIMARY KEY,value TEXT);";
// How long SQLite's busy handler waits for another process's write.
constexpr int kBusyTimeoutMs = 2000;
// How long a statement is tried again when it still finds the store busy
// (a snapshot another process's commit made stale is not offered to the
// busy handler).
constexpr auto kLockWait = std::chrono::milliseconds(3000);
// A store that is read-only or could not be opened is tried again the
// ordinary way at a call no sooner than this after the last try.
constexpr auto kReopenInterval = std::chrono::seconds(1);

// How the store is open.
enum class Way {
    Closed,    // not opened, or it could not be opened at all
    Shared,    // read and written, shared with other processes
    ReadOnly,  // its folder cannot be written: its items are read
    OneCall,   // the disk is full: a private connection for each call
};

struct Connection {
    sqlite3* database = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* replace = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* clear = nullptr;

    bool open() const { return database != nullptr; }
    void close() {
        for (sqlite3_stmt** statement : {&select, &replace, &remove, &clear}) {
            sqlite3_finalize(*statement);
            *statement = nullptr;
        }
        sqlite3_close(database);
        database = nullptr;
    }
};

struct LocalStorageState {
    bool initialized = false;
    // The database file; empty for a store held in memory.
    std::string path;
    Way way = Way::Closed;
    Connection connection;
    // Why the store could not be opened the ordinary way, the last time.
    lark::StoreFailure lastFailure;
    Clock::time_point lastTry;
};

LocalStorageState& state() {
    static LocalStorageState storage;
    return storage;
}

lark::StoreFailure failureOf(sqlite3* database, int code) {
    lark::StoreFailure failure;
    failure.code = code;
    failure.systemError = database != nullptr ? sqlite3_system_errno(database) : 0;
    return failure;
}

// Steps the statement, trying it again while the store stays busy.
int stepPatiently(sqlite3_stmt* statement) {
    const Clock::time_point deadline = Clock::now() + kLockWait;
    for (;;) {
        const int stepped = sqlite3_step(statement);
        const int primary = stepped & 0xff;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || Clock::now() >= deadline) return stepped;
        // The bindings stay.
        sqlite3_reset(statement);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// SQLITE_OK when the statement ran to its end.
int execute(sqlite3* database, const char* text) {
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(database, text, -1, &statement, nullptr);
    if (prepared != SQLITE_OK) {
        sqlite3_finalize(statement);
        return prepared;
    }
    int stepped = stepPatiently(statement);
    while (stepped == SQLITE_ROW) stepped = sqlite3_step(statement);
    sqlite3_finalize(statement);
    return stepped == SQLITE_DONE ? SQLITE_OK : stepped;
}

int bindText(sqlite3_stmt* statement, int index, const std::string& text) {
    if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
    return sqlite3_bind_text(statement, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// Leaves the statement ready for its next use, whatever happened to it.
void rewind(sqlite3_stmt* statement) {
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

bool openConnection(Connection* connection, const std::string& name, int flags, lark::StoreFailure* failure) {
    const int opened = sqlite3_open_v2(name.c_str(), &connection->database, flags, nullptr);
    if (opened == SQLITE_OK) {
        sqlite3_extended_result_codes(connection->database, 1);
        sqlite3_busy_timeout(connection->database, kBusyTimeoutMs);
        return true;
    }
    // A failed open still hands out a connection, which only carries the error.
    *failure = failureOf(connection->database, sqlite3_extended_errcode(connection->database));
    connection->close();
    return false;
}

// Prepares the four statements; on failure the connection is closed.
bool prepareStatements(Connection* connection, lark::StoreFailure* failure) {
    const std::pair<const char*, sqlite3_stmt**> statements[] = {
        {"SELECT value FROM data WHERE key=?;", &connection->select},
        {"REPLACE INTO data (key, value) VALUES (?,?);", &connection->replace},
        {"DELETE FROM data WHERE key=?;", &connection->remove},
        {"DELETE FROM data;", &connection->clear},
    };
    for (const auto& [text, statement] : statements) {
        const int prepared = sqlite3_prepare_v2(connection->database, text, -1, statement, nullptr);
        if (prepared != SQLITE_OK) {
            *failure = failureOf(connection->database, prepared);
            connection->close();
            return false;
        }
    }
    return true;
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

// The ordinary way: read and written, shared with other processes.
bool openShared(const std::string& path, Connection* connection, lark::StoreFailure* failure) {
    if (path.empty()) {
        // An in-memory database keeps its own journal mode.
        if (!openConnection(connection, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, failure)) {
            return false;
        }
    } else {
        if (!openConnection(connection, path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, failure))
            return false;
        // The answer is not an error either way: a store that cannot switch
        // keeps its journal (and fails below when it cannot be read).
        execute(connection->database, "PRAGMA journal_mode=WAL;");
        execute(connection->database, "PRAGMA synchronous=NORMAL;");
    }
    const int created = execute(connection->database, kCreateTable);
    if (created != SQLITE_OK) {
        *failure = failureOf(connection->database, created);
        connection->close();
        return false;
    }
    return prepareStatements(connection, failure);
}

// A store whose files can no longer be created beside it (its folder became
// read-only): in write-ahead-log mode even reading needs the "-shm" file,
// so the store is opened for reading alone. First plainly, which reads a
// log left behind; then as immutable, which needs no file besides the
// database. Writes through either fail with their lines.
bool openReadOnly(const std::string& path, Connection* connection) {
    const std::pair<std::string, int> ways[] = {
        {path, SQLITE_OPEN_READONLY},
        {uriOfPath(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI},
    };
    for (const auto& way : ways) {
        lark::StoreFailure ignored;
        if (openConnection(connection, way.first, way.second, &ignored) &&
            prepareStatements(connection, &ignored) &&
            execute(connection->database, "SELECT 1 FROM data LIMIT 1;") == SQLITE_OK) {
            return true;
        }
        connection->close();
    }
    return false;
}

// A store on a full disk (or one failing its writes): in write-ahead-log
// mode each connection maps the shared index file ("-shm"), which cannot be
// grown there, so even reads fail. With exclusive locking the connection
// keeps that index in its own memory instead: it reads the database and
// what its log holds (a run killed before the log was folded in), and its
// writes are tried as they come. It holds the store while open: the caller
// closes it when its call ends.
bool openPrivate(const std::string& path, Connection* connection) {
    lark::StoreFailure ignored;
    if (openConnection(connection, path, SQLITE_OPEN_READWRITE, &ignored) &&
        execute(connection->database, "PRAGMA locking_mode=EXCLUSIVE;") == SQLITE_OK &&
        prepareStatements(connection, &ignored)) {
        return true;
    }
    connection->close();
    return false;
}

bool fullOrFailing(const lark::StoreFailure& failure) {
    return failure.kind() == lark::StoreFailureKind::FullDisk || (failure.code & 0xff) == SQLITE_IOERR;
}

bool cannotBeWritten(const lark::StoreFailure& failure) {
    const int primary = failure.code & 0xff;
    return primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY ||
           failure.kind() == lark::StoreFailureKind::ReadOnly;
}

// Opens the store the best way that works now, from the ordinary way down.
// A connection kept from before stays when nothing better opens.
void openStore(LocalStorageState& storage) {
    storage.lastTry = Clock::now();
    const Way before = storage.way;
    const std::string shown = lark::printableName(storage.path);
    Connection fresh;
    lark::StoreFailure failure;
    if (openShared(storage.path, &fresh, &failure)) {
        storage.connection.close();
        storage.connection = fresh;
        storage.way = Way::Shared;
        if (before == Way::ReadOnly || before == Way::OneCall) {
            lark::log("localStorage: %s can be written again", shown.c_str());
        }
        return;
    }
    storage.lastFailure = failure;
    if (storage.path.empty()) return;
    if (fullOrFailing(failure) && before != Way::ReadOnly) {
        storage.connection.close();
        if (openPrivate(storage.path, &storage.connection)) {
            if (before != Way::OneCall) {
                lark::log(
                    "localStorage: %s cannot be written now (%s); its items are read, and writes are "
                    "tried as they come",
                    shown.c_str(), failure.describe().c_str());
            }
            storage.way = Way::OneCall;
            return;
        }
    } else if (cannotBeWritten(failure)) {
        if (before == Way::ReadOnly) return;
        storage.connection.close();
        if (openReadOnly(storage.path, &storage.connection)) {
            lark::log("localStorage: %s cannot be written (%s); its items are read only", shown.c_str(),
                      failure.describe().c_str());
            storage.way = Way::ReadOnly;
            return;
        }
    }
    if (before == Way::ReadOnly) return;
    storage.connection.close();
    storage.way = Way::Closed;
}

// The connection a call uses, or null when the store is not open (the
// reason is then the state's last failure).
Connection* connectionForCall(LocalStorageState& storage) {
    if (!storage.initialized) return nullptr;
    switch (storage.way) {
        case Way::Shared:
            return &storage.connection;
        case Way::OneCall:
            // Each call opens its own: the ordinary way first, which works
            // once there is room (or once another copy made the index).
            openStore(storage);
            break;
        case Way::ReadOnly:
        case Way::Closed:
            if (Clock::now() - storage.lastTry >= kReopenInterval) openStore(storage);
            break;
    }
    return storage.connection.open() ? &storage.connection : nullptr;
}

// Ends a call: a private connection lets the store go.
void endCall(LocalStorageState& storage) {
    if (storage.way == Way::OneCall) storage.connection.close();
}

void report(const LocalStorageState& storage, const char* line, const lark::StoreFailure& failure) {
    if (!storage.initialized) {
        lark::log("%s: the store is not open", line);
    } else {
        lark::log("%s: %s", line, failure.describe().c_str());
    }
}

// Runs a statement that returns no row with the given texts bound; false
// with the failure when it does not run to its end.
bool runStatement(LocalStorageState& storage, sqlite3_stmt* Connection::*which,
                  std::initializer_list<const std::string*> texts, lark::StoreFailure* failure) {
    Connection* connection = connectionForCall(storage);
    if (connection == nullptr) {
        *failure = storage.lastFailure;
        return false;
    }
    sqlite3_stmt* statement = connection->*which;
    int result = SQLITE_OK;
    int index = 1;
    for (const std::string* text : texts) {
        if (result == SQLITE_OK) result = bindText(statement, index++, *text);
    }
    if (result == SQLITE_OK) result = stepPatiently(statement);
    const bool done = result == SQLITE_DONE;
    if (!done) *failure = failureOf(connection->database, result);
    rewind(statement);
    endCall(storage);
    return done;
}

}  // namespace

void localStorageInit(const std::string& fullpath) {
    LocalStorageState& storage = state();
    if (storage.initialized) return;
    // Also after errors, so that a failed store is closed (and can be opened
    // again) through localStorageFree, and tried again meanwhile.
    storage.initialized = true;
    storage.path = fullpath;
    storage.way = Way::Closed;
    openStore(storage);
    if (!storage.connection.open()) {
        lark::log("Error initializing DB: %s", storage.lastFailure.describe().c_str());
    }
    endCall(storage);
}

void localStorageFree() {
    LocalStorageState& storage = state();
    if (!storage.initialized) return;
    storage.connection.close();
    storage.way = Way::Closed;
    storage.initialized = false;
}

void localStorageSetItem(const std::string& key, const std::string& value) {
    LocalStorageState& storage = state();
    lark::StoreFailure failure;
    if (!runStatement(storage, &Connection::replace, {&key, &value}, &failure)) {
        report(storage, "Error in localStorage.setItem()", failure);
    }
}

bool localStorageGetItem(const std::string& key, std::string* out) {
    LocalStorageState& storage = state();
    Connection* connection = connectionForCall(storage);
    if (connection == nullptr) {
        report(storage, "Error in localStorage.getItem()", storage.lastFailure);
        return false;
    }
    sqlite3_stmt* statement = connection->select;
    int stepped = bindText(statement, 1, key);
    if (stepped == SQLITE_OK) stepped = stepPatiently(statement);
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
    const lark::StoreFailure failure = failureOf(connection->database, stepped);
    // Reset at once: a statement left on its row would hold a read
    // transaction open between calls.
    rewind(statement);
    endCall(storage);
    if (stepped != SQLITE_ROW && stepped != SQLITE_DONE) {
        report(storage, "Error in localStorage.getItem()", failure);
        return false;
    }
    return found;
}

void localStorageRemoveItem(const std::string& key) {
    LocalStorageState& storage = state();
    lark::StoreFailure failure;
    if (!runStatement(storage, &Connection::remove, {&key}, &failure)) {
        report(storage, "Error in localStorage.removeItem()", failure);
    }
}

void localStorageClear() {
    LocalStorageState& storage = state();
    lark::StoreFailure failure;
    if (!runStatement(storage, &Connection::clear, {}, &failure)) {
        report(storage, "Error in localStorage.clear()", failure);
    }
}
