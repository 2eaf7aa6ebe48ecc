/*
 * Places a chain of bones along a path attachment. Applying the constraint first fills the spaces
 * between bones, then turns them into points on the path, and finally moves, scales and rotates
 * each bone's world transform towards its point. Points come from the stored curve lengths, or,
 * for a constant speed path, from lengths measured on the current world vertices. The scratch
 * arrays live on the constraint and are shared by these steps, so the spaces must be filled anew
 * before every computation.
 */
#include "lark/skeleton/PathConstraint.h"

#include <algorithm>
#include <cmath>

#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonBones.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"

namespace skel {
namespace {

// Markers of the previous position lying before the start or past the end
// of an open path (curve indices are 0 and up).
constexpr int kPathNone = -1;
constexpr int kPathBefore = -2;
constexpr int kPathAfter = -3;

// Reallocated only when the size changes, so a constraint that keeps its
// data allocates nothing after its first application.
float* resizeScratch(float** array, int* count, int size) {
    if (*count != size || *array == nullptr) {
        // The old contents are dropped, not copied, and pointers taken earlier become invalid. If
        // the allocation fails the count becomes 0 and the caller gets null.
        skMemory_free(*array);
        *array = skNewArray<float>(size_t(size));
        *count = *array != nullptr ? size : 0;
    }
    return *array;
}

// Extends the path in a straight line backwards from its first point, temp[i], along the direction
// to the handle after it. p is negative here: with the point at (0, 0), the handle at (10, 0) and
// p = -5, the result is (-5, 0) at angle 0.
void addBeforePosition(float p, const float* temp, int i, float* out, int o) {
    const float x1 = temp[i], y1 = temp[i + 1];
    const float dx = temp[i + 2] - x1, dy = temp[i + 3] - y1;
    const float r = std::atan2(dy, dx);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

// The mirror case past the end: temp[i] holds the last incoming handle, temp[i + 2] the last
// point, and p is the distance beyond it. A handle at (90, 0), an end at (100, 0) and p = 5 give
// (105, 0).
void addAfterPosition(float p, const float* temp, int i, float* out, int o) {
    const float x1 = temp[i + 2], y1 = temp[i + 3];
    const float dx = x1 - temp[i], dy = y1 - temp[i + 1];
    const float r = std::atan2(dy, dx);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

// The point at t of the cubic Bezier curve (x1, y1) (cx1, cy1) (cx2, cy2)
// (x2, y2), and its tangent angle when asked.
void addCurvePosition(float p, const float* c, float* out, int o, bool tangents) {
    // At exactly 0 the curve point and the point subtracted for the tangent are both (x1, y1),
    // which leaves atan2 no direction. A tiny step along the curve avoids that.
    if (p == 0) {
        p = 0.0001f;
    }
    const float x1 = c[0], y1 = c[1], cx1 = c[2], cy1 = c[3], cx2 = c[4], cy2 = c[5], x2 = c[6], y2 = c[7];
    const float tt = p * p, ttt = tt * p, u = 1 - p, uu = u * u, uuu = uu * u;
    const float ut = u * p, ut3 = ut * 3, uut3 = u * ut3, utt3 = ut3 * p;
    const float x = x1 * uuu + cx1 * uut3 + cx2 * utt3 + x2 * ttt;
    const float y = y1 * uuu + cy1 * uut3 + cy2 * utt3 + y2 * ttt;
    out[o] = x;
    out[o + 1] = y;
    if (tangents) {
        // Subtracts the point at p of the quadratic curve through the first three control points.
        // The cubic point lies on the line from there along the tangent, so the difference has the
        // tangent's direction without a separate derivative.
        out[o + 2] =
            std::atan2(y - (y1 * uu + cy1 * ut * 2 + cy2 * tt), x - (x1 * uu + cx1 * ut * 2 + cx2 * tt));
    }
}

// A closed path's position taken around the loop into [0, pathLength].
float wrapAround(float p, float pathLength) {
    // fmod keeps the sign of p, so negative positions need one more length: on a path of 100, 250
    // becomes 50 and -30 becomes 70. The callers have already refused a length that is not
    // positive.
    p = std::fmod(p, pathLength);
    return p < 0 ? p + pathLength : p;
}

// The position of the first space, with the percent modes turned into
// lengths of a path of pathLength: the position, and every space.
float startPosition(skPathConstraint* self, int spacesCount, float pathLength, bool percentPosition,
                    bool percentSpacing) {
    if (percentSpacing) {
        // Scales self->spaces in place, so a second call without refilling them would scale twice.
        // On a path of 200, a spacing of 0.1 becomes 20 and a position of 0.25 becomes 50.
        for (int i = 0; i < spacesCount; ++i) self->spaces[i] *= pathLength;
    }
    return percentPosition ? self->position * pathLength : self->position;
}

// From `curve` on, the first curve whose cumulative length reaches p; p
// becomes the fraction of that curve. A zero-length curve gives 0.
float findCurve(const float* lengths, int* curve, float p) {
    // The loop has no bound of its own: p must not exceed the last cumulative length, which
    // callers ensure by wrapping it or handling the overshoot first. With lengths 10, 30, 60 and p
    // = 25 it stops at curve 1 and returns (25 - 10) / (30 - 10) = 0.75.
    for (;; ++*curve) {
        const float length = lengths[*curve];
        if (p > length) {
            continue;
        }
        if (*curve == 0) {
            return skDivideOrZero(p, length);
        }
        const float prev = lengths[*curve - 1];
        return skDivideOrZero(p - prev, length - prev);
    }
}

float* computeStoredLengthPositions(skPathConstraint* self, const skPathAttachment* path, int spacesCount,
                                    bool tangents, bool percentPosition, bool percentSpacing) {
    const skSlot* target = self->target;
    const int verticesLength = path->super.worldVerticesLength;
    const bool closed = path->closed != 0;
    // An open path needs two points (one curve), a closed one a point.
    const int curveCount = verticesLength / 6 - (closed ? 1 : 2);
    // The index must also lie within the stored lengths, as it is used to read them next.
    if (curveCount < 0 || curveCount >= path->lengthsLength) {
        return nullptr;
    }
    const float* lengths = path->lengths;
    const float pathLength = lengths[curveCount];
    // Written as a negation so that NaN is refused along with zero and negative lengths.
    if (!(pathLength > 0)) {
        return nullptr;
    }
    const float* spaces = self->spaces;
    float position = startPosition(self, spacesCount, pathLength, percentPosition, percentSpacing);
    // Each space takes x, y and an angle. The 2 extra floats are for tangent mode, where
    // skPathConstraint_apply reads an x and y after the last bone although no space was computed
    // for it.
    float* out = resizeScratch(&self->positions, &self->positionsCount, spacesCount * 3 + 2);
    float* world = resizeScratch(&self->world, &self->worldCount, 8);
    int prevCurve = kPathNone;
    for (int i = 0, o = 0, curve = 0; i < spacesCount; ++i, o += 3) {
        const float space = spaces[i];
        position += space;
        float p = position;
        if (closed) {
            p = wrapAround(p, pathLength);
            // Wrapping can bring the position back to an earlier curve, so the search starts over.
            // An open path goes on from the curve it last reached.
            curve = 0;
        } else if (p < 0) {
            // world holds the points of one curve or one path end at a time, and prevCurve says
            // which, so neighbouring spaces on the same piece do not compute the vertices again.
            if (prevCurve != kPathBefore) {
                prevCurve = kPathBefore;
                // Float 2 skips the first point's incoming handle, which no curve of an open path
                // uses; the 4 floats are the first point and its outgoing handle.
                skPathAttachment_computeWorldVertices(path, target, 2, 4, world, 0);
            }
            addBeforePosition(p, world, 0, out, o);
            continue;
        } else if (p > pathLength) {
            if (prevCurve != kPathAfter) {
                prevCurve = kPathAfter;
                // The last 6 floats are the final point's two handles and the point itself; the
                // first 4 of them are the incoming handle and the point.
                skPathAttachment_computeWorldVertices(path, target, verticesLength - 6, 4, world, 0);
            }
            addAfterPosition(p - pathLength, world, 0, out, o);
            continue;
        }
        p = findCurve(lengths, &curve, p);
        if (curve != prevCurve) {
            prevCurve = curve;
            if (closed && curve == curveCount) {
                // The closing curve runs from the last point back to the first, so its control
                // points lie at both ends of the vertex list and take two reads.
                skPathAttachment_computeWorldVertices(path, target, verticesLength - 4, 4, world, 0);
                skPathAttachment_computeWorldVertices(path, target, 0, 4, world, 4);
            } else {
                // Curve 1 starts at float 8: the second point, its outgoing handle, then the third
                // point's incoming handle and the third point.
                skPathAttachment_computeWorldVertices(path, target, curve * 6 + 2, 8, world, 0);
            }
        }
        // A zero space puts this point on the previous one, and skPathConstraint_apply then needs
        // the path's angle because the two points give no direction.
        addCurvePosition(p, world, out, o, tangents || (i > 0 && space == 0));
    }
    return out;
}

// The lengths of the 10 segments of one curve, cumulative; the curve's
// length is the last.
void measureSegments(const float* c, float* segments) {
    const float x1 = c[0], y1 = c[1], cx1 = c[2], cy1 = c[3], cx2 = c[4], cy2 = c[5], x2 = c[6], y2 = c[7];
    // Forward differencing at steps of 0.1: the first, second and third differences are set up
    // once, and each further segment costs only additions. For a straight curve with points at 0,
    // 10, 20 and 30 the higher differences are 0 and each segment is 3 long, 30 in total.
    const float tmpx = (x1 - cx1 * 2 + cx2) * 0.03f, tmpy = (y1 - cy1 * 2 + cy2) * 0.03f;
    const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.006f, dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.006f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = (cx1 - x1) * 0.3f + tmpx + dddfx * 0.16666667f;
    float dfy = (cy1 - y1) * 0.3f + tmpy + dddfy * 0.16666667f;
    float curveLength = std::sqrt(dfx * dfx + dfy * dfy);
    segments[0] = curveLength;
    for (int i = 1; i < 8; ++i) {
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        curveLength += std::sqrt(dfx * dfx + dfy * dfy);
        segments[i] = curveLength;
    }
    dfx += ddfx;
    dfy += ddfy;
    curveLength += std::sqrt(dfx * dfx + dfy * dfy);
    segments[8] = curveLength;
    // The third difference is added here directly, since the step for segment 8 did not carry it
    // into ddfx and ddfy.
    dfx += ddfx + dddfx;
    dfy += ddfy + dddfy;
    curveLength += std::sqrt(dfx * dfx + dfy * dfy);
    segments[9] = curveLength;
}

// The running path length after each curve of the world vertices, by
// forward differencing in 4 steps.
float measureCurves(const float* world, int curveCount, float* curves) {
    float pathLength = 0;
    float x1 = world[0], y1 = world[1];
    for (int i = 0, w = 2; i < curveCount; ++i, w += 6) {
        const float cx1 = world[w], cy1 = world[w + 1], cx2 = world[w + 2], cy2 = world[w + 3];
        const float x2 = world[w + 4], y2 = world[w + 5];
        // The same differencing as in measureSegments with steps of 0.25, hence the other factors.
        // The lengths are sums of straight chords, so a bent curve measures slightly short.
        const float tmpx = (x1 - cx1 * 2 + cx2) * 0.1875f, tmpy = (y1 - cy1 * 2 + cy2) * 0.1875f;
        const float dddfx = ((cx1 - cx2) * 3 - x1 + x2) * 0.09375f,
                    dddfy = ((cy1 - cy2) * 3 - y1 + y2) * 0.09375f;
        float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
        float dfx = (cx1 - x1) * 0.75f + tmpx + dddfx * 0.16666667f;
        float dfy = (cy1 - y1) * 0.75f + tmpy + dddfy * 0.16666667f;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx;
        dfy += ddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        dfx += ddfx + dddfx;
        dfy += ddfy + dddfy;
        pathLength += std::sqrt(dfx * dfx + dfy * dfy);
        curves[i] = pathLength;
        // Neighbouring curves share a point, so the end of this one starts the next and w advances
        // by only three points.
        x1 = x2;
        y1 = y2;
    }
    return pathLength;
}

float* computeConstantSpeedPositions(skPathConstraint* self, const skPathAttachment* path, int spacesCount,
                                     bool tangents, bool percentPosition, bool percentSpacing) {
    const skSlot* target = self->target;
    int verticesLength = path->super.worldVerticesLength;
    const bool closed = path->closed != 0;
    // A real count here, unlike in computeStoredLengthPositions: an open path loses one below, as
    // its last point starts no curve.
    int curveCount = verticesLength / 6;
    // At least one curve: two points when open, one when closed.
    if (curveCount < (closed ? 1 : 2)) {
        return nullptr;
    }
    float* world = nullptr;
    if (closed) {
        verticesLength += 2;
        world = resizeScratch(&self->world, &self->worldCount, verticesLength);
        // Lays the loop out as one run of curves: everything after the first incoming handle, then
        // that handle, then the first point again. Three points, 18 floats, become 20, which is 3
        // curves of 6 floats and the end point.
        skPathAttachment_computeWorldVertices(path, target, 2, verticesLength - 4, world, 0);
        skPathAttachment_computeWorldVertices(path, target, 0, 2, world, verticesLength - 4);
        world[verticesLength - 2] = world[0];
        world[verticesLength - 1] = world[1];
    } else {
        --curveCount;
        // Drops the first incoming and the last outgoing handle, which belong to no curve. Three
        // points, 18 floats, leave 14, or 2 curves of 6 floats and the end point.
        verticesLength -= 4;
        world = resizeScratch(&self->world, &self->worldCount, verticesLength);
        skPathAttachment_computeWorldVertices(path, target, 2, verticesLength, world, 0);
    }
    float* curves = resizeScratch(&self->curves, &self->curvesCount, curveCount);
    const float pathLength = measureCurves(world, curveCount, curves);
    if (!(pathLength > 0)) {
        return nullptr;
    }
    const float* spaces = self->spaces;
    float position = startPosition(self, spacesCount, pathLength, percentPosition, percentSpacing);
    float* out = resizeScratch(&self->positions, &self->positionsCount, spacesCount * 3 + 2);
    float* segments = self->segments;
    float curveLength = 0;
    int prevCurve = kPathNone;
    for (int i = 0, o = 0, curve = 0, segment = 0; i < spacesCount; ++i, o += 3) {
        const float space = spaces[i];
        position += space;
        float p = position;
        if (closed) {
            p = wrapAround(p, pathLength);
            curve = 0;
        } else if (p < 0) {
            addBeforePosition(p, world, 0, out, o);
            continue;
        } else if (p > pathLength) {
            addAfterPosition(p - pathLength, world, verticesLength - 4, out, o);
            continue;
        }
        p = findCurve(curves, &curve, p);
        if (curve != prevCurve) {
            prevCurve = curve;
            // In the trimmed layout curve n begins at float n * 6. The finer measurement is made
            // only on entering another curve.
            measureSegments(world + curve * 6, segments);
            curveLength = segments[9];
            segment = 0;
        }
        // Weighted by segment length, so that equal steps of p are equal
        // distances along the curve.
        p *= curveLength;
        // Ends at the last segment at the latest, since p is a fraction of at most 1 times
        // segments[9]. With segments 3 long, p = 7.5 stops at segment 2 and becomes 2 + (7.5 - 6)
        // / 3 = 2.5, which the factor 0.1 below turns into the curve parameter 0.25.
        for (;; ++segment) {
            const float length = segments[segment];
            if (p > length) {
                continue;
            }
            if (segment == 0) {
                p = skDivideOrZero(p, length);
            } else {
                const float prev = segments[segment - 1];
                p = float(segment) + skDivideOrZero(p - prev, length - prev);
            }
            break;
        }
        addCurvePosition(p * 0.1f, world + curve * 6, out, o, tangents || (i > 0 && space == 0));
    }
    return out;
}

}  // namespace

// The skeleton's bones and slots must exist already, since they are looked up here. The mixes,
// position and spacing are copied, so changing them on the constraint leaves the data as it was.
// The scratch arrays stay null until first used.
skPathConstraint* skPathConstraint_create(skPathConstraintData* data, const skSkeleton* skeleton) {
    auto* self = skNew<skPathConstraint>();
    self->data = data;
    self->bonesCount = data->bonesCount;
    self->bones = skSkeleton_boneInstances(skeleton, data->bones, data->bonesCount);
    self->target = data->target != nullptr ? skeleton->slots[data->target->index] : nullptr;
    self->position = data->position;
    self->spacing = data->spacing;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    return self;
}

void skPathConstraint_dispose(skPathConstraint* self) {
    // Frees the array of pointers, not the bones; data and target are left alone as well.
    skMemory_free(self->bones);
    skMemory_free(self->spaces);
    skMemory_free(self->positions);
    skMemory_free(self->world);
    skMemory_free(self->curves);
    skMemory_free(self->lengths);
    skMemory_free(self);
}

// Needs self->spaces filled for spacesCount entries. The result is self->positions, three floats
// per space, which the next call overwrites; it is null when the path has too few points or no
// positive length.
float* skPathConstraint_computeWorldPositions(skPathConstraint* self, const skPathAttachment* path,
                                              int spacesCount, int tangents, int percentPosition,
                                              int percentSpacing) {
    if (path->constantSpeed) {
        return computeConstantSpeedPositions(self, path, spacesCount, tangents != 0, percentPosition != 0,
                                             percentSpacing != 0);
    }
    return computeStoredLengthPositions(self, path, spacesCount, tangents != 0, percentPosition != 0,
                                        percentSpacing != 0);
}

void skPathConstraint_apply(skPathConstraint* self) {
    const float rotateMix = self->rotateMix;
    const float translateMix = self->translateMix;
    if ((rotateMix <= 0 && translateMix <= 0) || self->target == nullptr) {
        return;
    }
    const skAttachment* attachment = self->target->attachment;
    if (attachment == nullptr || attachment->type != SK_ATTACHMENT_PATH) {
        return;
    }
    const auto* path = reinterpret_cast<const skPathAttachment*>(attachment);
    const skPathConstraintData* data = self->data;
    const bool tangents = data->rotateMode == SK_ROTATE_MODE_TANGENT;
    const bool scale = data->rotateMode == SK_ROTATE_MODE_CHAIN_SCALE;
    const bool lengthSpacing = data->spacingMode == SK_SPACING_MODE_LENGTH;
    const int boneCount = self->bonesCount;
    if (boneCount == 0) {
        return;
    }
    // Tangent mode needs one point per bone. The chain modes aim each bone at the point after it,
    // so 3 bones need 4 points.
    const int spacesCount = tangents ? boneCount : boneCount + 1;
    skBone* const* bones = self->bones;
    const float spacing = self->spacing;

    float* spaces = resizeScratch(&self->spaces, &self->spacesCount, spacesCount);
    float* lengths = scale ? resizeScratch(&self->lengths, &self->lengthsCount, boneCount) : nullptr;
    if (spaces == nullptr || (scale && lengths == nullptr)) {
        return;
    }
    spaces[0] = 0;
    if (scale || lengthSpacing) {
        for (int i = 0, n = spacesCount - 1; i < n;) {
            const skBone* bone = bones[i];
            const float setupLength = bone->data->length;
            // The bone's length in world space is that of its x axis column scaled by the setup
            // length, so scaling by parent bones counts.
            const float x = setupLength * bone->m00;
            const float y = setupLength * bone->m10;
            const float length = std::sqrt(x * x + y * y);
            if (scale) {
                lengths[i] = length;
            }
            // Entry i + 1 is the gap after bone i. Clamping keeps a negative spacing from
            // reversing the chain: length 20 with spacing -30 gives 0, not -10.
            spaces[++i] = lengthSpacing ? std::max(0.0f, length + spacing) : spacing;
        }
    } else {
        for (int i = 1; i < spacesCount; ++i) spaces[i] = spacing;
    }

    const float* positions = skPathConstraint_computeWorldPositions(
        self, path, spacesCount, tangents, data->positionMode == SK_POSITION_MODE_PERCENT,
        data->spacingMode == SK_SPACING_MODE_PERCENT);
    if (positions == nullptr) {
        return;
    }
    const skSkeleton* skeleton = self->target->bone->skeleton;
    const float skeletonX = skeleton->x;
    const float skeletonY = skeleton->y;
    float boneX = positions[0];
    float boneY = positions[1];
    const float offsetRotation = data->offsetRotation;
    const bool tip = data->rotateMode == SK_ROTATE_MODE_CHAIN_SCALE && offsetRotation == 0;
    for (int i = 0, p = 3; i < boneCount; ++i, p += 3) {
        skBone* bone = bones[i];
        // The skeleton's own offset is taken out of the path point before it is compared with the
        // bone. A mix of 1 lands on the point, 0.5 goes half way.
        bone->worldX += (boneX - skeletonX - bone->worldX) * translateMix;
        bone->worldY += (boneY - skeletonY - bone->worldY) * translateMix;
        const float x = positions[p];
        const float y = positions[p + 1];
        const float dx = x - boneX;
        const float dy = y - boneY;
        if (scale) {
            const float length = lengths[i];
            if (length != 0) {
                // Stretches the x axis so that the bone reaches the next point, in proportion to
                // rotateMix. A length of 20, a distance of 30 and a mix of 0.5 give (1.5 - 1) *
                // 0.5 + 1 = 1.25. Zero lengths are skipped because they would divide by zero.
                const float s = (std::sqrt(dx * dx + dy * dy) / length - 1) * rotateMix + 1;
                bone->m00 *= s;
                bone->m10 *= s;
            }
        }
        boneX = x;
        boneY = y;
        if (rotateMix > 0) {
            // Read after the scaling above, so the tip computed below includes the stretch.
            const float a = bone->m00, c = bone->m10;
            float r = 0;
            if (tangents) {
                // The angle stored with this bone's own point, just before the next point's x.
                r = positions[p - 1];
            } else if (spaces[i + 1] == 0) {
                // Both points coincide, so dx and dy give no direction; the angle of the path at
                // the next point was computed for this case.
                r = positions[p + 2];
            } else {
                r = std::atan2(dy, dx);
            }
            // Turns the wanted angle into the rotation still missing: 90 degrees wanted, 30
            // current and an offset of 10 leave 70.
            r -= std::atan2(c, a) - offsetRotation * kDegreesToRadians;
            if (tip) {
                const float cosine = std::cos(r);
                const float sine = std::sin(r);
                const float length = bone->data->length;
                // boneX already holds the next path point. Taking away dx returns to this bone's
                // point and the rotated axis leads to its tip, so at full mix the next bone starts
                // at that tip rather than on the path.
                boneX += (length * (cosine * a - sine * c) - dx) * rotateMix;
                boneY += (length * (sine * a + cosine * c) - dy) * rotateMix;
            }
            // Wrapped before mixing so that a partial mix turns the short way: 270 degrees becomes
            // -90, and half of it is -45 rather than 135.
            skBone_rotateWorld(bone, skWrapRadiansOnce(r) * rotateMix);
        }
    }
}

}  // namespace skel
