// The container side of widget layout: what a layout manager arranges and
// what the widgets below a layout ask of it.
//
// The layout container implements it. Layout managers get the area to fill,
// the children to place and a manager for the container's layout type;
// widgets recognise a layout by this interface when their hit test goes
// through clipping containers and when a focus search moves up to the
// enclosing layout.
#pragma once

#include "lark/base/Vector.h"
#include "lark/base/math/Size.h"

namespace lark {

class Node;

namespace ui {

class LayoutManager;

class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;

    // The order of the operations is fixed: the layout container and the
    // script bindings rely on it.
    // A new autoreleased manager for the container's layout type; null for
    // a container whose children keep their positions.
    virtual LayoutManager* makeLayoutManager() = 0;
    virtual Size getLayoutAreaSize() const = 0;
    virtual const Vector<Node*>& getLayoutChildren() const = 0;
    virtual void doLayout() = 0;
    // Whether the container clips what it draws to its own rectangle; a
    // widget inside a clipping container is hit only where the container
    // is hit too.
    virtual bool isClippingEnabled() const = 0;
};

}  // namespace ui
}  // namespace lark
