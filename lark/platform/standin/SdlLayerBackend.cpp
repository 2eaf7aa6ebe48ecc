/*
 * Shows a layer in an SDL window and turns the desktop's events into what the view expects. On the
 * way out, present() reads the finished frame back from GL, flips it and blits it to the window's
 * surface. On the way in, the run loop calls poll() once per turn, which drains SDL's queue and
 * passes on mouse, focus, quit and keyboard events. The backend registers itself as a run loop
 * source on creation and withdraws in its destructor, so it must be destroyed while no more polls
 * are wanted.
 */
#include "lark/platform/standin/SdlLayerBackend.h"

#include <SDL2/SDL.h>

#include <vector>

#include "lark/base/Log.h"
#include "lark/base/PixelRows.h"
#include "lark/platform/standin/ApplicationEvents.h"
#include "lark/platform/standin/ApplicationState.h"
#include "lark/platform/standin/DesktopKeys.h"
#include "lark/platform/standin/EAGLContext.h"
#include "lark/platform/standin/FramebufferBindings.h"
#include "lark/platform/standin/Surface.h"
#include "lark/platform/standin/X11DisplayWatch.h"

namespace lark {
namespace standin {

namespace {

// One fixed id for press, motion and release, so that the view can tie the phases together as the
// same finger.
constexpr intptr_t kMouseFingerId = 1;

// The left mouse button as the view's one finger, at window point (x, y).
std::vector<Surface::RawTouch> mouseFinger(int x, int y) {
    return {{kMouseFingerId, static_cast<float>(x), static_cast<float>(y), 0.0f, 0.0f}};
}

}  // namespace

std::unique_ptr<SdlLayerBackend> SdlLayerBackend::create(const Rect& framePoints) {
    // The casts drop fractions: a width of 320.9 gives 320, while 0.5 gives 0 and is refused
    // below.
    const int width = static_cast<int>(framePoints.size.width);
    const int height = static_cast<int>(framePoints.size.height);
    if (width <= 0 || height <= 0) {
        log("SdlLayerBackend: a window needs a positive size (%d x %d)", width, height);
        return nullptr;
    }
    // Held by the unique_ptr from the start, so the early return below destroys it; the destructor
    // copes with a null window and with a source that was not yet added.
    std::unique_ptr<SdlLayerBackend> backend(new SdlLayerBackend());
    backend->_window =
        SDL_CreateWindow("Lark", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
    if (backend->_window == nullptr) {
        log("SdlLayerBackend: no window (%s)", SDL_GetError());
        return nullptr;
    }
    // A display lost under the window ends the run cleanly.
    X11DisplayWatch::watch(backend->_window);
    // Added only once the window exists, so a backend that failed to open is not polled. The loop
    // keeps a plain pointer, which the destructor takes back.
    RunLoop::getMain()->addSource(backend.get());
    return backend;
}

SdlLayerBackend::~SdlLayerBackend() {
    // Leaves the loop before the window goes, so that no later poll reaches a destroyed backend.
    RunLoop::getMain()->removeSource(this);
    if (_window != nullptr) {
        // The watch is told while the window is still valid, so this stays ahead of
        // SDL_DestroyWindow.
        X11DisplayWatch::forget(_window);
        SDL_DestroyWindow(_window);
    }
}

void SdlLayerBackend::setVisible(bool visible) {
    _visible = visible;
    if (_window != nullptr) {
        if (visible) {
            SDL_ShowWindow(_window);
        } else {
            SDL_HideWindow(_window);
        }
    }
}

bool SdlLayerBackend::present(EAGLContext& context, GLuint framebuffer, int32_t width, int32_t height,
                              bool /*keepContents*/) {
    // A hidden or absent window reports false before any pixels are read, as nothing would be
    // shown.
    if (_window == nullptr || !_visible) {
        return false;
    }
    // Four bytes per pixel with no padding: a 480 x 320 frame has a stride of 1920 and needs
    // 614400 bytes. The buffer is a member, so frames of the same size reuse its memory.
    const size_t stride = static_cast<size_t>(width) * 4u;
    _pixels.resize(stride * static_cast<size_t>(height));
    {
        // The block limits the life of `saved`: it ends right after the read, before the work on
        // plain memory begins.
        FramebufferBindings saved(context.hasES3());
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, _pixels.data());
    }
    // GL returns the bottom row first, while an SDL surface starts at the top; without the flip
    // the picture would be upside down.
    flipRowsInPlace(_pixels.data(), stride, static_cast<size_t>(height));
    // The surface borrows _pixels rather than copying them, so the buffer must not be resized
    // until the surface is freed. RGBA32 names the byte order R, G, B, A on any endianness, which
    // matches what GL_RGBA with unsigned bytes wrote.
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormatFrom(_pixels.data(), width, height, 32,
                                                            static_cast<int>(stride), SDL_PIXELFORMAT_RGBA32);
    // Belongs to the window and is not freed here. It is asked for at each frame because SDL
    // invalidates it when the window is resized.
    SDL_Surface* screen = SDL_GetWindowSurface(_window);
    bool shown = false;
    if (frame != nullptr && screen != nullptr) {
        // SDL blends surfaces that have an alpha channel by default, which would mix translucent
        // pixels with the previous frame; NONE copies them as they are.
        SDL_SetSurfaceBlendMode(frame, SDL_BLENDMODE_NONE);
        // The scaled blit fills the whole window surface even when the drawable has another size.
        // A failed blit skips the update, and either failure makes the result false.
        shown = SDL_BlitScaled(frame, nullptr, screen, nullptr) == 0 && SDL_UpdateWindowSurface(_window) == 0;
    }
    if (frame != nullptr) {
        SDL_FreeSurface(frame);
    }
    return shown;
}

void SdlLayerBackend::poll() {
    SDL_Event event;
    // Drains the queue in one go, so events do not pile up from one turn to the next.
    while (SDL_PollEvent(&event) != 0) {
        switch (event.type) {
            case SDL_QUIT:
                // A quit without the window's close before it comes from a
                // signal (SDL turns SIGTERM and SIGINT into one).
                log(_closeAsked
                        ? "SdlLayerBackend: the window was closed; the run ends as a quit"
                        : "SdlLayerBackend: told to quit (SIGTERM or SIGINT); the run ends as a quit");
                _closeAsked = false;
                // Posted before the close handler runs, so that listeners hear of the end first.
                // The quit itself is left to the handler.
                ApplicationEvents::post(ApplicationEvent::WillTerminate);
                if (_closeHandler) {
                    _closeHandler();
                } else {
                    log("SdlLayerBackend: the window was closed; no close handler is installed");
                }
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    // A release outside the window may not arrive once focus is gone, so the press
                    // is dropped here and the view's touches are cancelled. Later motion, or a
                    // late button-up, then finds _mouseDown false and is ignored.
                    _mouseDown = false;
                    if (_view != nullptr) {
                        _view->cancelAllTouches();
                    }
                    // Listeners are told before the state turns inactive; on gaining focus the
                    // order is reversed, so DidBecomeActive is heard with the state already
                    // active.
                    ApplicationEvents::post(ApplicationEvent::WillResignActive);
                    ApplicationState::setActive(false);
                } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
                    ApplicationState::setActive(true);
                    ApplicationEvents::post(ApplicationEvent::DidBecomeActive);
                } else if (event.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    ApplicationEvents::post(ApplicationEvent::DidEnterBackground);
                } else if (event.window.event == SDL_WINDOWEVENT_RESTORED) {
                    ApplicationEvents::post(ApplicationEvent::WillEnterForeground);
                } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                    // Only noted here: SDL follows the close of the last window with SDL_QUIT, and
                    // the flag lets that case tell a close from a signal.
                    _closeAsked = true;
                }
                break;
            case SDL_SYSWMEVENT:
                X11DisplayWatch::noticeMessage(*event.syswm.msg);
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (event.button.button == SDL_BUTTON_LEFT && _view != nullptr) {
                    // Set only when a view received BEGAN, so MOVED and ENDED are not sent for a
                    // press that the view did not see.
                    _mouseDown = true;
                    _view->deliverTouches(Surface::TouchPhase::BEGAN,
                                          mouseFinger(event.button.x, event.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // Motion with no button held is mere hovering, which has no counterpart for a
                // finger.
                if (_mouseDown && _view != nullptr) {
                    _view->deliverTouches(Surface::TouchPhase::MOVED,
                                          mouseFinger(event.motion.x, event.motion.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                if (event.button.button == SDL_BUTTON_LEFT && _mouseDown) {
                    // Cleared before delivery, so the press is already over if the view's handling
                    // of ENDED comes back here.
                    _mouseDown = false;
                    if (_view != nullptr) {
                        _view->deliverTouches(Surface::TouchPhase::ENDED,
                                              mouseFinger(event.button.x, event.button.y));
                    }
                }
                break;
            case SDL_TEXTINPUT:
            case SDL_TEXTEDITING:
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                deliverKeyboard(event);
                break;
            default:
                break;
        }
    }
}

// Picks one receiver per event, in this order: the active native field, then the view as a text
// target, then the view as a source of game keys. In the text routes characters come from
// SDL_TEXTINPUT, and key-down serves only backspace and return, which SDL does not report as text.
// Inserting letters on key-down as well would type them twice.
void SdlLayerBackend::deliverKeyboard(const SDL_Event& event) {
    // A native text field of the program holds the keyboard: text goes there.
    if (const NativeTextInput::Client* field = NativeTextInput::active()) {
        if (event.type == SDL_TEXTINPUT) {
            field->insertText(event.text.text);
        } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_BACKSPACE) {
            field->deleteBackward();
        } else if (event.type == SDL_KEYDOWN &&
                   (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER)) {
            field->pressReturn();
        }
        // Returns for events the field does not use too, so typing in it does not also press the
        // game's keys.
        return;
    }
    if (_view == nullptr) {
        return;
    }
    // While an engine text field (its view is first responder) or a native
    // text widget on the view holds the keyboard, keys type text; otherwise
    // they are the game's keys.
    if (!_view->isFirstResponder() && _view->getFirstResponderSubview() == nullptr) {
        // A negative code means that the key has no counterpart and is dropped. When a key is
        // held, SDL sends further key-downs with a non-zero repeat, which are filtered out; the
        // one release has repeat 0 and passes.
        const int32_t keyCode = desktopKeyCode(event.key.keysym.sym);
        // A held key goes down once.
        if ((event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) && event.key.repeat == 0 && keyCode >= 0) {
            _view->keyChanged(keyCode, event.type == SDL_KEYDOWN);
        }
        return;
    }
    switch (event.type) {
        case SDL_TEXTINPUT:
            _view->insertText(event.text.text);
            break;
        case SDL_TEXTEDITING:
            // An empty composition is the input method's reset; the commit
            // itself arrives as text input.
            if (event.edit.text[0] != '\0') {
                _view->setMarkedText(event.edit.text);
            }
            break;
        case SDL_KEYDOWN:
            if (event.key.keysym.sym == SDLK_BACKSPACE) {
                _view->deleteBackward();
            } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
                // The return key types a line break, which ends editing.
                _view->insertText("\n");
            }
            break;
        default:
            break;
    }
}

}  // namespace standin
}  // namespace lark
