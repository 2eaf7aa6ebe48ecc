// ConfigFileObservers: who hears that a settings file was loaded.
//
// Engine state that follows the settings registers an observer (the program
// cache rebuilds its lit programs with the light counts a file gives). The
// announcer tells everyone else: the director installs one that dispatches
// the store's "config_file_loaded" event to its listeners, scripts among
// them. Observers run first, in the order they were added, so that listeners
// already find that state updated. The registrations live apart from the
// settings store, which the director may tear down and build again while its
// observers stay. Main thread only.
#pragma once

#include <functional>

namespace lark {

class EventCustom;

class ConfigFileObservers {
public:
    using Observer = std::function<void()>;
    // Receives the store's loaded event, which stays the store's.
    using Announcer = std::function<void(EventCustom* loadedEvent)>;

    // Returns the id that removes the observer again; never 0. An empty
    // observer is refused with 0.
    static int addObserver(Observer observer);
    // An unknown id (0 included) is ignored. Safe while observers are being
    // told: one removed then is not called any more.
    static void removeObserver(int id);

    // Null removes it.
    static void setAnnouncer(Announcer announcer);
    // Empty when none is installed.
    static Announcer getAnnouncer();

    // Tells the observers, then the announcer. Observers added meanwhile
    // hear from the next load on.
    static void notifyLoaded(EventCustom* loadedEvent);

    ConfigFileObservers() = delete;
};

}  // namespace lark
