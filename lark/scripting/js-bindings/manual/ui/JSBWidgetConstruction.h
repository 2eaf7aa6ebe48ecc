// Widgets assume their own init ran before anything touches them, and a
// script subclass can skip it (an `init` override that never calls the
// base's). After the script constructor of `new` or `ctor`, a widget left
// uninitialised runs its own init, so no later call or frame finds its
// renderers missing. Main thread only.
#pragma once

namespace lark {
class Ref;
}

// Runs the widget's own init when `native` is a widget whose init did not
// run (logged with the script class name); anything else is left alone.
void jsb_complete_widget_construction(lark::Ref* native, const char* className);
