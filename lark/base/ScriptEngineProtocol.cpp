/*
 * Holds the installed script engine in one process-wide manager and packs node, component and
 * action events into records for it. The senders find the engine through installedEngine, which
 * logs and gives null when there is none, and count a non-zero answer from the engine as handled.
 * They differ in how they treat the calling-from-script mark: some clear it, one only reads it and
 * others ignore it. Replacing or destroying goes through removeScriptEngine, so the pointer is
 * cleared before the old engine is deleted.
 */
#include "lark/base/ScriptEngineProtocol.h"

#include <atomic>

#include "lark/base/Log.h"

namespace lark {

namespace {
// Atomic because every Ref destructor looks the manager up, and objects such
// as decoded images die on loading threads too.
std::atomic<ScriptEngineManager*> s_scriptEngineManager{nullptr};

// Goes through getInstance, so a send before any engine is set creates the manager as a side
// effect.
ScriptEngineProtocol* installedEngine(const char* sender) {
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (engine == nullptr) {
        log("ScriptEngineManager::%s: no script engine is installed", sender);
    }
    return engine;
}

// The record, its data and the action code all live in this stack frame, so the pointers handed to
// the engine are valid only until sendScriptEvent returns.
bool sendNodeEvent(ScriptEngineProtocol* engine, Node* node, int32_t action) {
    NodeEventScriptData data{node, &action};
    ScriptEventRecord event(kNodeEvent, &data);
    return engine->sendScriptEvent(&event) != 0;
}
}  // namespace

ScriptEngineManager* ScriptEngineManager::getInstance() {
    ScriptEngineManager* manager = s_scriptEngineManager.load(std::memory_order_acquire);
    if (manager != nullptr) {
        return manager;
    }
    ScriptEngineManager* created = new ScriptEngineManager();
    // When two threads arrive together, the exchange succeeds for one. For the other it fails and
    // loads the winner's pointer into manager, which is why that variable can be returned after
    // the spare object is deleted.
    if (s_scriptEngineManager.compare_exchange_strong(manager, created, std::memory_order_acq_rel)) {
        return created;
    }
    delete created;  // another thread won the race; use its manager
    return manager;
}

ScriptEngineProtocol* ScriptEngineManager::engineIfInstalled() {
    ScriptEngineManager* manager = s_scriptEngineManager.load(std::memory_order_acquire);
    return manager != nullptr ? manager->_scriptEngine : nullptr;
}

void ScriptEngineManager::destroyInstance() {
    ScriptEngineManager* manager = s_scriptEngineManager.load(std::memory_order_acquire);
    if (manager == nullptr) {
        return;
    }
    // The engine goes first, while the manager still exists: objects that
    // die with the engine look the manager up from their destructors.
    manager->removeScriptEngine();
    delete manager;
    s_scriptEngineManager.store(nullptr, std::memory_order_release);
}

ScriptEngineManager::~ScriptEngineManager() {
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this test, installing the current engine again would delete it and then store the
    // dangling pointer.
    if (engine == _scriptEngine) {
        return;
    }
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    // Uninstall before deleting, so objects destroyed by the engine's own
    // destructor never call back into a half-destroyed engine.
    ScriptEngineProtocol* engine = _scriptEngine;
    _scriptEngine = nullptr;
    delete engine;
}

bool ScriptEngineManager::sendNodeEventToScript(Node* node, int32_t action) {
    ScriptEngineProtocol* engine = installedEngine("sendNodeEventToScript");
    if (engine == nullptr) {
        return false;
    }
    if (engine->isCallingFromScript()) {
        // The mark serves one call: this event stops here, and the next one reaches the script
        // again.
        engine->setCallingFromScript(false);
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

bool ScriptEngineManager::sendNodeEventToScriptExtended(Node* node, int32_t action) {
    ScriptEngineProtocol* engine = installedEngine("sendNodeEventToScriptExtended");
    // The mark is only read. Clearing it here would let the base class's later
    // sendNodeEventToScript send the same event back into the override that is calling.
    if (engine == nullptr || engine->isCallingFromScript()) {
        return false;
    }
    return sendNodeEvent(engine, node, action);
}

void ScriptEngineManager::sendNodeEventToScriptAlways(Node* node, int32_t action) {
    ScriptEngineProtocol* engine = installedEngine("sendNodeEventToScriptAlways");
    if (engine != nullptr) {
        sendNodeEvent(engine, node, action);
    }
}

bool ScriptEngineManager::sendComponentEventToScript(Component* component, int32_t action) {
    ScriptEngineProtocol* engine = installedEngine("sendComponentEventToScript");
    if (engine == nullptr) {
        return false;
    }
    if (engine->isCallingFromScript()) {
        engine->setCallingFromScript(false);
        return false;
    }
    ComponentEventScriptData data{component, &action};
    ScriptEventRecord event(kComponentEvent, &data);
    return engine->sendScriptEvent(&event) != 0;
}

bool ScriptEngineManager::sendActionEventToScript(Action* action, int32_t eventCode, void* param) {
    ScriptEngineProtocol* engine = installedEngine("sendActionEventToScript");
    if (engine == nullptr) {
        return false;
    }
    // The mark is not consulted for actions. The engine gets the address of this local eventCode,
    // while param goes through as the caller gave it.
    ActionEventScriptData data{action, &eventCode, param};
    ScriptEventRecord event(kScriptActionEvent, &data);
    return engine->sendScriptEvent(&event) != 0;
}

}  // namespace lark
