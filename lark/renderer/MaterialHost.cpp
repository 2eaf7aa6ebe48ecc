/*
 * Owns the single installed host in a function-local static; installing another destroys the
 * previous one, so pointers from getInstalled must not be kept across that.
 */
#include "lark/renderer/MaterialHost.h"

#include <utility>

namespace lark {

namespace {

std::unique_ptr<MaterialHost>& installedHost() {
    static std::unique_ptr<MaterialHost> host;
    return host;
}

}  // namespace

void MaterialHost::install(std::unique_ptr<MaterialHost> host) {
    installedHost() = std::move(host);
}

MaterialHost* MaterialHost::getInstalled() {
    return installedHost().get();
}

}  // namespace lark
