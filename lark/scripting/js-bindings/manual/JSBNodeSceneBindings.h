// The node-family classes' hand-written methods beside Node's own: `init`
// of Layer, Scene and ClippingNode, the grid of a NodeGrid, the scene's
// physics start and its debug cameras, and the touch list of a touch event. Installed by
// jsb_install_node_bindings.
#pragma once

#include <jsapi.h>

void jsb_install_node_scene_bindings(JSContext* cx, JS::HandleObject lk);
