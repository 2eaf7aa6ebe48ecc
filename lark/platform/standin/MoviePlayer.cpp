/*
 * Runs a playback state machine whose time comes from the main run loop's clock. Entering play
 * registers the player as a run loop source, and each poll() then adds the time since the last
 * tick until pausing, seeking, stopping or the end removes it again. State changes and finishes
 * are announced through the default notification centre; setState() stores the new state first, so
 * its observers already read it from the player.
 */
#include "lark/platform/standin/MoviePlayer.h"

#include <sys/stat.h>

#include <cmath>
#include <map>
#include <utility>

#include "lark/platform/standin/FileURL.h"
#include "lark/platform/standin/NotificationCenter.h"
#include "lark/platform/standin/WebView.h"

namespace lark {
namespace standin {

namespace {

// The default of -1, NaN and infinity all count as unknown, which leaves playback without an end
// to clamp to.
bool hasKnownDuration(double duration) {
    return duration >= 0.0 && std::isfinite(duration);
}

}  // namespace

MoviePlayer::MoviePlayer(const std::string& contentURL, MovieSourceType sourceType)
    : _contentURL(contentURL), _sourceType(sourceType), _view(std::make_shared<MovieView>()) {}

MoviePlayer::~MoviePlayer() {
    // The run loop holds this object both as a source and as the owner of queued calls, so both
    // are withdrawn before it goes away.
    stopClock();
    RunLoop::getMain()->cancelPerforms(this);
}

// A file source must name an existing regular file, which is not opened here. Other source types,
// Unknown included, are judged by the URL scheme alone.
std::string MoviePlayer::unplayableReason() const {
    const std::string scheme = WebView::schemeOf(_contentURL);
    if (_sourceType == MovieSourceType::File) {
        std::string path;
        if (!filePathOfURL(_contentURL, path)) {
            return "not a file URL";
        }
        struct stat status {};
        if (::stat(path.c_str(), &status) != 0) {
            return "no such file";
        }
        if (!S_ISREG(status.st_mode)) {
            return "not a regular file";
        }
        return std::string();
    }
    if (scheme != "http" && scheme != "https") {
        return "unreadable stream";
    }
    return std::string();
}

void MoviePlayer::play() {
    if (_state == MoviePlaybackState::Playing) {
        return;
    }
    const std::string reason = unplayableReason();
    if (!reason.empty()) {
        // Queued so that play() returns before the failure is reported; the state stays as it was
        // until then. The reason is captured by value because the local is gone by that time.
        RunLoop::getMain()->performOnNextTurn(this, [this, reason] { failWithError(reason); });
        return;
    }
    // Playing again from the end starts over; otherwise the first poll() would finish at once.
    if (hasKnownDuration(_duration) && _currentTime >= _duration) {
        _currentTime = 0.0;
    }
    startClock();
    setState(MoviePlaybackState::Playing);
}

void MoviePlayer::pause() {
    if (_state == MoviePlaybackState::Playing || _state == MoviePlaybackState::Interrupted) {
        // Counts the time since the last tick before the clock stops. If that reaches the end,
        // poll() has already moved to Paused and the setState() below does nothing.
        poll();
        stopClock();
        setState(MoviePlaybackState::Paused);
    }
}

void MoviePlayer::stop() {
    // Drops a failure still queued by play(), so it is not reported after the stop.
    RunLoop::getMain()->cancelPerforms(this);
    stopClock();
    // Taken before the state changes: stopping a player that is already stopped rewinds it but
    // posts no finish.
    const bool wasStopped = _state == MoviePlaybackState::Stopped;
    _currentTime = 0.0;
    setState(MoviePlaybackState::Stopped);
    if (!wasStopped) {
        postFinished(MovieFinishReason::UserExited);
    }
}

void MoviePlayer::setCurrentPlaybackTime(double seconds) {
    // NaN compares false with everything, so it would pass both clamps below.
    if (std::isnan(seconds)) {
        return;
    }
    if (seconds < 0.0) {
        seconds = 0.0;
    }
    if (hasKnownDuration(_duration) && seconds > _duration) {
        seconds = _duration;
    }
    _currentTime = seconds;
    // Moves the tick along with the position, so time that passed before the jump is not added to
    // the new position.
    _lastTick = RunLoop::getMain()->now();
}

void MoviePlayer::setFullscreen(bool fullscreen, bool animated) {
    _fullscreen = fullscreen;
    _fullscreenAnimated = animated;
}

void MoviePlayer::interrupt() {
    if (_state == MoviePlaybackState::Playing) {
        poll();
        stopClock();
        setState(MoviePlaybackState::Interrupted);
    }
}

void MoviePlayer::endInterruption() {
    if (_state == MoviePlaybackState::Interrupted) {
        startClock();
        setState(MoviePlaybackState::Playing);
    }
}

void MoviePlayer::beginSeeking(bool forward) {
    if (_state == MoviePlaybackState::SeekingForward || _state == MoviePlaybackState::SeekingBackward) {
        return;
    }
    poll();
    stopClock();
    // Saved after poll(), which may have turned Playing into Paused at the end; endSeeking()
    // returns to this state.
    _stateBeforeSeeking = _state;
    setState(forward ? MoviePlaybackState::SeekingForward : MoviePlaybackState::SeekingBackward);
}

void MoviePlayer::endSeeking() {
    if (_state != MoviePlaybackState::SeekingForward && _state != MoviePlaybackState::SeekingBackward) {
        return;
    }
    if (_stateBeforeSeeking == MoviePlaybackState::Playing) {
        startClock();
    }
    setState(_stateBeforeSeeking);
}

void MoviePlayer::failWithError(const std::string& reason) {
    stopClock();
    // Reported like the platform does: the finish notification carries the
    // error; the state is left behind as stopped without a notification of
    // its own.
    postFinished(MovieFinishReason::PlaybackError, reason);
    _state = MoviePlaybackState::Stopped;
}

void MoviePlayer::poll() {
    if (!_ticking) {
        return;
    }
    const double now = RunLoop::getMain()->now();
    // With a duration of 10, a time of 9.8 and 0.5 seconds since the last tick give 10.3, which is
    // cut back to 10 below.
    _currentTime += now - _lastTick;
    _lastTick = now;
    if (hasKnownDuration(_duration) && _currentTime >= _duration) {
        _currentTime = _duration;
        stopClock();
        // The player rests paused on the last frame, then tells the end.
        setState(MoviePlaybackState::Paused);
        postFinished(MovieFinishReason::PlaybackEnded);
    }
}

void MoviePlayer::setState(MoviePlaybackState state) {
    if (_state == state) {
        return;
    }
    _state = state;
    NotificationCenter::getDefault()->postNotificationName(kMPMoviePlayerPlaybackStateDidChangeNotification,
                                                           this);
}

void MoviePlayer::postFinished(MovieFinishReason reason, const std::string& error) {
    std::map<std::string, std::any> info = {
        {kMPMoviePlayerPlaybackDidFinishReasonUserInfoKey, static_cast<int>(reason)},
    };
    if (!error.empty()) {
        info[kMPMoviePlayerPlaybackErrorUserInfoKey] = error;
    }
    NotificationCenter::getDefault()->postNotificationName(kMPMoviePlayerPlaybackDidFinishNotification, this,
                                                           std::move(info));
}

void MoviePlayer::startClock() {
    // Set even when already ticking, so that time spent paused or interrupted is never counted as
    // played.
    _lastTick = RunLoop::getMain()->now();
    if (!_ticking) {
        _ticking = true;
        RunLoop::getMain()->addSource(this);
    }
}

void MoviePlayer::stopClock() {
    if (_ticking) {
        _ticking = false;
        RunLoop::getMain()->removeSource(this);
    }
}

}  // namespace standin
}  // namespace lark
