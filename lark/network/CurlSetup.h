// libcurl's process set-up and the settings every web transfer of this layer
// starts from, so the HTTP client, the downloader and the Socket.IO
// handshake cannot drift apart.
#pragma once

#include <curl/curl.h>

namespace lark {
namespace network {

// libcurl's global set-up, done once whichever user comes first; false when
// it failed.
bool initCurlOnce();

// Redirects followed before a transfer fails (a server may redirect in a loop).
constexpr long kMaxWebRedirects = 16;

// Only http and https, so a URL cannot reach local files or other services;
// no signals, since transfers run on worker threads.
void restrictToWeb(CURL* handle);

// restrictToWeb, redirects followed up to kMaxWebRedirects and only to http
// or https, and `timeoutSeconds` bounding a connection attempt and any
// silence of the server (not the whole transfer: a large body may take
// longer than that).
void applyWebTransferLimits(CURL* handle, long timeoutSeconds);

}  // namespace network
}  // namespace lark
