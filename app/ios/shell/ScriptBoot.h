// Boots the game's scripts from the resource folder, as the application
// delegate does at launch: the script host with its registrations
// ("script/jsb_prepare.js" runs first), "script/jsb_boot.js", the host
// installed as the engine's script engine, then "main.js".
#pragma once

#include <string>
#include <vector>

#include "lark/scripting/js-bindings/manual/ScriptingCore.h"

namespace lark {
class Application;
}

namespace pelu {

// True when the folder holds main.js (or its compiled main.jsc).
bool hasMainScript(const std::string& resources);

struct ShellRegistration {
    const char* name;
    JSRegistrationFunction function;
};
// The registrations the launch adds after the host's own, in the order
// they must run (later ones extend objects earlier ones made).
const std::vector<ShellRegistration>& shellRegistrations();

// Starts the host and runs the boot scripts; a restart asked by the scripts
// relaunches the application, which boots them again. False when the host
// cannot start. Each script run is journaled ("script: <path>").
bool bootScripts(lark::Application* application);

}  // namespace pelu
