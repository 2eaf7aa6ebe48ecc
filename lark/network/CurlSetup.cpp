/*
 * Holds libcurl's one-time global set-up and the options shared by web transfers, which it sets on
 * a handle the caller has created and goes on owning.
 */
#include "lark/network/CurlSetup.h"

namespace lark {
namespace network {

bool initCurlOnce() {
    // A static's initialisation runs once even when threads race to it.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return ready;
}

void restrictToWeb(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
}

void applyWebTransferLimits(CURL* handle, long timeoutSeconds) {
    restrictToWeb(handle);
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxWebRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    // Together with the next option: under 1 byte per second for `timeoutSeconds` ends the
    // transfer, so 60 tolerates a minute of silence.
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
}

}  // namespace network
}  // namespace lark
