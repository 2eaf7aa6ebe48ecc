#include "lark/base/AllocationAllowance.h"

namespace lark {

namespace {

thread_local AllocationAllowance* currentAllowance = nullptr;

}  // namespace

bool AllocationAllowance::chargeCurrent(int64_t bytes, const char* what) {
    AllocationAllowance* allowance = currentAllowance;
    return allowance == nullptr || allowance->charge(bytes, what);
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

AllocationAllowance::Scope::Scope(AllocationAllowance& allowance) : _outer(currentAllowance) {
    currentAllowance = &allowance;
}

AllocationAllowance::Scope::~Scope() {
    currentAllowance = _outer;
}

}  // namespace lark
