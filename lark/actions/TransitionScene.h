// A scene that joins an outgoing and an incoming scene.
//
// A transition takes over the enter and exit calls of the scenes it joins,
// so it tells the director to leave them out when it switches scenes. Touches and
// other events are held back while a transition runs: entering disables the
// director's event dispatcher and exiting enables it again.
#pragma once

#include "lark/scene/Scene.h"

namespace lark {

class TransitionScene : public Scene {
public:
    static TransitionScene* create();

    TransitionScene();
    ~TransitionScene() override;

    void onEnter() override;
    void onExit() override;

    bool takesOverEnterAndExit() const override { return true; }
};

}  // namespace lark
