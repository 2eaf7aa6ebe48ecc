// The bunnymark workload, as bm_common.h defines it for every peer: the
// sprites' fixed random start, their motion, the texture, the frame timer
// and the RESULT line. This wrapper keeps that C header in one translation
// unit of the engine's bench.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace lark {
namespace bench {

struct BunnyState {
    float x;  // centre, pixels, y down (as the raw loop draws)
    float y;
    float vx;
    float vy;
    float angle;  // radians
    float spin;
};

class Workload {
public:
    static constexpr int kWidth = 960;
    static constexpr int kHeight = 640;

    Workload(int count, int size);
    ~Workload();
    Workload(const Workload&) = delete;
    Workload& operator=(const Workload&) = delete;

    int count() const { return _count; }
    int size() const { return _size; }
    BunnyState* bunnies() { return _bunnies; }
    // One frame of motion for every bunny.
    void update();
    // The SxS RGBA texture.
    std::vector<unsigned char> texture() const;

    // Frame timer: warm-up and measured frame counts come from BM_WARMUP
    // and BM_FRAMES (60 and 300 by default).
    bool done() const;
    void beginFrame();
    void endFrame();
    // Prints the RESULT line of the measured frames.
    void report(const std::string& peer);

private:
    struct Timer;
    int _count;
    int _size;
    BunnyState* _bunnies;
    std::unique_ptr<Timer> _timer;
};

}  // namespace bench
}  // namespace lark
