// Both audio engines end in the director's teardown order: after the game's
// scripts stopped and what they let go was drained, before the director's
// caches, its scheduler and GL go (docs/architecture.md, "The teardown
// order"). Their players watch their ends on the director's scheduler and
// tell the main thread through it; both play in the one OpenAL context they
// share. Main thread only.
#pragma once

namespace lark {

class AudioEnginesEnd {
public:
    // The name of the step among the director's engine end steps.
    static constexpr const char* kStepName = "audio engines";

    // Puts the step among the current director's engine end steps (once:
    // again replaces it). Each engine calls it when it makes what plays.
    static void registerWithDirector();
    // The step: the audio engine facade ends, then the simple audio engine
    // with its audio manager, music and sound engine.
    static void endBoth();

    AudioEnginesEnd() = delete;
};

}  // namespace lark
