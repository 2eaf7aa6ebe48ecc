/*
 * Defines the flip transitions from one macro, which gives each class two create functions and an
 * onEnter. The shorter create passes the class's default orientation to the longer one. On
 * entering, the base class goes first and then runFlip receives the class's FlipShape.
 */
#include "lark/actions/TransitionFlips.h"

namespace lark {

// One flip class: its default orientation and the shape of its turn
// (vertical pairing, in and out azimuths, zoom).
#define LARK_DEFINE_FLIP_TRANSITION(Name, defaultOrientation, vertical, inAngleX, outAngleX, zoom)          \
    Name* Name::create(float t, Scene* scene, Orientation orientation) {                                    \
        return createAutoreleased<Name>(&TransitionSceneOriented::initWithDuration, t, scene, orientation); \
    }                                                                                                       \
    Name* Name::create(float t, Scene* scene) {                                                             \
        return create(t, scene, Orientation::defaultOrientation);                                           \
    }                                                                                                       \
    void Name::onEnter() {                                                                                  \
        TransitionSceneOriented::onEnter();                                                                 \
        runFlip(FlipShape{vertical, inAngleX, outAngleX, zoom});                                            \
    }

// The arguments are default orientation, vertical pairing, in azimuth, out azimuth and zoom.
// TransitionFlipY, for example, turns UP with vertical pairing, both azimuths at 90 and no zoom.
// The zooming rows repeat the first three except for the last flag.
LARK_DEFINE_FLIP_TRANSITION(TransitionFlipX, RIGHT, false, 0.0f, 0.0f, false)
LARK_DEFINE_FLIP_TRANSITION(TransitionFlipY, UP, true, 90.0f, 90.0f, false)
LARK_DEFINE_FLIP_TRANSITION(TransitionFlipAngular, RIGHT, false, -45.0f, 45.0f, false)
LARK_DEFINE_FLIP_TRANSITION(TransitionZoomFlipX, RIGHT, false, 0.0f, 0.0f, true)
LARK_DEFINE_FLIP_TRANSITION(TransitionZoomFlipY, UP, true, 90.0f, 90.0f, true)
LARK_DEFINE_FLIP_TRANSITION(TransitionZoomFlipAngular, RIGHT, false, -45.0f, 45.0f, true)

#undef LARK_DEFINE_FLIP_TRANSITION

}  // namespace lark
