// What every HTTP request of the process shares, as the platform's URL
// service shares it: the cookie store (cookies a response sets go with later
// requests that match them), resolved names and TLS sessions. Connections
// are not shared: a thread keeps its own (see HttpAsynConnection).
//
// Created on first use, which also initialises libcurl; any thread may use
// it, each kind of shared data has its own lock.
#pragma once

#include <curl/curl.h>

#include <mutex>

namespace lark {
namespace network {

class HttpSharedStore {
public:
    static HttpSharedStore& get();

    CURLSH* share() const { return _share; }

    HttpSharedStore(const HttpSharedStore&) = delete;
    HttpSharedStore& operator=(const HttpSharedStore&) = delete;

private:
    HttpSharedStore();
    ~HttpSharedStore();

    static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* self);
    static void unlock(CURL* handle, curl_lock_data data, void* self);

    CURLSH* _share = nullptr;
    std::mutex _locks[CURL_LOCK_DATA_LAST];
};

}  // namespace network
}  // namespace lark
