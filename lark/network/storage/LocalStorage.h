// The key/value store behind the scripts' localStorage: text values under
// text keys in one SQLite table, kept in one database file (the script
// binding opens the writable directory's "jsb.sqlite").
//
// Free functions over one process-wide connection; main thread only. Keys
// and values are byte strings: a NUL inside one is stored and read back
// whole. Failures are printed as one line each, naming the kind of failure
// (full disk, read-only, locked, too large); getItem alone reports them to
// the caller, as false.
//
// Several processes may use one store at once (two copies of a game): a
// call waits a few seconds at most for another's write, and holds no lock
// once it returns. A store whose folder can no longer be written is opened
// for reading alone: getItem finds its items, the other calls fail with
// their lines. So is a store on a full disk: its items are read (those a
// killed run left in the log too), and writes succeed again once there is
// room. A store that could not be opened at all (a first start on a full
// disk) is opened again at a later call, once that works.
#pragma once

#include <string>

// Opens the store at the path (once; ":memory:" for an empty path, a store
// that is gone when the process ends). A second call while open does nothing.
void localStorageInit(const std::string& fullpath);
// Closes the store; a later localStorageInit opens it again.
void localStorageFree();

// Stores the value under the key, replacing an earlier value.
void localStorageSetItem(const std::string& key, const std::string& value);
// True with the value in out when the key is present; false with out
// untouched when it is not or the read failed.
bool localStorageGetItem(const std::string& key, std::string* out);
void localStorageRemoveItem(const std::string& key);
void localStorageClear();
