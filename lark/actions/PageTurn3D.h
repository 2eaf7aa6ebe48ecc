// The Grid3D effect that curls a node like a book page: the mesh is wrapped
// around a cone whose apex lies below the grid's left edge and sinks as
// time passes, and the curled page turns about the vertical axis. Each
// frame depends only on the time, so played backwards it uncurls the page.
// Its grid draws with depth testing.
#pragma once

#include "lark/actions/GridAction.h"

namespace lark {

class PageTurn3D : public Grid3DAction {
public:
    static PageTurn3D* create(float duration, const Size& gridSize);

    PageTurn3D* clone() const override;
    void update(float t) override;
    GridBase* getGrid() override;
};

}  // namespace lark
