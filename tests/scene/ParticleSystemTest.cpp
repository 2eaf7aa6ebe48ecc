// The emitter: what each new particle gets from a seeded random source in
// both motion models, how particles move, age and die, when the emitter
// stops and removes itself, and that no count ever reaches past the arrays.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/ParticleSystem.h"
#include "tests/scene/ParticleTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::ParticleRandom;

// The angle setters take degrees while the expected directions, angles and turn rates below are in
// radians, so every expected angle goes through this factor.
constexpr float kDegToRad = 0.017453292f;

// The tests never delete or release what the create calls return. Those objects are in the
// autorelease pool, and clearing it after each test drops its references, so no pointer may be
// kept from one test to the next.
class ParticleSystemTest : public ::testing::Test {
protected:
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // A gravity-mode system with every variance set, so that each draw of
    // the random source shows in some attribute.
    static ParticleSystem* gravitySystem(int32_t total) {
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(total);
        system->setLife(2.0f);
        system->setLifeVar(0.5f);
        system->setSourcePosition(Vec2(3, 4));
        system->setPosVar(Vec2(10, 20));
        system->setStartColor(Color4F(0.5f, 0.5f, 0.5f, 1.0f));
        // Alpha has a variance of 0 here and in the end colour. It still uses up one random value
        // per particle, so the expected sequence must draw for it too.
        system->setStartColorVar(Color4F(0.25f, 0.25f, 0.25f, 0.0f));
        system->setEndColor(Color4F(0.1f, 0.2f, 0.3f, 0.0f));
        system->setEndColorVar(Color4F(0.05f, 0.05f, 0.05f, 0.0f));
        system->setStartSize(10.0f);
        system->setStartSizeVar(2.0f);
        system->setEndSize(4.0f);
        system->setEndSizeVar(1.0f);
        system->setStartSpin(30.0f);
        system->setStartSpinVar(5.0f);
        system->setEndSpin(90.0f);
        system->setEndSpinVar(10.0f);
        system->setAngle(90.0f);
        system->setAngleVar(45.0f);
        system->setSpeed(100.0f);
        system->setSpeedVar(20.0f);
        system->setRadialAccel(7.0f);
        system->setRadialAccelVar(1.0f);
        system->setTangentialAccel(-3.0f);
        system->setTangentialAccelVar(2.0f);
        return system;
    }
};

// With the values of gravitySystem nothing gets cut off: start colours lie between 0.25 and 0.75,
// end colours between 0.05 and 0.35, and alpha is exactly 1 or 0.
float clamp01(float v) {
    return std::fmin(1.0f, std::fmax(0.0f, v));
}

TEST_F(ParticleSystemTest, GravityEmissionDrawsEachAttributeForAllParticlesInTurn) {
    ParticleSystem* system = gravitySystem(3);
    const int n = 3;
    // This must come before addParticles. The constructor takes one rand() and seeds again with
    // the same number, so the emitter's batch starts from the same rand() result. Another rand()
    // call between the two would shift every expected value.
    ParticleRandom random(1234);
    system->addParticles(n);
    ASSERT_EQ(system->getParticleCount(), 3);
    const ParticleData& p = system->getParticleData();

    float ttl[n], px[n], py[n], col[4][n], size[n], rot[n];
    // The order of these loops is the test: each attribute is drawn for all three particles before
    // the next one starts. Draws 1 to 3 are the lives, 4 to 6 the x and 7 to 9 the y positions.
    // Lives fall between 1.5 and 2.5, so the divisions by ttl below are well defined.
    for (float& v : ttl) v = std::fmax(0.0f, 2.0f + 0.5f * random.next());
    for (float& v : px) v = 3.0f + 10.0f * random.next();
    for (float& v : py) v = 4.0f + 20.0f * random.next();
    const float startBase[4] = {0.5f, 0.5f, 0.5f, 1.0f}, startVar[4] = {0.25f, 0.25f, 0.25f, 0.0f};
    const float endBase[4] = {0.1f, 0.2f, 0.3f, 0.0f}, endVar[4] = {0.05f, 0.05f, 0.05f, 0.0f};
    float endCol[4][n];
    // Channels are the outer loop: red for all particles, then green, blue and alpha. That makes
    // draws 10 to 21 the start colours and 22 to 33 the end colours.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i) col[c][i] = clamp01(startBase[c] + startVar[c] * random.next());
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i) endCol[c][i] = clamp01(endBase[c] + endVar[c] * random.next());
    for (float& v : size) v = std::fmax(0.0f, 10.0f + 2.0f * random.next());
    // End sizes and end spins are compared only through the rates made from them, but they must be
    // drawn at this place in the sequence. Skipping one would move all later attributes by three
    // values.
    float endSize[n];
    for (float& v : endSize) v = std::fmax(0.0f, 4.0f + 1.0f * random.next());
    for (float& v : rot) v = 30.0f + 5.0f * random.next();
    float endSpin[n];
    for (float& v : endSpin) v = 90.0f + 10.0f * random.next();
    float radial[n], tangential[n];
    for (float& v : radial) v = 7.0f + 1.0f * random.next();
    for (float& v : tangential) v = -3.0f + 2.0f * random.next();

    const float* deltas[4] = {p.deltaColorR, p.deltaColorG, p.deltaColorB, p.deltaColorA};
    const float* colours[4] = {p.colorR, p.colorG, p.colorB, p.colorA};
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(p.timeToLive[i], ttl[i]);
        EXPECT_FLOAT_EQ(p.posX[i], px[i]);
        EXPECT_FLOAT_EQ(p.posY[i], py[i]);
        for (int c = 0; c < 4; ++c) {
            EXPECT_FLOAT_EQ(colours[c][i], col[c][i]);
            // A delta is the change per second that takes the start value to the end value over
            // the particle's life. A size of 10 that ends at 4 after 2 seconds gives (4 - 10) / 2
            // = -3.
            EXPECT_NEAR(deltas[c][i], (endCol[c][i] - col[c][i]) / ttl[i], 1e-5);
        }
        EXPECT_FLOAT_EQ(p.size[i], size[i]);
        EXPECT_NEAR(p.deltaSize[i], (endSize[i] - size[i]) / ttl[i], 1e-5);
        EXPECT_NEAR(p.deltaRotation[i], (endSpin[i] - rot[i]) / ttl[i], 1e-4);
        EXPECT_FLOAT_EQ(p.rotation[i], rot[i]);
        EXPECT_FLOAT_EQ(p.radialAccel[i], radial[i]);
        EXPECT_FLOAT_EQ(p.tangentialAccel[i], tangential[i]);
    }
    // Direction and speed alternate within one pass.
    for (int i = 0; i < n; ++i) {
        // Draws 52 and 53 are the angle and speed of particle 0, draws 54 and 55 those of particle
        // 1. The two calls must stay separate statements in this order. Angles lie between 45 and
        // 135 degrees, speeds between 80 and 120.
        const float a = (90.0f + 45.0f * random.next()) * kDegToRad;
        const float s = 100.0f + 20.0f * random.next();
        EXPECT_NEAR(p.dirX[i], std::cos(a) * s, 1e-3);
        EXPECT_NEAR(p.dirY[i], std::sin(a) * s, 1e-3);
    }
}

TEST_F(ParticleSystemTest, RadiusEmissionAndMotion) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(2);
    system->setEmitterMode(ParticleSystem::Mode::RADIUS);
    // With no life variance each particle lives exactly 4 seconds, which is the divisor in the
    // expected radius rate.
    system->setLife(4.0f);
    system->setStartRadius(50.0f);
    system->setStartRadiusVar(10.0f);
    system->setEndRadius(10.0f);
    system->setEndRadiusVar(2.0f);
    system->setAngle(30.0f);
    system->setAngleVar(15.0f);
    system->setRotatePerSecond(90.0f);
    system->setRotatePerSecondVar(9.0f);
    system->setYCoordFlipped(-1);
    ParticleRandom random(99);
    system->addParticles(2);
    // life (no variance still draws), x, y, 8 colour passes, size, spin x2.
    for (int k = 0; k < 2 * (1 + 2 + 8 + 1 + 1 + 2); ++k) random.next();
    float radius[2], angle[2], speed[2], endRadius[2];
    // The loop above passes over 15 values for each of the two particles, so these are draws 31 to
    // 38, again one attribute at a time for both particles.
    for (float& v : radius) v = 50.0f + 10.0f * random.next();
    for (float& v : angle) v = (30.0f + 15.0f * random.next()) * kDegToRad;
    for (float& v : speed) v = (90.0f + 9.0f * random.next()) * kDegToRad;
    for (float& v : endRadius) v = 10.0f + 2.0f * random.next();
    const ParticleData& p = system->getParticleData();
    for (int i = 0; i < 2; ++i) {
        EXPECT_FLOAT_EQ(p.radius[i], radius[i]);
        EXPECT_FLOAT_EQ(p.angle[i], angle[i]);
        // The expected value is in radians per second whatever the field is called: a setting of
        // 90 degrees is stored as about 1.5708.
        EXPECT_FLOAT_EQ(p.degreesPerSecond[i], speed[i]);
        EXPECT_NEAR(p.deltaRadius[i], (endRadius[i] - radius[i]) / 4.0f, 1e-5);
    }
    system->update(0.5f);
    for (int i = 0; i < 2; ++i) {
        // Without the variances, half a second turns 30 degrees into 30 + 90 * 0.5 = 75, and the
        // radius goes from 50 to 50 + (10 - 50) / 4 * 0.5 = 45. The position is then worked out
        // afresh from angle and radius.
        const float a = angle[i] + speed[i] * 0.5f;
        const float r = radius[i] + (endRadius[i] - radius[i]) / 4.0f * 0.5f;
        // Only the vertical component follows the flip in this mode.
        EXPECT_NEAR(p.posX[i], -std::cos(a) * r, 1e-3);
        EXPECT_NEAR(p.posY[i], std::sin(a) * r, 1e-3);
    }
}

TEST_F(ParticleSystemTest, GravityMotionAppliesAccelerationsAndFlipsBothAxes) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(1);
    system->setLife(10.0f);
    system->setGravity(Vec2(0, -10));
    system->setSourcePosition(Vec2(3, 4));  // distance 5 from the centre
    system->setSpeed(10.0f);                // straight along +x
    system->setRadialAccel(5.0f);
    system->setTangentialAccel(2.0f);
    system->setYCoordFlipped(-1);
    system->addParticles(1);
    system->update(0.1f);
    const ParticleData& p = system->getParticleData();
    // The unit vector from the centre to (3, 4). Radial acceleration acts along (0.6, 0.8),
    // tangential acceleration along the perpendicular (-0.8, 0.6).
    const float rx = 0.6f, ry = 0.8f;
    // In numbers: dirX = 10 + (3 - 1.6) * 0.1 = 10.14 and dirY = (4 + 1.2 - 10) * 0.1 = -0.48. The
    // position moves by the new velocity, not the old one, and the flip of -1 negates both steps,
    // giving (1.986, 4.048).
    const float dirX = 10.0f + (rx * 5.0f - ry * 2.0f) * 0.1f;
    const float dirY = (ry * 5.0f + rx * 2.0f - 10.0f) * 0.1f;
    EXPECT_NEAR(p.dirX[0], dirX, 1e-4);
    EXPECT_NEAR(p.dirY[0], dirY, 1e-4);
    EXPECT_NEAR(p.posX[0], 3.0f - dirX * 0.1f, 1e-4);
    EXPECT_NEAR(p.posY[0], 4.0f - dirY * 0.1f, 1e-4);

    // At the centre no radial or tangential push.
    ParticleSystem* centred = ParticleSystem::createWithTotalParticles(1);
    centred->setLife(10.0f);
    centred->setRadialAccel(100.0f);
    centred->setTangentialAccel(100.0f);
    centred->addParticles(1);
    centred->update(0.1f);
    // A zero vector has no direction, and dividing it by its length would give NaN. The comparison
    // with 0 is exact, so NaN or the smallest push would fail it.
    EXPECT_EQ(centred->getParticleData().dirX[0], 0.0f);
    EXPECT_EQ(centred->getParticleData().dirY[0], 0.0f);
}

TEST_F(ParticleSystemTest, EmissionRateLifeAndDuration) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(100);
    system->setLife(10.0f);
    system->setEmissionRate(10.0f);
    system->setDuration(0.25f);
    system->update(0.15f);  // 1.5 particles of credit: 1
    EXPECT_EQ(system->getParticleCount(), 1);
    EXPECT_TRUE(system->isActive());
    // The half particle left over from the first step has to be carried on: 0.5 + 1.5 = 2 new
    // ones. Dropping the fraction would give only 2 in all.
    system->update(0.15f);  // 1.5 more: 3 in all, and past the duration
    EXPECT_EQ(system->getParticleCount(), 3);
    EXPECT_FALSE(system->isActive());
    // The two steps add up to 0.3 seconds, but elapsed stops at the duration.
    EXPECT_FLOAT_EQ(system->getElapsed(), 0.25f);
    system->update(1.0f);
    EXPECT_EQ(system->getParticleCount(), 3);  // no more, the old live on

    // A rate of 0 never emits and never ages the emitter.
    ParticleSystem* idle = ParticleSystem::createWithTotalParticles(10);
    // The step is ten times the duration, so the emitter would have finished if time counted at a
    // rate of 0.
    idle->setDuration(0.1f);
    idle->update(1.0f);
    EXPECT_TRUE(idle->isActive());
    EXPECT_EQ(idle->getElapsed(), 0.0f);

    // Negative steps never drive elapsed below 0.
    ParticleSystem* back = ParticleSystem::createWithTotalParticles(10);
    back->setLife(1.0f);
    back->setEmissionRate(1.0f);
    back->setDuration(-1.0f);
    back->update(-5.0f);
    EXPECT_EQ(back->getElapsed(), 0.0f);
}

TEST_F(ParticleSystemTest, FullSystemBuildsNoCreditAndParticlesDie) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(2);
    system->setLife(1.0f);
    system->setEmissionRate(100.0f);
    system->setDuration(-1.0f);
    // Half a second at 100 per second earns 50 particles, but there is room for 2. New particles
    // age within the step that emits them: 1 - 0.5 - 0.4 - 0.2 is below 0, which is why both die
    // in the third step.
    system->update(0.5f);
    EXPECT_EQ(system->getParticleCount(), 2);
    system->update(0.4f);  // full: no credit builds up
    system->update(0.2f);  // still full while emitting; then both die
    EXPECT_EQ(system->getParticleCount(), 0);
    // This step alone earns only 0.01 * 100 = 1 particle, yet 2 are expected: credit that the
    // first step earned and could not spend is still there.
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 2);
    for (int i = 0; i < 2; ++i) {
        // Fresh particles have about 0.99 seconds left, which tells them from the two that ran
        // out.
        EXPECT_GT(system->getParticleData().timeToLive[i], 0.9f);
    }
}

TEST_F(ParticleSystemTest, RemovingKeepsEveryLiveParticle) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(5);
    system->setLife(10.0f);
    system->addParticles(5);
    // Writing through the const accessor lets the test give each particle its own life, which the
    // setters cannot do.
    ParticleData& p = const_cast<ParticleData&>(system->getParticleData());
    // Dead particles stand at the start, in the middle and at the end, and a life of exactly 0
    // counts as dead. Whatever is moved into a freed place must itself be checked, as the last
    // particle here is dead too.
    const float lives[5] = {0.0f, 5.0f, -1.0f, 7.0f, 0.0f};
    for (int i = 0; i < 5; ++i) {
        p.timeToLive[i] = lives[i];
        // The x position serves as a label that shows which particles survived.
        p.posX[i] = static_cast<float>(i);
    }
    system->updateWithNoTime();
    ASSERT_EQ(system->getParticleCount(), 2);
    const float kept[2] = {p.posX[0], p.posX[1]};
    // Survivors may change places when gaps are closed, so either order is accepted.
    EXPECT_TRUE((kept[0] == 1.0f && kept[1] == 3.0f) || (kept[0] == 3.0f && kept[1] == 1.0f));
}

TEST_F(ParticleSystemTest, ResetKillsLiveParticlesAtTheNextUpdate) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(10);
    system->setLife(5.0f);
    system->addParticles(4);
    system->resetSystem();
    // A step of 0 ages nothing and each particle had 5 seconds to live, so only the reset can have
    // ended them. No emission rate is set, so none take their place.
    system->update(0.0f);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, LifeOfZeroGivesNoDivisionByZero) {
    // A negative life is cut to 0 and must behave the same way.
    for (float life : {0.0f, -3.0f}) {
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(4);
        system->setLife(life);
        // End values well away from 0 make the differences nonzero, so an unguarded division by
        // the life would give infinity and fail the isfinite checks.
        system->setEndSize(10.0f);
        system->setEndSpin(90.0f);
        system->setEndColor(Color4F(1, 1, 1, 1));
        system->addParticles(4);
        const ParticleData& p = system->getParticleData();
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(std::isfinite(p.deltaSize[i]) && std::isfinite(p.deltaRotation[i]) &&
                        std::isfinite(p.deltaColorR[i]));
        }
        system->update(0.0f);
        EXPECT_EQ(system->getParticleCount(), 0);
    }
    // A file's rate of total / life with life 0 is infinite: it fills the
    // room and no more.
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(8);
    // Converting an infinite or NaN float to an integer is undefined in C++, so the number to emit
    // has to be limited to the free room before it becomes a count.
    system->setEmissionRate(INFINITY);
    system->setLife(1.0f);
    system->setDuration(-1.0f);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 8);
    system->setEmissionRate(NAN);
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 8);
}

TEST_F(ParticleSystemTest, CountsNeverReachPastTheArrays) {
    test::LogCapture logs;
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(4);
    system->setLife(10.0f);
    system->addParticles(10);
    EXPECT_EQ(system->getParticleCount(), 4);
    system->setTotalParticles(1000);
    EXPECT_EQ(system->getTotalParticles(), 4);
    // A refused total leaves the old one in place: -1 gives 4 again, not 0.
    system->setTotalParticles(-1);
    EXPECT_EQ(system->getTotalParticles(), 4);
    EXPECT_TRUE(logs.contains("outside the capacity"));
    // Creation reports a total it cannot serve by returning null, so a caller with an unchecked
    // number must test the result.
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(1000000000), nullptr);
    EXPECT_EQ(ParticleSystem::createWithTotalParticles(-5), nullptr);
}

TEST_F(ParticleSystemTest, AutoRemoveDuringItsOwnUpdate) {
    Node* parent = Node::create();
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(2);
    // The step of 1 second outlasts both particles, so they die and the system leaves its parent
    // inside the same update call.
    system->setLife(0.5f);
    system->setAutoRemoveOnFinish(true);
    system->addParticles(2);
    parent->addChild(system);
    // The parent held the only reference besides the pool; the pool still
    // has the system, so the step that removed it touched nothing dead.
    system->update(1.0f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(system->getParticleCount(), 0);
}

TEST_F(ParticleSystemTest, PositionTypesCaptureTheirReference) {
    for (auto type : {ParticleSystem::PositionType::FREE, ParticleSystem::PositionType::RELATIVE,
                      ParticleSystem::PositionType::GROUPED}) {
        Node* parent = Node::create();
        parent->setPosition(Vec2(100, 50));
        ParticleSystem* system = ParticleSystem::createWithTotalParticles(1);
        parent->addChild(system);
        // Position and type must be set before addParticles, because the reference point is stored
        // with each particle as it is emitted. Parent (100, 50) plus own (7, 9) gives (107, 59)
        // for FREE, and the three types have three different answers.
        system->setPosition(Vec2(7, 9));
        system->setPositionType(type);
        system->setLife(1.0f);
        system->addParticles(1);
        const ParticleData& p = system->getParticleData();
        const Vec2 expected = type == ParticleSystem::PositionType::FREE       ? Vec2(107, 59)
                              : type == ParticleSystem::PositionType::RELATIVE ? Vec2(7, 9)
                                                                               : Vec2(0, 0);
        EXPECT_FLOAT_EQ(p.startPosX[0], expected.x);
        EXPECT_FLOAT_EQ(p.startPosY[0], expected.y);
    }
}

TEST_F(ParticleSystemTest, BlendRulesWithoutTexture) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(1);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    system->setBlendAdditive(true);
    EXPECT_TRUE(system->isBlendAdditive());
    system->setBlendAdditive(false);
    EXPECT_EQ(system->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST_F(ParticleSystemTest, PausedEmitsNothingButParticlesMove) {
    ParticleSystem* system = ParticleSystem::createWithTotalParticles(5);
    system->setLife(10.0f);
    system->setSpeed(10.0f);
    system->setEmissionRate(100.0f);
    system->setDuration(-1.0f);
    system->addParticles(1);
    system->pauseEmissions();
    // Unpaused, 0.1 seconds at 100 per second would earn 10 particles and fill the four free
    // places. The live particle still travels 10 * 0.1 = 1 along x.
    system->update(0.1f);
    EXPECT_EQ(system->getParticleCount(), 1);
    EXPECT_NEAR(system->getParticleData().posX[0], 1.0f, 1e-5);
}

}  // namespace
}  // namespace lark
