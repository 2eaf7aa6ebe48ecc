// The audio engines' script classes on `jsb`: AudioEngine (static
// functions), AudioProfile and SimpleAudioEngine, generated from
// tools/bindings/lark_audioengine.json, and AudioEngine.play2d written by
// hand, because its profile argument is a native AudioProfile, which the
// generator takes only as a result. pelu registers it where the
// application shell's order puts the audio engine: after the SocketIO class,
// before the game-server classes.
#pragma once

#include <jsapi.h>

void register_lark_audioengine(JSContext* cx, JS::HandleObject global);
