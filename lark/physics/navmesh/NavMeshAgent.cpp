/*
 * Drives one node from one Detour crowd agent by copying state in both directions around the crowd
 * step. Setters and move() only record values and raise _paramDirty or _moveRequested; preUpdate()
 * then carries them to the crowd, and postUpdate() brings position, state and heading back to the
 * node. attach() must have supplied the crowd, query and agent id before any of this has an
 * effect, and detach() clears them again. Until then the syncs return early and a move request
 * stays pending.
 */
#include "lark/physics/navmesh/NavMeshAgent.h"

#include <algorithm>
#include <cmath>

#include "DetourCrowd.h"
#include "DetourNavMeshQuery.h"
#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/physics/navmesh/NavMesh.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {

// Slower agents keep their heading: their velocity direction is mostly
// steering noise.
constexpr float kOrientationSpeedThreshold = 0.3f;

// Any unit vector at a right angle to the unit vector a.
Vec3 perpendicularTo(const Vec3& a) {
    // The cross product with X vanishes when a lies along X, so Y takes over there. For a = (0, 0,
    // 1) the first product is already usable and gives (0, 1, 0); for a = (1, 0, 0) the fallback
    // gives (0, 0, 1).
    Vec3 axis;
    Vec3::cross(a, Vec3(1.0f, 0.0f, 0.0f), &axis);
    if (axis.lengthSquared() < 1e-6f) {
        Vec3::cross(a, Vec3(0.0f, 1.0f, 0.0f), &axis);
    }
    axis.normalize();
    return axis;
}

}  // namespace

const char* const NavMeshAgent::kComponentName = "NavMeshAgent";

NavMeshAgent* NavMeshAgent::create(const NavMeshAgentParam& param) {
    return createAutoreleased<NavMeshAgent>(&NavMeshAgent::initWithParam, param);
}

NavMeshAgent::NavMeshAgent()
    : _syncFlag(NODE_AND_AGENT),
      _orientationRefAxis(0.0f, 0.0f, 1.0f),
      _state(STATE_INVALID),
      _autoOrientation(true),
      _agentId(-1),
      _paramDirty(true),
      _moveRequested(false),
      _timeSinceMove(0.0f),
      _crowd(nullptr),
      _query(nullptr),
      _navMesh(nullptr) {}

NavMeshAgent::~NavMeshAgent() = default;

// Starts from a zeroed structure so that no field of the caller's is left undefined. syncToAgent()
// uses this to push changed parameters.
void NavMeshAgent::getCrowdParams(dtCrowdAgentParams* params) const {
    const NavMeshAgentParam& param = _param;
    *params = dtCrowdAgentParams{};
    params->radius = param.radius;
    params->height = param.height;
    params->maxAcceleration = param.maxAcceleration;
    params->maxSpeed = param.maxSpeed;
    params->collisionQueryRange = param.collisionQueryRange;
    params->pathOptimizationRange = param.pathOptimizationRange;
    params->separationWeight = param.separationWeight;
    params->updateFlags = param.updateFlags;
    params->obstacleAvoidanceType = param.obstacleAvoidanceType;
    params->queryFilterType = param.queryFilterType;
    params->userData = nullptr;
}

bool NavMeshAgent::initWithParam(const NavMeshAgentParam& param) {
    _param = param;
    _paramDirty = true;
    setName(kComponentName);
    return true;
}

void NavMeshAgent::onRemove() {
    // A component that leaves its node must not drive it any more.
    if (_navMesh != nullptr) {
        _navMesh->removeNavMeshAgent(this);
    }
    Component::onRemove();
}

// The id is an index into this crowd, so crowd, query and id have to be set together.
void NavMeshAgent::attach(NavMesh* navMesh, dtCrowd* crowd, dtNavMeshQuery* query, int agentId,
                          uint8_t state) {
    _navMesh = navMesh;
    _crowd = crowd;
    _query = query;
    _agentId = agentId;
    _state = state;
    // The crowd agent was created with the current parameters.
    _paramDirty = false;
}

// Clearing the crowd makes crowdAgent() return null, which turns both syncs into no-ops. A pending
// move request and its target survive, so they are served once the agent is attached again.
void NavMeshAgent::detach() {
    _navMesh = nullptr;
    _crowd = nullptr;
    _query = nullptr;
    _agentId = -1;
    _state = STATE_INVALID;
    _paramDirty = true;
}

// Detour returns null for an index outside its pool, but a slot within the pool may be unused,
// hence the extra test of the active flag. Callers must check the result every time rather than
// keep it.
dtCrowdAgent* NavMeshAgent::crowdAgent() const {
    if (_crowd == nullptr) {
        return nullptr;
    }
    dtCrowdAgent* agent = _crowd->getEditableAgent(_agentId);
    return agent != nullptr && agent->active ? agent : nullptr;
}

void NavMeshAgent::preUpdate(float delta) {
    // The move callback may remove this component from its node.
    retain();
    // The callback runs first so that a move() made inside it is requested in this same update. It
    // may also detach the agent, which is why the crowd and query are tested again below.
    if (_state != STATE_INVALID) {
        _timeSinceMove += delta;
        if (_moveCallback) {
            _moveCallback(this, _timeSinceMove);
        }
    }
    // The position goes in before the move request, so the crowd already has the node's current
    // place when it receives a new target.
    if ((_syncFlag & NODE_TO_AGENT) != 0) {
        syncToAgent();
    }
    // An agent on an off-mesh connection keeps the request until it lands.
    if (_moveRequested && _crowd != nullptr && _query != nullptr && _state != STATE_OFF_MESH) {
        requestMove();
    }
    release();
}

void NavMeshAgent::postUpdate(float /*delta*/) {
    if ((_syncFlag & AGENT_TO_NODE) != 0) {
        syncToNode();
    }
}

// Turns the recorded target into a polygon and a point on it, the form in which the crowd takes
// targets. The caller has checked that crowd and query are set. The timer restarts here, not in
// move(), so time spent waiting on an off-mesh connection does not count towards the new request.
void NavMeshAgent::requestMove() {
    _state = STATE_WALKING;
    _timeSinceMove = 0.0f;
    const float target[3] = {_target.x, _target.y, _target.z};
    float nearest[3] = {0.0f, 0.0f, 0.0f};
    dtPolyRef polygon = 0;
    const dtStatus status = _query->findNearestPoly(target, _crowd->getQueryHalfExtents(),
                                                    _crowd->getFilter(0), &polygon, nearest);
    // The query can succeed and still find nothing within the search extents, which shows only as
    // polygon 0.
    if (dtStatusFailed(status) || polygon == 0) {
        log("NavMeshAgent: no polygon of the navigation mesh near the target (%.3f, %.3f, %.3f)", _target.x,
            _target.y, _target.z);
    } else {
        _crowd->requestMoveTarget(_agentId, polygon, nearest);
    }
    // Cleared on failure too: a target off the mesh is logged once and dropped, not retried every
    // update.
    _moveRequested = false;
}

void NavMeshAgent::syncToAgent() {
    dtCrowdAgent* agent = crowdAgent();
    if (agent == nullptr || _owner == nullptr) {
        return;
    }
    const Mat4 world = _owner->getNodeToWorldTransform();
    // The translation of the world matrix sits in elements 12 to 14. Overwriting npos lets a node
    // moved by other code between updates take its crowd agent along.
    agent->npos[0] = world.m[12];
    agent->npos[1] = world.m[13];
    agent->npos[2] = world.m[14];
    if (_paramDirty) {
        dtCrowdAgentParams params;
        getCrowdParams(&params);
        // Detour copies the parameters, so a local structure is enough.
        _crowd->updateAgentParameters(_agentId, &params);
        agent->state = _state;
        _paramDirty = false;
    }
}

void NavMeshAgent::syncToNode() {
    dtCrowdAgent* agent = crowdAgent();
    if (agent == nullptr || _owner == nullptr) {
        return;
    }
    Node* parent = _owner->getParent();
    const Mat4 parentWorldToNode = parent != nullptr ? parent->getWorldToNodeTransform() : Mat4::IDENTITY;
    Vec3 position;
    // The crowd works in world space and the node's position is relative to its parent. With w = 1
    // the parent's translation counts: under an unrotated, unscaled parent at (10, 0, 0), an agent
    // at (12, 0, 3) puts the node at (2, 0, 3).
    parentWorldToNode.transformVector(agent->npos[0], agent->npos[1], agent->npos[2], 1.0f, &position);
    _owner->setPosition3D(position);
    _state = agent->state;

    // The threshold applies to each component, not to the length: (0.25, 0, 0.25) has a speed of
    // about 0.35 and still leaves the heading alone.
    const Vec3 velocity(agent->vel[0], agent->vel[1], agent->vel[2]);
    if (_autoOrientation && (std::fabs(velocity.x) > kOrientationSpeedThreshold ||
                             std::fabs(velocity.y) > kOrientationSpeedThreshold ||
                             std::fabs(velocity.z) > kOrientationSpeedThreshold)) {
        orientTowards(velocity, parentWorldToNode);
    }
}

// Sets the rotation that takes the reference axis onto the direction of travel, both in the
// parent's space. With axis (0, 0, 1), velocity (2, 0, 0) and no parent, the cross product is (0,
// 1, 0) and the cosine 0, so the node turns 90 degrees about Y. The rotation replaces the node's
// previous one instead of adding to it.
void NavMeshAgent::orientTowards(const Vec3& velocity, const Mat4& parentWorldToNode) {
    Vec3 a = _orientationRefAxis;
    if (a.lengthSquared() < 1e-12f) {
        // No axis to turn: keep the heading rather than collapse the node.
        return;
    }
    a.normalize();
    Vec3 b;
    parentWorldToNode.transformVector(velocity, &b);
    if (b.lengthSquared() < 1e-12f) {
        return;
    }
    b.normalize();
    Vec3 axis;
    Vec3::cross(a, b, &axis);
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    const float cosine = std::max(-1.0f, std::min(1.0f, a.dot(b)));
    if (axis.lengthSquared() < 1e-12f && cosine < 0.0f) {
        // Travelling against the axis: any perpendicular axis turns it round.
        axis = perpendicularTo(a);
    }
    _owner->setRotationQuat(Quaternion(axis, std::acos(cosine)));
}

// Only the latest destination before the next update counts, since each call overwrites the one
// before.
void NavMeshAgent::move(const Vec3& destination) {
    _target = destination;
    _moveRequested = true;
}

// With NODE_TO_AGENT switched off the change stays pending, because syncToAgent() is what delivers
// it.
void NavMeshAgent::setParam(const NavMeshAgentParam& param) {
    _param = param;
    _paramDirty = true;
}

void NavMeshAgent::setRadius(float radius) {
    _param.radius = radius;
    _paramDirty = true;
}

void NavMeshAgent::setHeight(float height) {
    _param.height = height;
    _paramDirty = true;
}

void NavMeshAgent::setMaxSpeed(float maxSpeed) {
    _param.maxSpeed = maxSpeed;
    _paramDirty = true;
}

void NavMeshAgent::setMaxAcceleration(float maxAcceleration) {
    _param.maxAcceleration = maxAcceleration;
    _paramDirty = true;
}

Vec3 NavMeshAgent::getVelocity() const {
    const dtCrowdAgent* agent = crowdAgent();
    return agent != nullptr ? Vec3(agent->vel[0], agent->vel[1], agent->vel[2]) : Vec3();
}

}  // namespace lark
