// The JavaScript engine library is initialised at most once per process and
// cannot be initialised again after it was shut down. Hosts come and go
// (tests, restarts); the library stays up until the process exits, and is
// shut down then only when no context is left.
#pragma once

namespace ScriptEngineLibrary {

// Initialises the library on the first call; true when it is usable.
bool ensureInitialised();
// Hosts count their live contexts, so the exit-time shut-down never runs
// under a context that a leaked host still holds.
void contextCreated();
void contextDestroyed();

}  // namespace ScriptEngineLibrary
