// The EGL steps shared by every GL context of the process: Mesa's
// surfaceless display, and failure texts that name the EGL error.
#pragma once

#include <EGL/egl.h>

#include <string>

namespace lark {
namespace egl {

// "<step> failed (EGL error 0x....)" with the thread's last EGL error.
std::string failureText(const char* step);

// Mesa's surfaceless platform display (not yet initialised), or
// EGL_NO_DISPLAY with the reason in *failure.
EGLDisplay surfacelessDisplay(std::string* failure);

}  // namespace egl
}  // namespace lark
