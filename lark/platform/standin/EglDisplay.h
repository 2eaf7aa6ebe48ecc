// The EGL display and config every stand-in GL context and drawable uses.
//
// Mesa's surfaceless platform gives one display for the whole process; it
// is initialised on first use and never terminated (other contexts of the
// process, such as the renderer's test context, share it). The config
// offers GLES2 rendering to pbuffers in RGBA8; a context made with it can
// also be made current without any surface, drawing only into frame
// buffer objects. Main thread only.
#pragma once

#include <string>

namespace lark {
namespace standin {

class EglDisplay {
public:
    // False (with the reason in *failure) when EGL cannot give the display
    // or a config; the handles are EGLDisplay and EGLConfig.
    static bool get(void** display, void** config, std::string* failure);
};

}  // namespace standin
}  // namespace lark
