// A path constraint of a skeleton instance: places and turns its bones
// along the path attachment the target slot shows. Writes world
// transforms only. Its scratch arrays are sized by the first application
// and kept, so later applications allocate nothing.
#pragma once

namespace skel {

struct skBone;
struct skPathAttachment;
struct skPathConstraintData;
struct skSkeleton;
struct skSlot;

struct skPathConstraint {
    skPathConstraintData* data;  // borrowed
    int bonesCount;
    skBone** bones;
    skSlot* target;
    float position, spacing, rotateMix, translateMix;
    int spacesCount;
    float* spaces;  // distance from each bone to the next
    int positionsCount;
    float* positions;  // (x, y, angle) per space
    int worldCount;
    float* world;  // skeleton-space path vertices
    int curvesCount;
    float* curves;  // cumulative curve lengths (constant speed)
    int lengthsCount;
    float* lengths;  // bone lengths (chain scale)
    float segments[10];
};

skPathConstraint* skPathConstraint_create(skPathConstraintData* data, const skSkeleton* skeleton);
void skPathConstraint_dispose(skPathConstraint* self);
// Leaves the bones as the world update left them when both mixes are 0 or
// less, the slot shows no path, or the path has too few vertices or no
// length to follow.
void skPathConstraint_apply(skPathConstraint* self);
// Fills and returns `positions`: spacesCount (x, y, angle) triples.
float* skPathConstraint_computeWorldPositions(skPathConstraint* self, const skPathAttachment* path,
                                              int spacesCount, int tangents, int percentPosition,
                                              int percentSpacing);

}  // namespace skel
