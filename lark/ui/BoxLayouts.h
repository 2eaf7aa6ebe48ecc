// Layouts whose layout type is fixed when they are made: HBox places its
// children left to right, VBox top to bottom, RelativeBox by their relative
// parameters. They are plain layouts otherwise: described as "Layout",
// cloned as a Layout, and not known to the object factory. Main thread
// only.
#pragma once

#include "lark/base/math/Size.h"
#include "lark/ui/Layout.h"

namespace lark {
namespace ui {

class HBox : public Layout {
public:
    // Autoreleased; null when initialisation fails.
    static HBox* create();
    // Also of the given size.
    static HBox* create(const Size& size);

    bool init() override;
    // The operation added to the layout's.
    virtual bool initWithSize(const Size& size);
};

class VBox : public Layout {
public:
    static VBox* create();
    static VBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

class RelativeBox : public Layout {
public:
    static RelativeBox* create();
    static RelativeBox* create(const Size& size);

    bool init() override;
    virtual bool initWithSize(const Size& size);
};

}  // namespace ui
}  // namespace lark
