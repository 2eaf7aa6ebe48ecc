/*
 * Keeps the label factory in use as a plain pointer, which install replaces and getInstalled
 * reads; it is null until the first install.
 */
#include "lark/scene/DirectorStatsLabelFactory.h"

namespace lark {

namespace {

DirectorStatsLabelFactory*& installedFactory() {
    static DirectorStatsLabelFactory* factory = nullptr;
    return factory;
}

}  // namespace

void DirectorStatsLabelFactory::install(DirectorStatsLabelFactory* factory) {
    installedFactory() = factory;
}

DirectorStatsLabelFactory* DirectorStatsLabelFactory::getInstalled() {
    return installedFactory();
}

}  // namespace lark
