// Boots the game's scripts from the resource folder, as the application
// delegate does at launch: the script host with its registrations
// ("script/jsb_prepare.js" runs first), "script/jsb_boot.js", the host
// installed as the engine's script engine, then "main.js". The boot scripts
// come with the client (a "boot" folder beside pelu, or share/lark/boot of
// an installed copy), searched after the game's folder, so a game folder
// holding only main.js boots with the standard script classes and a game's
// own script/ folder still wins.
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

// The folder holding the client's own "script/jsb_prepare.js" and
// "script/jsb_boot.js": "boot" beside the executable (the build tree), else
// "../share/lark/boot" from it (an installed copy); "" when neither has them.
std::string clientBootFolder();

// Makes `resources` the folder relative names resolve in (the resource
// root), with the client's boot folder searched after it; the folder pelu
// was started from is searched only when it is the resource folder. False
// (and logged) when the file utilities are not the platform's own.
bool useResourceFolder(const std::string& resources);

// The step among the director's script stop steps in which the game's
// scripts stop (the host releases its engine); it is put there at every
// boot, after the steps already there.
constexpr const char* kGameScriptsStopStep = "game scripts";

// Starts the host and runs the boot scripts; a restart asked by the scripts
// relaunches the application, which boots them again. False when the host
// cannot start. The script watchdog watches from the context's first script
// on (the prepare script); the client's own boot scripts and the
// registrations are not timed against its limit, the game's scripts are. Each script run is journaled
// ("script: <path>"). `failure` receives why the first of jsb_prepare.js, jsb_boot.js and main.js that did
// not run to its end (or was stopped by the script watchdog) failed ("" when
// all did).
bool bootScripts(lark::Application* application, std::string& failure);

}  // namespace pelu
