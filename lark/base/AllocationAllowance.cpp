/*
 * Routes charges, refunds and refusal checks to the allowance installed on the calling thread,
 * held in a thread-local pointer. Scopes set that pointer and put the previous one back, so they
 * must end in reverse order on the thread that made them.
 */
#include "lark/base/AllocationAllowance.h"

#include <cstdarg>
#include <cstdio>

#include "lark/base/Log.h"

namespace lark {

namespace {

thread_local AllocationAllowance* currentAllowance = nullptr;

}  // namespace

bool AllocationAllowance::chargeCurrent(int64_t bytes, const char* what) {
    AllocationAllowance* allowance = currentAllowance;
    return allowance == nullptr || allowance->charge(bytes, what);
}

bool AllocationAllowance::chargeImageTextureCurrent(int64_t bytes, int64_t freeBytes, const char* what,
                                                    int64_t* charged) {
    *charged = 0;
    AllocationAllowance* allowance = currentAllowance;
    if (allowance == nullptr) {
        return true;
    }
    // A texture that fits the free part never reaches charge(), so an earlier refusal has to be
    // caught here.
    if (allowance->refused()) {
        return false;
    }
    // With freeBytes 100 and 70 already taken, a 50-byte texture gets 30 free and is charged 20.
    // The 0 covers a call whose freeBytes is below what was taken before.
    const int64_t freeLeft =
        freeBytes > allowance->_freeImageBytesTaken ? freeBytes - allowance->_freeImageBytesTaken : 0;
    const int64_t taken = bytes < freeLeft ? bytes : freeLeft;
    if (bytes > taken && !allowance->charge(bytes - taken, what)) {
        return false;
    }
    // Counted only once the charge has passed, so a refused texture uses up none of the free part.
    allowance->_freeImageBytesTaken += taken;
    *charged = bytes - taken;
    return true;
}

void AllocationAllowance::refundCurrent(int64_t bytes) {
    if (AllocationAllowance* allowance = currentAllowance) {
        allowance->refund(bytes);
    }
}

bool AllocationAllowance::currentRefused() {
    const AllocationAllowance* allowance = currentAllowance;
    return allowance != nullptr && allowance->refused();
}

std::shared_ptr<AllocationAllowance> AllocationAllowance::currentShared() {
    AllocationAllowance* allowance = currentAllowance;
    return allowance != nullptr ? allowance->weak_from_this().lock() : nullptr;
}

void AllocationAllowance::logFailure(const char* format, ...) {
    if (currentRefused()) {
        return;
    }
    char line[kMaxLogLength + 1];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    log("%s", line);
}

AllocationAllowance::Scope::Scope(AllocationAllowance& allowance) : _outer(currentAllowance) {
    currentAllowance = &allowance;
}

AllocationAllowance::Scope::Scope(AllocationAllowance* allowance) : _outer(currentAllowance) {
    if (allowance != nullptr) {
        currentAllowance = allowance;
    }
}

AllocationAllowance::Scope::~Scope() {
    currentAllowance = _outer;
}

}  // namespace lark
