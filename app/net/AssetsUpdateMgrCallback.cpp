/*
 * Wraps a manager's shared callback in a handle that joins the callback's owners; the handle is
 * autoreleased, so whoever keeps it must retain it before the pool drains.
 */
#include "app/net/AssetsUpdateMgrCallback.h"

#include <new>
#include <utility>

#include "app/net/AssetsUpdateMgr.h"

AssetsUpdateMgrCallback* AssetsUpdateMgrCallback::create(
    std::shared_ptr<AssetsUpdateMgrCallbackProtocol> callback) {
    if (callback == nullptr) return nullptr;
    auto* handle = new (std::nothrow) AssetsUpdateMgrCallback(std::move(callback));
    if (handle != nullptr) handle->autorelease();
    return handle;
}

AssetsUpdateMgrCallback::AssetsUpdateMgrCallback(std::shared_ptr<AssetsUpdateMgrCallbackProtocol> callback)
    : _callback(std::move(callback)) {}
