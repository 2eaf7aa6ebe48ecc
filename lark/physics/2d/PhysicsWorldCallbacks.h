// The four functions of a world's default Chipmunk collision handler, which
// turn Chipmunk's pair callbacks into the world's contact handling. Private
// to lark/physics/2d.
#pragma once

#include <chipmunk/chipmunk.h>

namespace lark {

class PhysicsWorld;

struct PhysicsWorldCallbacks {
    // Registers the four functions with the world as the handler's data.
    static void install(cpSpace* space, PhysicsWorld* world);

    static cpBool begin(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    static cpBool preSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    static void postSolve(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
    static void separate(cpArbiter* arbiter, cpSpace* space, cpDataPointer data);
};

}  // namespace lark
