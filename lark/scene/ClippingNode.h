// A node that shows its children only where its stencil node draws (or,
// inverted, only where it does not).
//
// Visiting queues, inside one group of render commands: the start of a
// stencil layer, the stencil's own commands, the start of the clipped
// content, the children's commands and the end of the layer; the GL work
// of the three steps is the StencilStateManager's. A node without children
// queues nothing, not even its stencil.
//
// With an alpha threshold below 1 the stencil counts only its texels whose
// alpha exceeds the threshold: the stencil subtree draws with the shared
// alpha-test program, whose threshold uniform the node's first command sets
// right before its stencil draws, so that two clipping nodes with different
// thresholds in one frame each test with their own. Setting the threshold
// back to 1 gives every node of the subtree the program state it had
// before. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/scene/Node.h"

namespace lark {

class GLProgram;
class GLProgramState;
class StencilStateManager;

class ClippingNode : public Node {
public:
    // Autoreleased; null when init fails.
    static ClippingNode* create();
    static ClippingNode* create(Node* stencil);

    ClippingNode();
    ~ClippingNode() override;

    // Node's init: no stencil.
    bool init() override;

    // The operations added to Node's, in this order.
    // True when the node has at least one child.
    virtual bool hasContent() const;
    virtual bool init(Node* stencil);

    Node* getStencil() const { return _stencil; }
    // Retained. A running node hands the life cycle over: the old stencil
    // exits, the new one enters.
    void setStencil(Node* stencil);

    float getAlphaThreshold() const;
    void setAlphaThreshold(float threshold);
    bool isInverted() const;
    void setInverted(bool inverted);

    // The alpha-test program state the stencil subtree draws with while the
    // threshold is below 1; null before the first such visit.
    GLProgramState* getAlphaTestProgramState() const { return _alphaTestState; }

    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExitTransitionDidStart() override;
    void onExit() override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void setCameraMask(uint16_t mask, bool applyChildren = true) override;

    ClippingNode(const ClippingNode&) = delete;
    ClippingNode& operator=(const ClippingNode&) = delete;

private:
    // True when a script override took the life-cycle event over.
    bool scriptHandled(int32_t action);
    void queueStep(CustomCommand& command, Renderer* renderer);
    // Gives the stencil subtree the alpha-test program state, remembering
    // what each node had; returns the program, or null when there is none.
    GLProgram* applyAlphaTest();
    static void uploadAlphaThreshold(GLProgram* program, float threshold);
    void applyAlphaTestTo(Node* node);
    // Puts back what applyAlphaTest replaced.
    void restoreStencilPrograms();

    Node* _stencil;
    GLProgram* _originalStencilProgram;
    std::unique_ptr<StencilStateManager> _stencilStateManager;
    GLProgramState* _alphaTestState;
    // What the last visit found, for the commands it queued: the alpha-test
    // program (null with a threshold of 1) and the threshold.
    GLProgram* _visitedAlphaTestProgram;
    float _visitedAlphaThreshold;
    // Nodes of the stencil subtree and the program state they had before
    // the alpha test replaced it; both retained.
    std::vector<std::pair<Node*, GLProgramState*>> _replacedStates;
    GroupCommand _groupCommand;
    CustomCommand _beforeVisitCmd;
    CustomCommand _afterDrawStencilCmd;
    CustomCommand _afterVisitCmd;
};

}  // namespace lark
