/*
 * Plays a video in a native view over the GL surface and turns the player's notifications into
 * events for the owner. setURL builds a new player each time and registers the observers;
 * dropPlayer undoes both, for the next setURL and for the destructor. The frame and the keep-ratio
 * choice are stored here, so they may be set before a player exists and carry over to the next
 * one. The other controls act on the current player only and do nothing without one.
 */
#include "lark/shell/ios/UIVideoViewWrapperIos.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/standin/FileURL.h"
#include "lark/shell/ios/LKEAGLView.h"
#include "lark/shell/ios/NativeViewHost.h"

namespace lark {

UIVideoViewWrapperIos::UIVideoViewWrapperIos(VideoPlaybackOwner* owner) : _videoPlayer(owner) {}

UIVideoViewWrapperIos::~UIVideoViewWrapperIos() {
    // Removing the observers here matters most, since their lambdas capture this.
    dropPlayer();
    _videoPlayer = nullptr;
}

void UIVideoViewWrapperIos::dropPlayer() {
    if (_moviePlayer == nullptr) {
        return;
    }
    // Observation ends first: stopping a player that is going away reports
    // nothing.
    standin::NotificationCenter::getDefault()->removeObserver(this);
    // The player is stopped and its view taken off the surface before the reset, because the view
    // may be shared and could otherwise stay on screen.
    _moviePlayer->stop();
    _moviePlayer->getView()->removeFromSuperview();
    _moviePlayer.reset();
}

// The numbers are stored even without a player; applyFrame then does nothing until play() calls it
// again.
void UIVideoViewWrapperIos::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    applyFrame();
}

void UIVideoViewWrapperIos::applyFrame() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->getView()->setFrame(Rect(static_cast<float>(_left), static_cast<float>(_top),
                                               static_cast<float>(_width), static_cast<float>(_height)));
    }
}

void UIVideoViewWrapperIos::applyScalingMode() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->setScalingMode(_keepRatioEnabled ? standin::MovieScalingMode::AspectFit
                                                       : standin::MovieScalingMode::Fill);
    }
}

// Any source other than kSourceURL is treated as a file path and converted to a file URL. The new
// player is set up but not started; that takes a call to play().
void UIVideoViewWrapperIos::setURL(int source, const std::string& url) {
    dropPlayer();
    if (source == kSourceURL) {
        _moviePlayer = std::make_unique<standin::MoviePlayer>(url, standin::MovieSourceType::Streaming);
    } else {
        _moviePlayer = std::make_unique<standin::MoviePlayer>(standin::fileURLOfPath(url),
                                                              standin::MovieSourceType::File);
    }
    _moviePlayer->setAllowsAirPlay(false);
    _moviePlayer->setControlStyle(standin::MovieControlStyle::Embedded);
    standin::MovieView& view = *_moviePlayer->getView();
    view.userInteractionEnabled = true;
    view.clearBackgroundView = true;
    view.clearBackground = true;
    view.clearSubviews = true;
    // A new player knows nothing of an earlier setKeepRatioEnabled, so the stored choice is
    // applied here.
    applyScalingMode();
    if (standin::Surface* surface = nativeViewHostSurface()) {
        surface->addSubview(_moviePlayer->getView());
    }

    standin::NotificationCenter* center = standin::NotificationCenter::getDefault();
    // Kept as a plain pointer for comparison only. The notification center is shared, so
    // notifications from other players can arrive as well, and the lambdas must let through only
    // those of this one.
    const standin::MoviePlayer* player = _moviePlayer.get();
    center->addObserver(this, standin::kMPMoviePlayerPlaybackDidFinishNotification,
                        [this, player](const standin::Notification& notification) {
                            if (notification.object == player) {
                                videoFinished(notification);
                            }
                        });
    center->addObserver(this, standin::kMPMoviePlayerPlaybackStateDidChangeNotification,
                        [this, player](const standin::Notification& notification) {
                            if (notification.object == player) {
                                playStateChange();
                            }
                        });
}

void UIVideoViewWrapperIos::play() {
    if (_moviePlayer != nullptr) {
        // Covers a frame set before the player existed: after setFrame(10, 20, 320, 180) and then
        // setURL, this is the step that places the view there.
        applyFrame();
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::pause() {
    if (_moviePlayer != nullptr) {
        _moviePlayer->pause();
    }
}

void UIVideoViewWrapperIos::stop() {
    if (_moviePlayer != nullptr) {
        // The player is kept, so play() can follow; only dropPlayer discards it.
        _moviePlayer->stop();
    }
}

void UIVideoViewWrapperIos::resume() {
    // The state test keeps resume() from starting a player that was stopped or has not played yet.
    if (_moviePlayer != nullptr && _moviePlayer->getPlaybackState() == standin::MoviePlaybackState::Paused) {
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperIos::seekTo(float seconds) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->setCurrentPlaybackTime(seconds);
    }
}

void UIVideoViewWrapperIos::setVisible(bool visible) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->getView()->setHidden(!visible);
    }
}

// Takes effect at once on a current player and is remembered for later ones: true fits the picture
// inside the view, false fills it.
void UIVideoViewWrapperIos::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    applyScalingMode();
}

void UIVideoViewWrapperIos::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer != nullptr) {
        _moviePlayer->setFullscreen(enabled, true);
    }
}

bool UIVideoViewWrapperIos::isFullScreenEnabled() const {
    return _moviePlayer != nullptr && _moviePlayer->isFullscreen();
}

// An error is tested first and reported as STOPPED, so a failed playback cannot count as
// completed. A missing reason is treated as no error.
void UIVideoViewWrapperIos::videoFinished(const standin::Notification& notification) {
    const int* reason = notification.find<int>(standin::kMPMoviePlayerPlaybackDidFinishReasonUserInfoKey);
    if (reason != nullptr && *reason == static_cast<int>(standin::MovieFinishReason::PlaybackError)) {
        const std::string* error =
            notification.find<std::string>(standin::kMPMoviePlayerPlaybackErrorUserInfoKey);
        log("UIVideoViewWrapperIos: playback of %s failed: %s",
            _moviePlayer != nullptr ? printableName(_moviePlayer->getContentURL()).c_str() : "?",
            error != nullptr ? error->c_str() : "unknown error");
        sendEvent(VideoPlaybackOwner::STOPPED);
        return;
    }
    // A player already in the Stopped state gets no COMPLETED event here; playStateChange is what
    // reports that state, as STOPPED.
    if (_moviePlayer != nullptr && _moviePlayer->getPlaybackState() != standin::MoviePlaybackState::Stopped) {
        sendEvent(VideoPlaybackOwner::COMPLETED);
    }
}

// Reads the state from the player at the time of the call, because the notification itself is not
// passed in.
void UIVideoViewWrapperIos::playStateChange() {
    if (_moviePlayer == nullptr) {
        return;
    }
    switch (_moviePlayer->getPlaybackState()) {
        case standin::MoviePlaybackState::Stopped:
            sendEvent(VideoPlaybackOwner::STOPPED);
            break;
        case standin::MoviePlaybackState::Playing:
            sendEvent(VideoPlaybackOwner::PLAYING);
            break;
        case standin::MoviePlaybackState::Paused:
            sendEvent(VideoPlaybackOwner::PAUSED);
            break;
        default:
            // Interruptions and seeking say nothing.
            break;
    }
}

void UIVideoViewWrapperIos::sendEvent(int event) {
    // The owner may have detached itself with setOwner(nullptr) while the player goes on playing.
    if (_videoPlayer != nullptr) {
        _videoPlayer->onPlayEvent(event);
    }
}

}  // namespace lark
