// Keeps the OpenAL context in step with audio-session interruptions: none
// is current while another application holds the audio; it comes back when
// the interruption ends while the application is active, or else when the
// application next becomes active.
#pragma once

#include <AL/alc.h>

namespace lark {
namespace experimental {

class AudioEngineSessionHandler {
public:
    explicit AudioEngineSessionHandler(ALCcontext* context) : _context(context) {}

    void interruptionBegan();
    void interruptionEnded(bool applicationActive);
    void applicationDidBecomeActive();

    bool resumesOnActivation() const { return _resumeOnActivation; }

private:
    ALCcontext* _context;
    bool _resumeOnActivation = false;
};

}  // namespace experimental
}  // namespace lark
