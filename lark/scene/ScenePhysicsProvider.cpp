/*
 * Holds the one installed provider in a function-local static pointer, null until install() sets
 * it; replacing it deletes nothing.
 */
#include "lark/scene/ScenePhysicsProvider.h"

namespace lark {

namespace {

ScenePhysicsProvider*& installedProvider() {
    static ScenePhysicsProvider* provider = nullptr;
    return provider;
}

}  // namespace

void ScenePhysicsProvider::install(ScenePhysicsProvider* provider) {
    installedProvider() = provider;
}

ScenePhysicsProvider* ScenePhysicsProvider::getInstalled() {
    return installedProvider();
}

}  // namespace lark
