// The JavaScript engine library is initialised at most once per process and
// cannot be initialised again after it was shut down. Hosts come and go
// (tests, restarts); the library stays up until the process exits, and is
// shut down then only when no context is left.
#pragma once

#include <string>

namespace ScriptEngineLibrary {

// The name of this engine build as compiled scripts carry it: the engine's
// version, the JavaScript engine's and the width of a pointer. A compiled
// script naming another build is refused before it is decoded.
const std::string& buildId();

// Initialises the library on the first call; true when it is usable.
bool ensureInitialised();
// Hosts count their live contexts, so the exit-time shut-down never runs
// under a context that a leaked host still holds.
void contextCreated();
void contextDestroyed();

}  // namespace ScriptEngineLibrary
