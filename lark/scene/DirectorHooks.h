// DirectorHooks: what the director installs into the layers below it.
//
// The base, platform and renderer layers reach the director's services only through
// hooks they own:
//   - FileLoader: settings and property files read through the file
//     utilities (FileUtilsLoader);
//   - ConfigFileObservers' announcer: a loaded settings file dispatches
//     "config_file_loaded" through the director's event dispatcher;
//   - ViewToGLConverter: touches and mouse events convert their points with
//     the director's convertToGL;
//   - MainThreadQueue: the task pool posts its results to the director's
//     scheduler;
//   - the accelerometer's host: samples travel through the director's
//     scheduler and reach its acceleration listeners;
//   - MaterialHost: material samplers load through the director's texture
//     cache, and passes without a program use their node's.
// The director installs them at init, reports every new scheduler, and
// removes them first thing when it goes, so that none outlives it.
// Main thread only.
#pragma once

namespace lark {

class Director;
class Scheduler;

class DirectorHooks {
public:
    static void install(Director* director);
    // The director replaced its scheduler: posts go to the new one. Called
    // before the old one is released.
    static void schedulerReplaced(Scheduler* scheduler);
    static void uninstall();

    DirectorHooks() = delete;
};

}  // namespace lark
