// NavMeshAgent: a component that walks its node over a navigation mesh as
// one agent of the mesh's Detour crowd.
//
// NavMesh::addNavMeshAgent creates the crowd agent at the node's world
// position and hands the agent its crowd and query; from then on the mesh's
// update calls preUpdate before and postUpdate after the crowd steps. The
// sync flags choose the direction of the copy: node to agent before the
// step (bit 0), agent to node after it (bit 1). A move target is requested
// in the next update (while the agent travels an off-mesh connection the
// request waits). The agent leaves its mesh when it is removed from its
// node or when the mesh dies. Main thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "lark/base/math/Vec3.h"
#include "lark/scene/Component.h"

class dtCrowd;
class dtNavMeshQuery;
struct dtCrowdAgent;
struct dtCrowdAgentParams;

namespace lark {

class Mat4;
class NavMesh;

struct NavMeshAgentParam {
    float radius = 0.6f;
    float height = 2.0f;
    float maxAcceleration = 8.0f;
    float maxSpeed = 3.5f;
    float collisionQueryRange = 0.6f * 12.0f;
    float pathOptimizationRange = 0.6f * 30.0f;
    float separationWeight = 2.0f;
    // Detour's crowd update flags: anticipate turns, obstacle avoidance,
    // separation, visibility and topology optimisation.
    uint8_t updateFlags = 1 | 2 | 4 | 8 | 16;
    uint8_t obstacleAvoidanceType = 0;
    uint8_t queryFilterType = 0;
};

class NavMeshAgent : public Component {
public:
    // The crowd agent's state.
    enum State : uint8_t {
        STATE_INVALID = 0,
        STATE_WALKING = 1,
        STATE_OFF_MESH = 2,
    };

    enum SyncFlag : uint8_t {
        NODE_TO_AGENT = 1,
        AGENT_TO_NODE = 2,
        NODE_AND_AGENT = NODE_TO_AGENT | AGENT_TO_NODE,
    };

    // Receives the agent and the seconds since its last move request.
    using MoveCallback = std::function<void(NavMeshAgent*, float)>;

    // The component name every agent is added under.
    static const char* const kComponentName;

    static NavMeshAgent* create(const NavMeshAgentParam& param);

    NavMeshAgent();
    ~NavMeshAgent() override;

    bool initWithParam(const NavMeshAgentParam& param);

    void onRemove() override;

    // Steps of NavMesh::update.
    void preUpdate(float delta);
    void postUpdate(float delta);
    // Node world position (and dirty parameters) into the crowd agent.
    void syncToAgent();
    // Crowd agent position, state and (with auto orientation) heading into
    // the node.
    void syncToNode();

    // Asks the crowd, in the next update, to move the agent to the point
    // nearest to destination on the mesh.
    void move(const Vec3& destination);
    const Vec3& getTarget() const { return _target; }
    bool isMoveRequested() const { return _moveRequested; }

    void setMoveCallback(const MoveCallback& callback) { _moveCallback = callback; }
    float getTimeSinceMove() const { return _timeSinceMove; }

    uint8_t getSyncFlag() const { return _syncFlag; }
    void setSyncFlag(uint8_t flag) { _syncFlag = flag; }

    bool isAutoOrientation() const { return _autoOrientation; }
    void setAutoOrientation(bool enabled) { _autoOrientation = enabled; }
    // The node's own axis turned towards the direction of travel.
    const Vec3& getOrientationRefAxis() const { return _orientationRefAxis; }
    void setOrientationRefAxis(const Vec3& axis) { _orientationRefAxis = axis; }

    uint8_t getState() const { return _state; }
    // Index of the crowd agent; -1 while the agent is in no crowd.
    int getAgentId() const { return _agentId; }
    NavMesh* getNavMesh() const { return _navMesh; }

    // Parameter changes reach the crowd agent at the next node-to-agent sync.
    const NavMeshAgentParam& getParam() const { return _param; }
    void setParam(const NavMeshAgentParam& param);
    float getRadius() const { return _param.radius; }
    void setRadius(float radius);
    float getHeight() const { return _param.height; }
    void setHeight(float height);
    float getMaxSpeed() const { return _param.maxSpeed; }
    void setMaxSpeed(float maxSpeed);
    float getMaxAcceleration() const { return _param.maxAcceleration; }
    void setMaxAcceleration(float maxAcceleration);
    bool isParamDirty() const { return _paramDirty; }

    // The crowd agent's velocity in world space; zero outside a crowd.
    Vec3 getVelocity() const;
    // The parameters in Detour's form, without user data.
    void getCrowdParams(dtCrowdAgentParams* params) const;

private:
    friend class NavMesh;

    // Set by the mesh when it takes the agent in and when it lets it go.
    void attach(NavMesh* navMesh, dtCrowd* crowd, dtNavMeshQuery* query, int agentId, uint8_t state);
    void detach();
    // Null while the crowd has no active agent under the id.
    dtCrowdAgent* crowdAgent() const;
    void requestMove();
    void orientTowards(const Vec3& velocity, const Mat4& parentWorldToNode);

    MoveCallback _moveCallback;
    NavMeshAgentParam _param;
    uint8_t _syncFlag;
    Vec3 _target;
    Vec3 _orientationRefAxis;
    uint8_t _state;
    bool _autoOrientation;
    int _agentId;
    bool _paramDirty;
    bool _moveRequested;
    float _timeSinceMove;
    dtCrowd* _crowd;
    dtNavMeshQuery* _query;
    // The mesh that lists this agent (not retained: the mesh retains it).
    NavMesh* _navMesh;
};

}  // namespace lark
