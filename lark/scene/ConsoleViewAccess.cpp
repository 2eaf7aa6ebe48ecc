/*
 * Keeps the one installed console view access as a plain pointer in a function-local static, null
 * until install() stores one.
 */
#include "lark/scene/ConsoleViewAccess.h"

namespace lark {

namespace {

ConsoleViewAccess*& installedAccess() {
    static ConsoleViewAccess* access = nullptr;
    return access;
}

}  // namespace

void ConsoleViewAccess::install(ConsoleViewAccess* access) {
    installedAccess() = access;
}

ConsoleViewAccess* ConsoleViewAccess::getInstalled() {
    return installedAccess();
}

}  // namespace lark
