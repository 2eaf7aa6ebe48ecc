// The base of every action, and the base of actions that last a known time.
//
// An action changes properties of one node over time. The action manager
// owns running actions: it starts each on its target when it is added,
// calls step() once per frame while the target is not paused and stops and
// drops the action once isDone() answers true. An action may be started
// again on another node after it stopped, but never runs on two nodes at
// once: it remembers a single target.
//
// Actions are made by static create functions and come back autoreleased;
// clone() gives a fresh unstarted copy and reverse() the opposite change
// (null when the action cannot be reversed). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Clonable.h"
#include "lark/base/Ref.h"

namespace lark {

class Node;

class Action : public Ref, public Clonable {
public:
    // The tag of an action nobody tagged.
    static constexpr int32_t kInvalidTag = -1;

    Action();
    ~Action() override;

    // "<Action | Tag = %d", without a closing bracket.
    virtual std::string getDescription() const;
    // A new unstarted action of the same class and configuration; null here.
    Action* clone() const override;
    // A new action playing the opposite change; null here.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    // Remembers the node as both target and original target.
    virtual void startWithTarget(Node* target);
    // Forgets the target; the original target stays.
    virtual void stop();
    // Called once per frame with the frame's time step.
    virtual void step(float dt);
    // Applies progress t (0 at the start, 1 at the end) to the target.
    virtual void update(float t);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    // Holds (retains) the current target and original target for a script
    // that handed them over itself (startWithTarget, setTarget), until it
    // hands others or the action dies: a game driving an action by hand may
    // let the node go meanwhile. Targets the action manager or a composite
    // action hands over are not held by the action (the manager holds its
    // targets, and drops one nothing else holds).
    void holdTargetsForScript();
    // The node the action was last started on; the action manager files
    // the action under it.
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int32_t getTag() const { return _tag; }
    void setTag(int32_t tag) { _tag = tag; }
    // A user bit mask, read only by ActionManager::removeActionsByFlags.
    uint32_t getFlags() const { return _flags; }
    void setFlags(uint32_t flags) { _flags = flags; }
    // Kind of script engine installed when the action was built (0: none).
    int32_t getScriptType() const { return _scriptType; }

protected:
    // Composite actions (sequences, spawns, repeats, speeds, eases, targeted
    // and reversed actions) call this when they are given new inner actions
    // or a new forced target, which may happen from inside their own step (a
    // call-function action among their inner actions). While the action
    // runs (it has a target) it starts again on that target, so that its new
    // inner actions run from their start; a step of it still under way,
    // which was stepping the inner actions it had before, sees the version
    // change and goes no further.
    void innerActionsReplaced();
    uint32_t innerActionsVersion() const { return _innerActionsVersion; }

    Node* _originalTarget;
    Node* _target;
    // The references holdTargetsForScript keeps.
    Node* _scriptTarget = nullptr;
    Node* _scriptOriginalTarget = nullptr;
    int32_t _tag;
    uint32_t _flags;
    int32_t _scriptType;

private:
    uint32_t _innerActionsVersion = 0;

    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
};

// An action with a duration in seconds, which containers read directly.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction() = default;

    FiniteTimeAction* clone() const override;
    FiniteTimeAction* reverse() const override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    float _duration = 0.0f;
};

}  // namespace lark
