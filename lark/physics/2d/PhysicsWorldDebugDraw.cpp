// PhysicsWorld::drawDebug: Chipmunk's debug drawing of the space (shapes,
// joints, contact points, as the debug draw mask selects) into one draw
// node added to the running scene.
#include <chipmunk/chipmunk.h>
#include <chipmunk/chipmunk_structs.h>

#include <cmath>
#include <vector>

#include "lark/base/Log.h"
#include "lark/physics/2d/PhysicsWorld.h"
#include "lark/scene/Director.h"
#include "lark/scene/DrawNode.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// Twelve corners put one every 30 degrees; i = 3 gives a quarter turn, the top of the circle.
constexpr int kCircleSides = 12;
constexpr float kTwoPi = 6.28318530718f;

Color4F toColor(cpSpaceDebugColor c) {
    return Color4F(c.r, c.g, c.b, c.a);
}
Vec2 toVec2(cpVect v) {
    return Vec2(static_cast<float>(v.x), static_cast<float>(v.y));
}
DrawNode* nodeOf(cpDataPointer data) {
    return static_cast<DrawNode*>(data);
}

// Chipmunk has no circle primitive to hand over here, so the outline is approximated by a polygon.
// The angle is ignored, so a circle's spin does not show.
void drawCircle(cpVect pos, cpFloat /*angle*/, cpFloat radius, cpSpaceDebugColor outline,
                cpSpaceDebugColor fill, cpDataPointer data) {
    Vec2 points[kCircleSides];
    const Vec2 centre = toVec2(pos);
    const float r = static_cast<float>(radius);
    for (int i = 0; i < kCircleSides; ++i) {
        const float theta = kTwoPi * static_cast<float>(i) / static_cast<float>(kCircleSides);
        points[i] = Vec2(centre.x + r * std::cos(theta), centre.y + r * std::sin(theta));
    }
    nodeOf(data)->drawPolygon(points, kCircleSides, toColor(fill), 1.0f, toColor(outline));
}

// The fill colour is dropped: the segment is drawn in one piece with the outline colour.
void drawFatSegment(cpVect a, cpVect b, cpFloat radius, cpSpaceDebugColor outline, cpSpaceDebugColor /*fill*/,
                    cpDataPointer data) {
    // A radius of zero would give a line without thickness, so it becomes 1; a radius of 0.5 stays
    // as it is.
    const float r = radius == 0.0 ? 1.0f : static_cast<float>(radius);
    nodeOf(data)->drawSegment(toVec2(a), toVec2(b), r, toColor(outline));
}

// Passes radius 0, which drawFatSegment turns into 1.
void drawSegment(cpVect a, cpVect b, cpSpaceDebugColor color, cpDataPointer data) {
    drawFatSegment(a, b, 0.0, color, color, data);
}

// The corners are copied because Chipmunk's vectors and Vec2 are different types. The radius is
// ignored, so a polygon with rounded edges shows its bare corners.
void drawPolygon(int count, const cpVect* verts, cpFloat /*radius*/, cpSpaceDebugColor outline,
                 cpSpaceDebugColor fill, cpDataPointer data) {
    // A count of zero or less gives an empty list instead of a huge size after the cast.
    std::vector<Vec2> points(static_cast<size_t>(count > 0 ? count : 0));
    for (size_t i = 0; i < points.size(); ++i) {
        points[i] = toVec2(verts[i]);
    }
    nodeOf(data)->drawPolygon(points.data(), count, toColor(fill), 1.0f, toColor(outline));
}

// Ignores Chipmunk's size and draws each contact dot with radius 2.
void drawDot(cpFloat /*size*/, cpVect pos, cpSpaceDebugColor color, cpDataPointer data) {
    nodeOf(data)->drawDot(toVec2(pos), 2.0f, toColor(color));
}

// The first matching test wins, so the order matters: a sensor on a sleeping body still gets the
// sensor's white. The alpha of 0.3 keeps overlapping shapes visible.
cpSpaceDebugColor colorForShape(cpShape* shape, cpDataPointer /*data*/) {
    if (cpShapeGetSensor(shape)) {
        return cpSpaceDebugColor{1.0f, 1.0f, 1.0f, 0.3f};
    }
    cpBody* body = cpShapeGetBody(shape);
    if (cpBodyIsSleeping(body)) {
        return cpSpaceDebugColor{0.2f, 0.2f, 0.2f, 0.3f};
    }
    // Bodies idle for longer than the threshold but not yet asleep get a lighter grey. Chipmunk's
    // default threshold is infinite, and then this test never succeeds.
    if (body->sleeping.idleTime > cpSpaceGetSleepTimeThreshold(cpShapeGetSpace(shape))) {
        return cpSpaceDebugColor{0.66f, 0.66f, 0.66f, 0.3f};
    }
    if (cpBodyGetType(body) == CP_BODY_TYPE_STATIC) {
        return cpSpaceDebugColor{0.15f, 0.0f, 0.0f, 0.3f};
    }
    return cpSpaceDebugColor{0.75f, 0.0f, 0.0f, 0.3f};
}

}  // namespace

// The node is made on the first call and refilled on later ones; update calls this after the step,
// so the drawing shows the bodies where the step left them.
void PhysicsWorld::drawDebug() {
    // A failed creation leaves the pointer null, so the next draw tries again.
    if (_debugDrawNode == nullptr) {
        _debugDrawNode = DrawNode::create(2.0f);
        if (_debugDrawNode == nullptr) {
            log("PhysicsWorld::drawDebug: the debug draw node cannot be made");
            return;
        }
        // The world's own reference keeps the pointer valid even if the scene that shows the node
        // drops it.
        _debugDrawNode->retain();
        // The running scene may be another scene than this world's.
        if (Scene* running = Director::getInstance()->getRunningScene()) {
            running->addChild(_debugDrawNode);
        } else {
            log("PhysicsWorld::drawDebug: no running scene to show the debug drawing in");
        }
    }
    // Draw calls add up in the node, so the previous drawing must go first.
    _debugDrawNode->clear();

    cpSpaceDebugDrawOptions options;
    options.drawCircle = drawCircle;
    options.drawSegment = drawSegment;
    options.drawFatSegment = drawFatSegment;
    options.drawPolygon = drawPolygon;
    options.drawDot = drawDot;
    // The cast relies on the mask bits having Chipmunk's values: 1 for shapes, 2 for constraints,
    // 4 for collision points. Changing either side alone would select the wrong parts.
    options.flags = static_cast<cpSpaceDebugDrawFlags>(_debugDrawMask);
    options.shapeOutlineColor = cpSpaceDebugColor{1.0f, 0.0f, 0.0f, 1.0f};
    options.colorForShape = colorForShape;
    options.constraintColor = cpSpaceDebugColor{0.0f, 0.75f, 0.0f, 1.0f};
    options.collisionPointColor = cpSpaceDebugColor{0.0f, 0.0f, 1.0f, 1.0f};
    // Comes back as data in every callback, where nodeOf casts it to DrawNode; it must be exactly
    // that type.
    options.data = _debugDrawNode;
    cpSpaceDebugDraw(_space, &options);
}

}  // namespace lark
