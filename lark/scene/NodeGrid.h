// A node that draws its target and children through a grid effect.
//
// While its grid is attached and active, everything the node queues in a
// frame is drawn into the grid's texture and then drawn back through the
// grid's deformed mesh; the commands stay together in one group command,
// between a begin and an end command that run the capture. Without an
// active grid it draws like a plain node that visits its target first.
// Grid actions create the grid and attach it. Main thread only.
#pragma once

#include <cstdint>

#include "lark/base/math/Rect.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/scene/Node.h"

namespace lark {

class GridBase;

class NodeGrid : public Node {
public:
    static NodeGrid* create();
    static NodeGrid* create(const Rect& rect);

    NodeGrid();
    ~NodeGrid() override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // Visited before the children, inside the grid; retained.
    void setTarget(Node* target);
    Node* getTarget() const { return _gridTarget; }
    // Retained.
    void setGrid(GridBase* grid);
    GridBase* getGrid() const { return _nodeGrid; }
    // The rectangle handed to grids made for this node.
    void setGridRect(const Rect& rect) { _gridRect = rect; }
    const Rect& getGridRect() const { return _gridRect; }

    // Run by the begin and end commands.
    void onGridBeginDraw();
    void onGridEndDraw();

protected:
    bool hasActiveGrid() const;

    Node* _gridTarget;
    GridBase* _nodeGrid;
    GroupCommand _groupCommand;
    CustomCommand _gridBeginCommand;
    CustomCommand _gridEndCommand;
    Rect _gridRect;
};

}  // namespace lark
