#include "lark/actions/TransitionScene.h"

#include "lark/core/Director.h"
#include "lark/core/EventDispatcher.h"

namespace lark {

TransitionScene* TransitionScene::create() {
    return createAutoreleased<TransitionScene>();
}

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() = default;

void TransitionScene::onEnter() {
    Scene::onEnter();
    if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
        dispatcher->setEnabled(false);
    }
}

void TransitionScene::onExit() {
    Scene::onExit();
    if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
        dispatcher->setEnabled(true);
    }
}

}  // namespace lark
