// The platform's movie player (stand-in): playback states on the main run
// loop's clock, nothing decoded.
//
// A player has a content URL and its source type, a view to place over
// other views, a duration (set by a test; unknown by default, so playback
// runs until stopped) and a current time that advances while it plays.
// Playing, pausing, stopping, interruptions and seeking change its state
// and post "MPMoviePlayerPlaybackStateDidChangeNotification"; reaching the
// end, stopping and errors post "MPMoviePlayerPlaybackDidFinishNotification"
// with the reason (and, for an error, its text) in the user info. Both go
// through the default notification centre with the player as object.
// A file source that is missing or is no regular file fails on the turn
// after play, as does a stream URL that is not http or https.
// Main thread only.
#pragma once

#include <memory>
#include <string>

#include "lark/platform/standin/RunLoop.h"
#include "lark/platform/standin/Subview.h"

namespace lark {
namespace standin {

constexpr const char kMPMoviePlayerPlaybackDidFinishNotification[] =
    "MPMoviePlayerPlaybackDidFinishNotification";
constexpr const char kMPMoviePlayerPlaybackStateDidChangeNotification[] =
    "MPMoviePlayerPlaybackStateDidChangeNotification";
// An int, a MovieFinishReason.
constexpr const char kMPMoviePlayerPlaybackDidFinishReasonUserInfoKey[] =
    "MPMoviePlayerPlaybackDidFinishReasonUserInfoKey";
// A std::string saying what failed.
constexpr const char kMPMoviePlayerPlaybackErrorUserInfoKey[] = "error";

enum class MoviePlaybackState {
    Stopped = 0,
    Playing = 1,
    Paused = 2,
    Interrupted = 3,
    SeekingForward = 4,
    SeekingBackward = 5
};
enum class MovieSourceType { Unknown = 0, File = 1, Streaming = 2 };
enum class MovieScalingMode { None = 0, AspectFit = 1, AspectFill = 2, Fill = 3 };
enum class MovieControlStyle { None = 0, Embedded = 1, Fullscreen = 2, Default = 1 };
enum class MovieFinishReason { PlaybackEnded = 0, PlaybackError = 1, UserExited = 2 };

// The player's view; its background view and its direct subviews are
// modelled by their clear-background flags.
class MovieView : public Subview {
public:
    MovieView() : Subview({"MPMovieView", "UIView"}) {}

    bool userInteractionEnabled = false;
    bool clearBackground = false;
    bool clearBackgroundView = false;
    bool clearSubviews = false;
};

class MoviePlayer : public RunLoopSource {
public:
    // `contentURL` is URL text ("file://..." for files).
    MoviePlayer(const std::string& contentURL, MovieSourceType sourceType);
    ~MoviePlayer() override;
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const std::string& getContentURL() const { return _contentURL; }
    MovieSourceType getSourceType() const { return _sourceType; }
    const std::shared_ptr<MovieView>& getView() const { return _view; }

    void play();
    void pause();
    void stop();
    MoviePlaybackState getPlaybackState() const { return _state; }

    double getCurrentPlaybackTime() const { return _currentTime; }
    // Clamped to 0 and the duration when known; NaN is ignored.
    void setCurrentPlaybackTime(double seconds);
    // Negative or NaN: unknown.
    double getDuration() const { return _duration; }
    void setDuration(double seconds) { _duration = seconds; }

    bool isFullscreen() const { return _fullscreen; }
    void setFullscreen(bool fullscreen, bool animated);
    bool wasLastFullscreenChangeAnimated() const { return _fullscreenAnimated; }
    bool allowsAirPlay() const { return _allowsAirPlay; }
    void setAllowsAirPlay(bool allows) { _allowsAirPlay = allows; }
    MovieControlStyle getControlStyle() const { return _controlStyle; }
    void setControlStyle(MovieControlStyle style) { _controlStyle = style; }
    MovieScalingMode getScalingMode() const { return _scalingMode; }
    void setScalingMode(MovieScalingMode mode) { _scalingMode = mode; }

    // What the system does to a player: a call takes the audio away and
    // gives it back; the user drags the scrubber.
    void interrupt();
    void endInterruption();
    void beginSeeking(bool forward);
    void endSeeking();
    // The stream or file turned out unreadable while playing.
    void failWithError(const std::string& reason);

    // Advances the current time while playing (the run loop calls it).
    void poll() override;

private:
    void setState(MoviePlaybackState state);
    void postFinished(MovieFinishReason reason, const std::string& error = std::string());
    // The reason the content cannot play, "" when it can.
    std::string unplayableReason() const;
    void startClock();
    void stopClock();

    std::string _contentURL;
    MovieSourceType _sourceType;
    std::shared_ptr<MovieView> _view;
    MoviePlaybackState _state = MoviePlaybackState::Stopped;
    MoviePlaybackState _stateBeforeSeeking = MoviePlaybackState::Stopped;
    double _currentTime = 0.0;
    double _duration = -1.0;
    double _lastTick = 0.0;
    bool _ticking = false;
    bool _fullscreen = false;
    bool _fullscreenAnimated = false;
    bool _allowsAirPlay = true;
    MovieControlStyle _controlStyle = MovieControlStyle::Default;
    MovieScalingMode _scalingMode = MovieScalingMode::AspectFit;
};

}  // namespace standin
}  // namespace lark
