// `jsb.PolygonInfo` (a polygon sprite's triangle mesh, rectangle and file
// name) and `jsb.AutoPolygon` (the outline tracer), script classes for
// native records that are not reference counted.
//
// Each script object owns its native record: the record is bound to the
// object without a root and the class finalizer (on the main thread)
// deletes it when the object is collected. Polygons made by
// `generatePolygon` are owned the same way, so nothing stays rooted.
#pragma once

#include <jsapi.h>

// Registers both classes on `jsb` with their type classes (the first
// registration of a type name wins).
void jsb_register_polygon_classes(JSContext* cx, JS::HandleObject jsb);
