/*
 * Builds the one libcurl share handle of the process and lends libcurl a mutex for each kind of
 * data. When libcurl or the handle cannot be set up, share() returns null.
 */
#include "lark/network/HttpSharedStore.h"

#include "lark/base/Log.h"
#include "lark/network/CurlSetup.h"

namespace lark {
namespace network {

HttpSharedStore& HttpSharedStore::get() {
    // Never destroyed: a request thread may still use it while the process
    // exits.
    static HttpSharedStore* store = new HttpSharedStore();
    return *store;
}

HttpSharedStore::HttpSharedStore() {
    if (!initCurlOnce()) {
        log("HttpSharedStore: libcurl could not be initialised");
        return;
    }
    _share = curl_share_init();
    if (_share == nullptr) {
        log("HttpSharedStore: no shared store; requests keep their cookies to themselves");
        return;
    }
    // The callbacks are static, so the object travels as user data and comes back as self. They
    // are installed before any kind of data is shared.
    curl_share_setopt(_share, CURLSHOPT_LOCKFUNC, &HttpSharedStore::lock);
    curl_share_setopt(_share, CURLSHOPT_UNLOCKFUNC, &HttpSharedStore::unlock);
    curl_share_setopt(_share, CURLSHOPT_USERDATA, this);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

HttpSharedStore::~HttpSharedStore() {
    if (_share != nullptr) curl_share_cleanup(_share);
}

void HttpSharedStore::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    // The range test keeps the index inside _locks; unlock makes the same test, so each lock taken
    // has its matching release.
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<HttpSharedStore*>(self)->_locks[data].lock();
}

void HttpSharedStore::unlock(CURL*, curl_lock_data data, void* self) {
    if (data >= 0 && data < CURL_LOCK_DATA_LAST) static_cast<HttpSharedStore*>(self)->_locks[data].unlock();
}

}  // namespace network
}  // namespace lark
