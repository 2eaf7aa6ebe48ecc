// The platform half of a video-player widget: a movie player whose view is
// placed on the GL surface view, positioned in the surface view's points,
// and whose notifications become playback events for the owner (0 playing,
// 1 paused, 2 stopped, 3 completed).
//
// The owner is not owned: it detaches itself (setOwner(nullptr)) before it
// goes, and events after that go nowhere. Playback that ends in an error
// is reported as stopped, with a log line naming the reason, never as
// completed. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "lark/platform/standin/MoviePlayer.h"
#include "lark/platform/standin/NotificationCenter.h"

namespace lark {

class VideoPlaybackOwner {
public:
    enum PlaybackEvent { PLAYING = 0, PAUSED = 1, STOPPED = 2, COMPLETED = 3 };

    virtual ~VideoPlaybackOwner() = default;
    virtual void onPlayEvent(int event) = 0;
};

class UIVideoViewWrapperIos {
public:
    // Source kinds of setURL.
    static constexpr int kSourceFile = 0;
    static constexpr int kSourceURL = 1;

    explicit UIVideoViewWrapperIos(VideoPlaybackOwner* owner);
    ~UIVideoViewWrapperIos();
    UIVideoViewWrapperIos(const UIVideoViewWrapperIos&) = delete;
    UIVideoViewWrapperIos& operator=(const UIVideoViewWrapperIos&) = delete;

    VideoPlaybackOwner* getOwner() const { return _videoPlayer; }
    void setOwner(VideoPlaybackOwner* owner) { _videoPlayer = owner; }

    void setFrame(int left, int top, int width, int height);
    // Replaces the player: source kSourceFile takes a path, kSourceURL a
    // network URL.
    void setURL(int source, const std::string& url);
    void play();
    void pause();
    void stop();
    // Plays only when paused.
    void resume();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;

    standin::MoviePlayer* getMoviePlayer() const { return _moviePlayer.get(); }

    void videoFinished(const standin::Notification& notification);
    void playStateChange();

private:
    void applyFrame();
    void applyScalingMode();
    void dropPlayer();
    void sendEvent(int event);

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlaybackOwner* _videoPlayer;
    std::unique_ptr<standin::MoviePlayer> _moviePlayer;
};

}  // namespace lark
