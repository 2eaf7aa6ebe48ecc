// A container that lays its pages out itself (the page view): when a layout
// component refreshes it, the container lays itself out and then the
// components of each page's children are refreshed, page by page.
#pragma once

#include "lark/base/Vector.h"

namespace lark {
namespace ui {

class Widget;

class PagedLayoutProtocol {
public:
    virtual ~PagedLayoutProtocol() = default;
    virtual void forceDoLayout() = 0;
    // The pages in order.
    virtual const Vector<Widget*>& getLayoutPages() const = 0;
};

}  // namespace ui
}  // namespace lark
