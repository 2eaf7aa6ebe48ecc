/*
 * Opens an SDL window with a GLES2 context and turns its event queue into touches, activity
 * changes and the director's end. create builds the window, context and scale factor in that
 * order, and only then registers the object with the main run loop, which drives poll. Mouse
 * events go through the base class's deliverTouches, and _mouseDown decides whether motion and
 * release still belong to a live finger. The destructor undoes this in reverse.
 */
#include "lark/platform/standin/SdlWindow.h"

#include <SDL2/SDL.h>

#include "lark/core/Director.h"
#include "lark/core/Log.h"
#include "lark/platform/standin/ApplicationState.h"

namespace lark {
namespace standin {

namespace {

constexpr intptr_t kMouseFingerId = 1;

}  // namespace

std::unique_ptr<SdlWindow> SdlWindow::create(const Rect& framePoints, bool rgba8, GLenum depthFormat) {
    // SDL picks the window's pixel format from these attributes, so they must be set before
    // SDL_CreateWindow. With rgba8 false the request is 5/6/5 bits and no alpha.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, rgba8 ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, rgba8 ? 8 : 6);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, rgba8 ? 8 : 5);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, rgba8 ? 8 : 0);
    // A depthFormat of 0 asks for no depth or stencil, GL_DEPTH_COMPONENT16 for 16 bits without
    // stencil, and other values for 24 bits with 8 of stencil.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE,
                        depthFormat == 0 ? 0 : (depthFormat == GL_DEPTH_COMPONENT16 ? 16 : 24));
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depthFormat == 0 || depthFormat == GL_DEPTH_COMPONENT16 ? 0 : 8);

    std::unique_ptr<SdlWindow> window(new SdlWindow());
    window->_window = SDL_CreateWindow(
        "Lark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, static_cast<int>(framePoints.size.width),
        static_cast<int>(framePoints.size.height), SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window->_window == nullptr) {
        log("SdlWindow: no window (%s)", SDL_GetError());
        return nullptr;
    }
    window->_context = SDL_GL_CreateContext(window->_window);
    if (window->_context == nullptr) {
        log("SdlWindow: no GLES2 context (%s)", SDL_GetError());
        return nullptr;
    }
    // Acts on the current context, which SDL_GL_CreateContext has just made this one.
    SDL_GL_SetSwapInterval(1);
    int pixelWidth = 0;
    SDL_GL_GetDrawableSize(window->_window, &pixelWidth, nullptr);
    // Pixels per point: a frame 480 points wide with a 960-pixel drawable gives 2.0. A zero width
    // on either side keeps the default of 1.0.
    if (framePoints.size.width > 0.0f && pixelWidth > 0) {
        window->_contentScaleFactor = static_cast<float>(pixelWidth) / framePoints.size.width;
    }
    window->layoutSubviews();
    RunLoop::getMain()->addSource(window.get());
    return window;
}

SdlWindow::~SdlWindow() {
    // Leaves the run loop first, so it holds no pointer to a window being torn down; the context
    // then goes before the window it was made for.
    RunLoop::getMain()->removeSource(this);
    if (_context != nullptr) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(_context));
    }
    if (_window != nullptr) {
        SDL_DestroyWindow(_window);
    }
}

void SdlWindow::layoutSubviews() {
    int width = 0;
    int height = 0;
    if (_window != nullptr) {
        // The drawable size is in pixels, unlike the frame, which is in points.
        SDL_GL_GetDrawableSize(_window, &width, &height);
    }
    _width = width;
    _height = height;
    ++_layoutCount;
}

bool SdlWindow::makeCurrent() {
    return _window != nullptr && SDL_GL_MakeCurrent(_window, static_cast<SDL_GLContext>(_context)) == 0;
}

void SdlWindow::present() {
    if (_window != nullptr && isInSuperview()) {
        SDL_GL_SwapWindow(_window);
    }
}

void SdlWindow::poll() {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                Director::getInstance()->end();
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // Cleared so that motion after the cancellation cannot put the finger down
                    // again. The view gets its cancelled touches before the application turns
                    // inactive.
                    _mouseDown = false;
                    cancelAllTouches();
                    ApplicationState::setActive(false);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    ApplicationState::setActive(true);
                }
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT) {
                    _mouseDown = true;
                    deliverTouches(TouchPhase::BEGAN, {{kMouseFingerId, static_cast<float>(event.button.x),
                                                        static_cast<float>(event.button.y), 0.0f, 0.0f}});
                }
                break;
            case SDL_MOUSEMOTION:
                if (_mouseDown) {
                    deliverTouches(TouchPhase::MOVED, {{kMouseFingerId, static_cast<float>(event.motion.x),
                                                        static_cast<float>(event.motion.y), 0.0f, 0.0f}});
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // A release whose press was already cancelled by a focus loss is dropped, so the
                // view never gets ENDED after CANCELLED for it.
                if (event.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                    _mouseDown = false;
                    deliverTouches(TouchPhase::ENDED, {{kMouseFingerId, static_cast<float>(event.button.x),
                                                        static_cast<float>(event.button.y), 0.0f, 0.0f}});
                }
                break;
            default:
                break;
        }
    }
}

}  // namespace standin
}  // namespace lark
