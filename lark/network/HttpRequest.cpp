/*
 * Copies a request's body and swaps its callback target by reference count, the destructor giving
 * up the last one held.
 */
#include "lark/network/HttpRequest.h"

namespace lark {
namespace network {

HttpRequest::HttpRequest() = default;

HttpRequest::~HttpRequest() {
    if (_target != nullptr) {
        _target->release();
    }
}

void HttpRequest::setRequestData(const char* buffer, size_t size) {
    if (buffer == nullptr) {
        _requestData.clear();
        return;
    }
    // A zero size empties the body too.
    _requestData.assign(buffer, buffer + size);
}

void HttpRequest::setResponseCallback(Ref* target, HttpResponseSelector selector) {
    assignRetained(_target, target);
    _selector = selector;
}

}  // namespace network
}  // namespace lark
