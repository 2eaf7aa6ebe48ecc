// How the image widgets put a named image on their renderers.
//
// A widget names an image by a text and a source: an image file the texture
// cache loads, or a frame of the sprite frame cache. Every widget treats a
// name that does not load alike: the renderer ends up showing nothing (never
// the image it showed before), and a log line says why. An empty name is
// not an error: it also leaves the renderer empty. A source outside the two
// known ones loads nothing and leaves the renderer as it was.
#pragma once

#include <string>

#include "lark/base/math/Rect.h"
#include "lark/ui/ResourceInfo.h"
#include "lark/ui/Widget.h"

namespace lark {

class Sprite;

namespace ui {

class Scale9Sprite;

namespace widget_image {

// Whether the source is one of the two a widget can load from.
bool isKnownSource(Widget::TextureSource source);

// Sets the sprite's texture from the file or its frame from the cache;
// true when the image is there. `caller` names the widget operation in log
// lines.
bool showOnSprite(Sprite* sprite, const std::string& name, Widget::TextureSource source, const char* caller);

// The sprite shows nothing: no texture region, no size.
void emptySprite(Sprite* sprite);

// Reinitialises the nine-slice sprite from the file or the frame. The
// sprite's initialisers cut a new image in thirds: a widget that was given
// its own insets (`insets` not zero) has them applied again, so a reload
// never loses them. True when the image is there.
bool showOnScale9(Scale9Sprite* sprite, const std::string& name, Widget::TextureSource source,
                  const Rect& insets, const char* caller);

// What a render-file getter reports.
ResourceInfo fileRef(Widget::TextureSource source, const std::string& name);

}  // namespace widget_image
}  // namespace ui
}  // namespace lark
