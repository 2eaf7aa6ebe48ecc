// The editor's controller component: a component with switchable input
// (InputDelegate) that asks its owner node for per-frame updates when it is
// added or the owner enters the scene, so that the owner and its components
// are updated every frame. Its own hooks do nothing and tell scripts
// nothing.
//
// Registered with the object factory as "ComController"; named
// "LKComController". Main thread only.
#pragma once

#include "lark/scene/Component.h"
#include "lark/studio/InputDelegate.h"

namespace larkstudio {

class ComController : public lark::Component, public InputDelegate {
public:
    static ComController* create();
    // The object factory's creator.
    static lark::Ref* createInstance();

    ComController();
    ~ComController() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onAdd() override;
    void onRemove() override;
    void update(float delta) override;

private:
    void scheduleOwnerUpdate();
};

}  // namespace larkstudio
