/*
 * Pairs the constructor's retain with the destructor's release, so the request lives as long as
 * the response; null skips both.
 */
#include "lark/network/HttpResponse.h"

#include "lark/network/HttpRequest.h"

namespace lark {
namespace network {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {
    if (_request != nullptr) {
        _request->retain();
    }
}

HttpResponse::~HttpResponse() {
    if (_request != nullptr) {
        _request->release();
    }
}

}  // namespace network
}  // namespace lark
