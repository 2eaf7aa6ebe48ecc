// The hand-written bindings of scene-graph classes other than Node: the
// tile data of TMXLayer, the texture parameters of Texture2D, the polygon
// methods of Sprite, the descendants of a SpriteBatchNode and the two
// geometric queries of Camera. Main thread only.
#pragma once

#include <jsapi.h>

// Installs the methods on the prototypes the class registrations made; a
// class that is not registered gets nothing.
void jsb_install_scene_graph_bindings(JSContext* cx, JS::HandleObject lk);

// The method tables of each class, installed by the function above.
extern const JSFunctionSpec kJsbTMXLayerFunctions[];
extern const JSFunctionSpec kJsbTexture2DFunctions[];
extern const JSFunctionSpec kJsbSpriteFunctions[];
extern const JSFunctionSpec kJsbSpriteBatchNodeFunctions[];
extern const JSFunctionSpec kJsbCameraFunctions[];
