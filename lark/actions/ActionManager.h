// Runs the actions of every target, once per frame.
//
// The director creates one action manager and registers its update with
// the scheduler before every other per-frame update, so actions step ahead
// of the frame's game logic. Nodes pause, resume and drop their actions
// through it.
#pragma once

#include "lark/core/Ref.h"

namespace lark {

class Node;

class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Steps every running action of every target by dt seconds.
    void update(float dt);

    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    void removeAllActionsFromTarget(Node* target);

    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;
};

}  // namespace lark
