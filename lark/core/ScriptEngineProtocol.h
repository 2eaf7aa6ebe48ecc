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

class Ref;
class Node;

// Kinds of script engine, as answered by ScriptEngineProtocol::scriptType.
enum ScriptType : int32_t {
    kScriptTypeNone = 0,
    // A second script kind for which this system has no engine.
    kScriptTypeSecondary = 1,
    kScriptTypeJavascript = 2,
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
};

// Holder of the installed script engine, which it owns.
class ScriptEngineManager {
public:
    // Created on first use, with no engine installed.
    static ScriptEngineManager* getInstance();
    // Deletes the installed engine and the manager.
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() const { return _scriptEngine; }
    // Deletes the engine installed before (unless it is the same one).
    void setScriptEngine(ScriptEngineProtocol* engine);
    // Deletes the installed engine and leaves none.
    void removeScriptEngine();

    ScriptEngineManager(const ScriptEngineManager&) = delete;
    ScriptEngineManager& operator=(const ScriptEngineManager&) = delete;

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

}  // namespace lark
