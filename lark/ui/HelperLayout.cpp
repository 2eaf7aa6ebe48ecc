// lark::ui::Helper: the layout pass over layout components and its
// process-wide switch.
#include "lark/base/Vector.h"
#include "lark/scene/Node.h"
#include "lark/ui/Helper.h"
#include "lark/ui/LayoutComponent.h"

namespace lark {
namespace ui {

namespace {

bool s_layoutSystemActive = true;

}  // namespace

void Helper::changeLayoutSystemActiveState(bool active) {
    s_layoutSystemActive = active;
}

void Helper::doLayout(Node* root) {
    if (!s_layoutSystemActive || root == nullptr) {
        return;
    }
    // A copy: a component's refit may add or remove siblings.
    const Vector<Node*> children(root->getChildren());
    for (Node* child : children) {
        auto* component =
            dynamic_cast<LayoutComponent*>(child->getComponent(LayoutComponent::kComponentName));
        if (component != nullptr && child->getParent() != nullptr) {
            component->refreshLayout();
        }
    }
}

}  // namespace ui
}  // namespace lark
