// Follows the director pelu runs: the frames it drew, the restarts it made
// and whether it has ended (the window closed, or the game ended it).
//
// An end and a restart both reset the director ("director_reset"), and a
// reset removes every listener; only an end takes the director away. A
// restart pass draws no frame and is counted instead; the watch listens
// again when the next run-loop turn opens (it is a turn opener), before that
// turn's frame can end the director. Main thread only.
#pragma once

#include <cstdint>

#include "lark/platform/standin/RunLoop.h"

namespace lark {
class Director;
class EventListenerCustom;
}  // namespace lark

namespace pelu {

class DirectorWatch : public lark::standin::RunLoopSource {
public:
    explicit DirectorWatch(lark::Director* director);
    ~DirectorWatch() override;
    DirectorWatch(const DirectorWatch&) = delete;
    DirectorWatch& operator=(const DirectorWatch&) = delete;

    // Listens again after a restart.
    void poll() override;

    // The director, or null once it has ended.
    lark::Director* director() const { return _director; }
    // Frames drawn since the watch was made: the director's count while it
    // lives, the count at its end afterwards.
    int drawnFrames() const;
    int restarts() const { return _restarts; }
    // Stops following the director (its owner is about to end it): the
    // frames drawn are those drawn so far.
    void stop();

private:
    void listen();
    void onReset();

    lark::Director* _director;
    lark::EventListenerCustom* _listener = nullptr;
    uint32_t _framesBefore;
    int _framesAtEnd = 0;
    int _restarts = 0;
};

}  // namespace pelu
