// The engine's only view of the scripting runtime.
//
// ScriptEngineProtocol is implemented by the script host; the engine finds
// the installed implementation through ScriptEngineManager. Through it the
// engine reports dying native objects, hands node life-cycle events and
// action steps to script overrides, and lets the host keep script objects
// alive. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace lark {

class Action;
class Component;
class Node;
class Ref;

// Kinds of script engine, as answered by ScriptEngineProtocol::scriptType.
enum ScriptType : int32_t {
    kScriptTypeNone = 0,
    // A second script kind for which this system has no engine.
    kScriptTypeSecondary = 1,
    kScriptTypeJavascript = 2,
};

// Event types of ScriptEventRecord. The engine core sends node life-cycle
// events, restarts and action steps; the other types come from the scene
// graph and its listeners.
enum ScriptEventType : int32_t {
    kNodeEvent = 0,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kComponentEvent = 10,
    kRestartGame = 11,
    kScriptActionEvent = 12,
};

// Action codes of node life-cycle events.
enum NodeScriptAction : int32_t {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

// Action codes of component events.
enum ComponentScriptAction : int32_t {
    kComponentOnEnter = 0,
    kComponentOnExit = 1,
    kComponentOnAdd = 2,
    kComponentOnRemove = 3,
    kComponentOnUpdate = 4,
};

// Event code of an action event: one step, the parameter points at the float
// progress of the step.
constexpr int32_t kActionUpdate = 0;

// Data of a kNodeEvent.
struct NodeEventScriptData {
    Node* node;
    int32_t* action;
};

// Data of a kComponentEvent. No delta time travels with an update.
struct ComponentEventScriptData {
    Component* component;
    int32_t* action;
};

// Data of a kScriptActionEvent.
struct ActionEventScriptData {
    Action* action;
    int32_t* eventCode;
    void* param;
};

// One event handed to ScriptEngineProtocol::sendScriptEvent.
struct ScriptEventRecord {
    int32_t type;
    void* data;

    ScriptEventRecord(int32_t eventType, void* eventData) : type(eventType), data(eventData) {}
};

class ScriptEngineProtocol {
public:
    virtual ~ScriptEngineProtocol() = default;

    virtual ScriptType scriptType() = 0;

    // The native-reference graph: which script objects hold which.
    virtual void registerNativeRef(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void registerRootNativeRef(Ref* /*target*/) {}
    virtual void unregisterNativeRef(Ref* /*owner*/, Ref* /*target*/) {}
    virtual void unregisterRootNativeRef(Ref* /*target*/) {}
    virtual void unregisterChildNativeRefs(Node* /*node*/) {}
    virtual void unregisterAllNativeRefs(Ref* /*owner*/) {}

    // Called from the destructor of every Ref the engine must hear about;
    // the host drops its proxy and root for the object.
    virtual void onNativeObjectDestroyed(Ref* /*object*/) {}
    // The same for a native that is not a Ref (PlainNative): the host
    // unbinds the script object bound to that address.
    virtual void onPlainObjectDestroyed(const void* /*object*/) {}

    virtual void releaseScriptHandler(int32_t /*handler*/) {}

    // A non-zero answer means the script handled the event.
    virtual int sendScriptEvent(ScriptEventRecord* event) = 0;

    // Marks that the current native call was made by a script, so that a
    // script override calling its native base does not loop back.
    virtual void setCallingFromScript(bool /*calling*/) {}
    virtual bool isCallingFromScript() { return false; }

    // Hands an editor configuration text to the scripts; true on success.
    virtual bool passConfigToScript(int /*type*/, const std::string& /*text*/) { return false; }

    // Keeps the object's script object alive on its own (and sets the
    // object's rooted flag), or undoes that.
    virtual void rootScriptObjectOf(Ref* /*object*/) {}
    virtual void unrootScriptObjectOf(Ref* /*object*/) {}

    virtual void garbageCollect() {}

    // Runs the script work that the scripts of the frame queued to follow
    // them and that has not run yet (promise reactions); the director asks
    // after the frame's updates, before it draws.
    virtual void runPendingJobs() {}
};

// Holder of the installed script engine, which it owns.
class ScriptEngineManager {
public:
    // Created on first use, with no engine installed.
    static ScriptEngineManager* getInstance();
    // Deletes the installed engine and the manager.
    static void destroyInstance();
    // The installed engine, or null; never makes a manager (for objects that
    // may die after the manager went, at the end of the process).
    static ScriptEngineProtocol* engineIfInstalled();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // The installed engine's kind, kScriptTypeNone without one: what new
    // nodes, components and actions remember.
    int32_t installedScriptType() const {
        return _scriptEngine != nullptr ? static_cast<int32_t>(_scriptEngine->scriptType()) : kScriptTypeNone;
    }
    // Deletes the engine installed before (unless it is the same one).
    void setScriptEngine(ScriptEngineProtocol* engine);
    // Deletes the installed engine and leaves none.
    void removeScriptEngine();

    // The event senders reach the installed engine; without one they send
    // nothing and answer false.
    //
    // A node of a JavaScript engine asks first and skips its native body on
    // true (a script override took the event). When the override calls the
    // native base, the host sets the calling-from-script mark first: the
    // sender then clears it and answers false, so the native body runs once.
    static bool sendNodeEventToScript(Node* node, int32_t action);
    // For node subclasses that extend the life-cycle operations: under the
    // mark it answers false and leaves the mark for the base class to clear.
    static bool sendNodeEventToScriptExtended(Node* node, int32_t action);
    // Sends regardless of the mark; the answer is not used.
    static void sendNodeEventToScriptAlways(Node* node, int32_t action);
    // One component event, with the mark handled as by sendNodeEventToScript;
    // true when the script side handled it.
    static bool sendComponentEventToScript(Component* component, int32_t action);
    // One action event; true when a script override handled it.
    static bool sendActionEventToScript(Action* action, int32_t eventCode, void* param);

    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace lark
