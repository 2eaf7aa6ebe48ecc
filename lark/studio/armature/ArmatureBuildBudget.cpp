/*
 * Keeps one thread-local tally of the build in progress: Scope raises and lowers the nesting
 * depth, and the two take calls charge against the counts. Nested scopes leave the counts alone,
 * so siblings and deeper levels draw on one allowance.
 */
#include "lark/studio/armature/ArmatureBuildBudget.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"

namespace larkstudio {
namespace {

struct Build {
    int depth = 0;
    int nodes = 0;
    int armatures = 0;
    bool refused = false;
    std::string name;
};

Build& current() {
    static thread_local Build build;
    return build;
}

// Logs on the first refusal of a build only; the constant false lets callers return it directly.
bool refuse(Build& build) {
    if (!build.refused) {
        build.refused = true;
        lark::log(
            "Armature: \"%s\" with the armatures its displays show makes more than %d bones and displays or "
            "%d nested armatures; the rest are left out",
            lark::printableName(build.name).c_str(), ArmatureBuildBudget::kMaxNodes,
            ArmatureBuildBudget::kMaxNestedArmatures);
    }
    return false;
}

}  // namespace

ArmatureBuildBudget::Scope::Scope(const std::string& name) {
    Build& build = current();
    // Tests the depth before the increment, so only the step from 0 to 1 resets.
    if (build.depth++ == 0) {
        build.nodes = 0;
        build.armatures = 0;
        build.refused = false;
        build.name = name;
    }
}

ArmatureBuildBudget::Scope::~Scope() {
    --current().depth;
}

bool ArmatureBuildBudget::takeNode() {
    Build& build = current();
    // The outermost armature's own bones and displays are its file's
    // records, paid for by its bytes: always made.
    if (build.depth <= 1) return true;
    // The flag is shared: running out of nested armatures also stops further nested nodes.
    if (build.refused || build.nodes >= kMaxNodes) return refuse(build);
    ++build.nodes;
    return true;
}

bool ArmatureBuildBudget::takeNestedArmature() {
    Build& build = current();
    // Depth 1 is charged here, unlike in takeNode.
    if (build.depth == 0) return true;
    if (build.refused || build.armatures >= kMaxNestedArmatures) return refuse(build);
    ++build.armatures;
    return true;
}

}  // namespace larkstudio
