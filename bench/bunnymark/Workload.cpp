// Wraps bm_common.h, the workload every bunnymark peer shares.
#include "Workload.h"

#include <cstdlib>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wold-style-cast"
#include "bm_common.h"
#pragma GCC diagnostic pop

namespace lark {
namespace bench {

// Forwards each step of the benchmark to the C workload functions and owns what they allocate. The
// sprite array is viewed as BunnyState through reinterpret_cast, so these checks stop the build
// when the struct sizes or surface constants differ; field order has to be kept in step by hand.
// beginFrame and endFrame bracket a frame, done tells when to stop, and report comes last.
static_assert(sizeof(BunnyState) == sizeof(BmSprite), "BunnyState mirrors BmSprite");
static_assert(Workload::kWidth == BM_W && Workload::kHeight == BM_H, "surface size of the workload");

struct Workload::Timer {
    BmTimer timer;
};

Workload::Workload(int count, int size)
    : _count(count),
      _size(size),
      _bunnies(reinterpret_cast<BunnyState*>(bm_init_sprites(count, size))),
      _timer(std::make_unique<Timer>()) {
    bm_timer_init(&_timer->timer);
}

Workload::~Workload() {
    // The sample array hangs off the C timer, so it is freed while _timer still exists; the Timer
    // itself goes afterwards with the unique_ptr.
    std::free(_timer->timer.ms);
    std::free(_bunnies);
}

void Workload::update() {
    bm_update(reinterpret_cast<BmSprite*>(_bunnies), _count, _size);
}

std::vector<unsigned char> Workload::texture() const {
    unsigned char* pixels = bm_make_texture(_size);
    // Four bytes per pixel: size 32 copies 32 * 32 * 4 = 4096 bytes before the C buffer is freed.
    std::vector<unsigned char> out(pixels,
                                   pixels + static_cast<size_t>(_size) * static_cast<size_t>(_size) * 4);
    std::free(pixels);
    return out;
}

bool Workload::done() const {
    return bm_timer_done(&_timer->timer) != 0;
}

void Workload::beginFrame() {
    bm_frame_begin(&_timer->timer);
}

void Workload::endFrame() {
    bm_frame_end(&_timer->timer);
}

void Workload::report(const std::string& peer) {
    bm_report(&_timer->timer, peer.c_str(), _count, _size, reinterpret_cast<const BmSprite*>(_bunnies));
}

}  // namespace bench
}  // namespace lark
