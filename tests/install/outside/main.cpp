// A headless game built outside the engine's tree against an installed copy:
// a GL surface without a window, the script host with the generated engine
// classes and the client's boot scripts, a script scene of one colour drawn
// for a few frames, and the centre pixel read back. Before anything else, it
// asks the object factory for every class an editor file may name: an
// installed engine has them registered before main.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstdio>
#include <memory>
#include <utility>

#include "lark/base/ObjectFactory.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/Platform.h"
#include "lark/scene/Director.h"
#include "lark/scripting/js-bindings/auto/jsb_lark_auto.hpp"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/ScriptingCore.h"
#include "lark/shell/ios/GLViewImpl.h"
#include "lark/shell/ios/LKEAGLView.h"

namespace {

// How many of the classes an editor file may name the factory makes.
int namesMade() {
    // The list holds 38 names: 14 widgets, 19 readers and 5 components. main() compares the count
    // with the literal 38, once in its message and once in its exit status, so a name added or
    // removed here means changing both.
    const char* const names[] = {"Button",
                                 "CheckBox",
                                 "ImageView",
                                 "Layout",
                                 "ListView",
                                 "LoadingBar",
                                 "PageView",
                                 "RadioButton",
                                 "ScrollView",
                                 "Slider",
                                 "Text",
                                 "TextAtlas",
                                 "TextBMFont",
                                 "TextField",
                                 "ButtonReader",
                                 "CheckBoxReader",
                                 "GameMapReader",
                                 "ImageViewReader",
                                 "LayoutReader",
                                 "ListViewReader",
                                 "LoadingBarReader",
                                 "NodeReader",
                                 "PageViewReader",
                                 "ParticleReader",
                                 "ScrollViewReader",
                                 "SingleNodeReader",
                                 "SliderReader",
                                 "SpriteReader",
                                 "TextAtlasReader",
                                 "TextBMFontReader",
                                 "TextFieldReader",
                                 "TextReader",
                                 "WidgetReader",
                                 "ComAttribute",
                                 "ComAudio",
                                 "ComController",
                                 "ComExtensionData",
                                 "ComRender"};
    int made = 0;
    for (const char* name : names) {
        // The result is only compared with null: a name counts as made when the factory returns
        // any object for it, whatever the object's class.
        if (lark::ObjectFactory::getInstance()->createObject(name) != nullptr) {
            ++made;
        } else {
            std::printf("outside: no class made for %s\n", name);
        }
    }
    return made;
}

}  // namespace

// Exits 0 only when all 38 names were made, the scene script evaluated without failure and the
// centre pixel came back pure red. Any other outcome gives 1, and the printed lines tell which
// part failed.
int main() {
    using lark::standin::Platform;
    // This return comes before the surface, the director and the script host exist, so it has
    // nothing to tear down.
    if (!Platform::start(Platform::Backend::HEADLESS)) {
        std::puts("outside: no headless platform");
        return 1;
    }
    std::unique_ptr<lark::LKEAGLView> surface =
        lark::LKEAGLView::viewWithFrame(lark::Rect(0, 0, 64, 64), lark::standin::kEAGLColorFormatRGBA8,
                                        GL_DEPTH24_STENCIL8_OES, false, nullptr, false, 0);
    // The raw pointer is taken before the move: afterwards `surface` is null, yet the view is
    // still needed for the director, for the context of each frame and for the final read.
    lark::LKEAGLView* view = surface.get();
    Platform::addToWindow(std::move(surface));
    lark::Director* director = lark::Director::getInstance();
    director->setOpenGLView(lark::GLViewImpl::createWithEAGLView(view));
    // Counted before the script host is first asked for, so the classes found here owe nothing to
    // the script registrations below.
    const int made = namesMade();
    std::printf("outside: %d/38 names made\n", made);

    lark::FileUtils::getInstance()->addSearchPath(LARK_BOOT_SCRIPTS_DIR);
    ScriptingCore* host = ScriptingCore::getInstance();
    // Both callbacks are added before start(), and the boot script and the scene come after it,
    // because the scene's script uses the `lk` classes.
    host->addRegistrationCallback(register_all_lark);
    host->addRegistrationCallback(register_lark_js_core);
    host->start();
    host->runScriptFile("script/jsb_boot.js");
    lark::ScriptEngineManager::getInstance()->setScriptEngine(host);
    // `ran` tells only that the script evaluated. That the layer was really drawn is shown by the
    // pixel, which must match the layer's colour (255, 0, 0).
    const bool ran = host->evaluateString(
        "var Red = lk.Scene.extend({ ctor: function () { this._super();"
        "  this.addChild(new lk.LayerColor(lk.color(255, 0, 0, 255))); } });"
        "lk.Director.getInstance().runWithScene(new Red());"
        "log('outside: script scene running');");

    // Nothing else drives the director here, so each frame is one direct call of mainLoop(), with
    // the view's context made current first.
    for (int frame = 0; frame < 3; ++frame) {
        lark::standin::EAGLContext::setCurrentContext(view->getContext());
        director->mainLoop();
    }
    lark::standin::EAGLContext::setCurrentContext(view->getContext());
    // The pixel starts at zero, so a read that writes nothing leaves red at 0 and the run fails.
    unsigned char pixel[4] = {0, 0, 0, 0};
    // The view draws into a framebuffer of its renderer, so that one is bound by name before the
    // read. In the 64 x 64 surface, (32, 32) is the centre.
    glBindFramebuffer(GL_FRAMEBUFFER, view->getRenderer()->defaultFrameBuffer());
    glReadPixels(32, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    std::printf("outside: %u frames, centre %u,%u,%u\n", director->getTotalFrames(), pixel[0], pixel[1],
                pixel[2]);

    // The director is ended and given one more turn of its loop while the script engine and the
    // platform still exist; those two go afterwards, in that order.
    director->end();
    director->mainLoop();
    lark::ScriptEngineManager::destroyInstance();
    Platform::shutDown();
    // Green and blue must be 0 as well, since a white pixel would also have 255 in red. Alpha is
    // read but not compared.
    return made == 38 && ran && pixel[0] == 255 && pixel[1] == 0 && pixel[2] == 0 ? 0 : 1;
}
