// What one armature's build may make: its bones and displays, and those of
// the armatures its displays show, counted together.
//
// A display may show another armature, whose bones' displays may show more:
// every display of every bone is made when the armature is built, so eight
// bones each showing an armature of eight such bones, eight levels deep, are
// 8 + 8^2 + ... + 8^7 armatures from a few kilobytes of JSON; bounding the
// depth alone does not bound that. So the outermost build counts every bone
// and display of the armatures its displays show, however deep, and every
// such armature: past kMaxNodes or kMaxNestedArmatures what is left is not
// made (the bone or display stays empty), with one line for the build. The
// outermost armature's own bones and displays are its records, each paid
// for by the file's bytes, and are always made. A big
// armature of a game (a few hundred bones and displays, a few armatures shown
// as weapons or effects) is far from both.
//
// Per thread: armatures are built on the main thread; a build on another
// thread counts for itself.
#pragma once

#include <string>

namespace larkstudio {

class ArmatureBuildBudget {
public:
    static constexpr int kMaxNodes = 8192;
    static constexpr int kMaxNestedArmatures = 512;

    // One armature's build while it lives; the outermost starts the count.
    class Scope {
    public:
        explicit Scope(const std::string& name);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Counts one bone or display about to be made; false past the bound.
    // True outside any build and for the outermost armature's own.
    static bool takeNode();
    // Counts one armature a display is about to show; false past the bound.
    static bool takeNestedArmature();

    ArmatureBuildBudget() = delete;
};

}  // namespace larkstudio
