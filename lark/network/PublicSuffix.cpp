#include "lark/network/PublicSuffix.h"

#include <libpsl.h>

#include "lark/base/Log.h"

namespace lark {
namespace network {

namespace {

// The system's list when it is installed, else the one built into libpsl;
// made once and kept for the life of the process (lookups only read it).
const psl_ctx_t* suffixList() {
    static const psl_ctx_t* list = [] {
        const psl_ctx_t* latest = psl_latest(nullptr);
        if (latest != nullptr) return latest;
        const psl_ctx_t* builtin = psl_builtin();
        if (builtin == nullptr) log("PublicSuffix: no public suffix list; every domain counts as one");
        return builtin;
    }();
    return list;
}

}  // namespace

bool isPublicSuffix(const std::string& domain) {
    if (domain.find('\0') != std::string::npos) return true;
    const psl_ctx_t* list = suffixList();
    // Without a list nothing can be told apart: refusing keeps cookies to
    // their own host.
    if (list == nullptr) return true;
    return psl_is_public_suffix2(list, domain.c_str(), PSL_TYPE_ANY) != 0;
}

}  // namespace network
}  // namespace lark
