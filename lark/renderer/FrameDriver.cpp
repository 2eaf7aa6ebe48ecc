/*
 * Keeps one process-wide pointer to the driver in use and answers queries through it, with neutral
 * values when none is installed.
 */
#include "lark/renderer/FrameDriver.h"

namespace lark {

namespace {

// Borrowed: a driver has to be uninstalled before it is destroyed, or the accessors would call
// through a dangling pointer.
FrameDriver* s_installedDriver = nullptr;

}  // namespace

void FrameDriver::install(FrameDriver* driver) {
    s_installedDriver = driver;
}

void FrameDriver::uninstall(FrameDriver* driver) {
    if (s_installedDriver == driver) {
        s_installedDriver = nullptr;
    }
}

FrameDriver* FrameDriver::getInstalled() {
    return s_installedDriver;
}

Renderer* FrameDriver::installedRenderer() {
    return s_installedDriver != nullptr ? s_installedDriver->getRenderer() : nullptr;
}

float FrameDriver::installedContentScaleFactor() {
    return s_installedDriver != nullptr ? s_installedDriver->getContentScaleFactor() : 1.0f;
}

float FrameDriver::installedAnimationTime() {
    return s_installedDriver != nullptr ? s_installedDriver->getAnimationTime() : 0.0f;
}

}  // namespace lark
