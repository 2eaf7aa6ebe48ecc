/*
 * Drives a Scheduler by hand with chosen steps and checks which callbacks ran, in what order and
 * with what argument. Timers are found by a key or selector together with their target; per-frame
 * updates are held once per target and ordered by priority. One update runs the per-frame
 * callbacks first, then the timers, then the functions queued from other threads or from
 * callbacks. A timer's first update only starts its count, so most timer tests spend one update
 * before the steps they measure. Many targets are plain ints, since just their address serves as
 * identity.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <limits>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lark/base/Scheduler.h"

namespace lark {
namespace {

// A Ref target with a per-frame update and member-function timers that
// append to a shared journal.
class Probe : public Ref {
public:
    explicit Probe(std::vector<std::string>* journal = nullptr, std::string name = "probe")
        : _journal(journal), _name(std::move(name)) {}

    void update(float dt) {
        ++updates;
        lastDt = dt;
        note("update");
    }
    void tick(float dt) {
        ++ticks;
        lastDt = dt;
        note("tick");
    }
    // A second selector beside tick, so that one probe can carry two separate timers.
    void tock(float) { note("tock"); }

    int updates = 0;
    int ticks = 0;
    // Negative, so it cannot be mistaken for a step that a test passes in.
    float lastDt = -1.0f;

private:
    // Without a journal a probe still counts its calls but records nothing.
    void note(const char* what) {
        if (_journal != nullptr) {
            _journal->push_back(_name + "." + what);
        }
    }

    // Borrowed from the test, so it has to outlive the calls made on this probe.
    std::vector<std::string>* _journal;
    std::string _name;
};

TEST(SchedulerTest, ConstantsKeepTheirValues) {
    // One below the largest 32-bit value, so a repeat count must stay under it to be finite.
    EXPECT_EQ(4294967294u, kRepeatForever);
    // The lowest int, so no other priority can run ahead of it.
    EXPECT_EQ(INT_MIN, Scheduler::kPrioritySystem);
    Scheduler scheduler;
    EXPECT_FLOAT_EQ(1.0f, scheduler.getTimeScale());
}

// One keyed timer driven by explicit steps. The first update only starts the
// timer's count; fires are recorded as (index of the step, argument).
struct TimerCase {
    const char* name;
    // Seconds between firings; 0 fires at each update and passes that update's step.
    float interval;
    // Firings after the first one: 2 gives three in all.
    uint32_t repeat;
    // When above 0, it takes the place of the interval for the first firing: with a delay of 1.5
    // and an interval of 1, that firing comes after 1.5 seconds and is passed 1.5.
    float delay;
    std::vector<float> steps;
    std::vector<std::pair<int, float>> fires;
    // False once the repeats are used up, since the scheduler then drops the timer by itself.
    bool scheduledAfterwards;
};

// One timer case's steps after the one that starts the count, `step`
// telling the callbacks which one is running.
void runSteps(Scheduler& scheduler, const std::vector<float>& steps, int* step) {
    // The index is written through the pointer, so a callback that captured the same variable by
    // reference reads the step it is running in.
    for (*step = 0; *step < static_cast<int>(steps.size()); ++*step) {
        scheduler.update(steps[static_cast<std::size_t>(*step)]);
    }
}

void expectFirings(const std::vector<std::pair<int, float>>& expected,
                   const std::vector<std::pair<int, float>>& fired) {
    // A fatal failure leaves this helper at once, which keeps the loop below from reading past the
    // shorter list.
    ASSERT_EQ(expected.size(), fired.size());
    for (std::size_t i = 0; i < fired.size(); ++i) {
        EXPECT_EQ(expected[i].first, fired[i].first) << "firing " << i;
        EXPECT_FLOAT_EQ(expected[i].second, fired[i].second) << "firing " << i;
    }
}

TEST(SchedulerTest, TimerFiresAtTheExpectedSteps) {
    // In the long step case 3.5 seconds hold three whole intervals, each passed as 1.0, and the
    // 0.5 left over joins the next step of 0.5 for a fourth firing. In the delay 2 case the steps
    // with index 0 and 1 make up the delay, so the first firing is at index 1 with 2.0, and the
    // two repeats follow one step apart. In the last case 1e-10 taken from 1.0f leaves 1.0f
    // unchanged, so counting down interval by interval would never end; a single firing is
    // expected instead.
    const TimerCase cases[] = {
        {"once after one second", 1.0f, 0, 0.0f, {1, 1, 1, 1}, {{0, 1.0f}}, false},
        {"delay 2 interval 1 repeat 2",
         1.0f,
         2,
         2.0f,
         {1, 1, 1, 1, 1, 1},
         {{1, 2.0f}, {2, 1.0f}, {3, 1.0f}},
         false},
        {"long step fires forever timer three times",
         1.0f,
         kRepeatForever,
         0.0f,
         {3.5f, 0.5f},
         {{0, 1.0f}, {0, 1.0f}, {0, 1.0f}, {1, 1.0f}},
         true},
        {"interval 0 fires every step with the step",
         0.0f,
         kRepeatForever,
         0.0f,
         {0.25f, 0.5f, 0.125f},
         {{0, 0.25f}, {1, 0.5f}, {2, 0.125f}},
         true},
        {"repeat 1 fires twice", 0.5f, 1, 0.0f, {0.5f, 0.5f, 0.5f}, {{0, 0.5f}, {1, 0.5f}}, false},
        {"long step stops at the repeat count", 1.0f, 1, 0.0f, {5.0f}, {{0, 1.0f}, {0, 1.0f}}, false},
        {"delay alone", 1.0f, 0, 1.5f, {1, 1, 1}, {{1, 1.5f}}, false},
        {"interval far below float resolution", 1e-10f, kRepeatForever, 0.0f, {1.0f}, {{0, 1e-10f}}, true},
    };
    for (const TimerCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        int target = 0;
        // Stays at -1 until runSteps begins, so a firing that came too early would not pass for
        // one at step 0.
        int step = -1;
        std::vector<std::pair<int, float>> fires;
        scheduler.schedule([&](float dt) { fires.emplace_back(step, dt); }, &target, c.interval, c.repeat,
                           c.delay, false, "t");
        // This step would be long enough for several of the timers to fire if it counted; it
        // merely starts them.
        scheduler.update(1.0f);
        EXPECT_TRUE(fires.empty());
        runSteps(scheduler, c.steps, &step);
        expectFirings(c.fires, fires);
        EXPECT_EQ(c.scheduledAfterwards, scheduler.isScheduled("t", &target));
    }
}

// A keyed timer whose callback puts off some of its firings (counted from
// 0 over all steps): those do not count against the repeats and come again
// at the next step. Done firings are recorded as (step, argument).
struct PutOffCase {
    const char* name;
    float interval;
    uint32_t repeat;
    float delay;
    std::vector<float> steps;
    // Numbers of the callback's calls, not of steps: one long step can hold several calls.
    std::vector<int> putOff;
    std::vector<std::pair<int, float>> done;
};

// Time that was put off stays owed. With repeat 2 and call 1 put off, step 1 is not lost: step 2
// fires with 2.0, step 3 with 1.0, and three firings are still done. With a delay of 2 the call at
// step 1 is put off; at step 2 three seconds have gathered, which pay for the delayed firing with
// 2.0 and the repeat with 1.0. In the long step case the 2 seconds left over and the next step of
// 1 give three firings at step 1.
TEST(SchedulerTest, AFiringPutOffComesAgainAtTheNextStepAndKeepsItsRepeat) {
    const PutOffCase cases[] = {
        {"once, put off: the step it waited is owed too", 0.0f, 0, 0.0f, {1, 1, 1}, {0}, {{1, 2.0f}}},
        {"once, put off twice", 0.0f, 0, 0.0f, {1, 1, 1, 1}, {0, 1}, {{2, 3.0f}}},
        {"repeat 2, the second put off",
         0.0f,
         2,
         0.0f,
         {1, 1, 1, 1, 1},
         {1},
         {{0, 1.0f}, {2, 2.0f}, {3, 1.0f}}},
        {"the delayed firing put off", 1.0f, 1, 2.0f, {1, 1, 1, 1}, {0}, {{2, 2.0f}, {2, 1.0f}}},
        {"a long step's second firing put off: the rest come at the next step",
         1.0f,
         kRepeatForever,
         0.0f,
         {3, 1},
         {1},
         {{0, 1.0f}, {1, 1.0f}, {1, 1.0f}, {1, 1.0f}}},
    };
    for (const PutOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        int target = 0;
        int step = -1;
        int attempt = 0;
        std::vector<std::pair<int, float>> done;
        scheduler.schedule(
            [&](float dt) {
                // The counter goes up for calls that are put off as well, so a retry has a number
                // of its own and is not put off again unless listed.
                const bool putOff = std::find(c.putOff.begin(), c.putOff.end(), attempt++) != c.putOff.end();
                if (putOff) {
                    // Has to be called from inside the callback, with the target of the timer that
                    // is firing; true means that the firing was put off.
                    EXPECT_TRUE(scheduler.putOffFiringOf(&target));
                } else {
                    done.emplace_back(step, dt);
                }
            },
            &target, c.interval, c.repeat, c.delay, false, "t");
        scheduler.update(1.0f);
        runSteps(scheduler, c.steps, &step);
        expectFirings(c.done, done);
        // Finite timers have done all their firings by now despite those put off; the endless one
        // stays.
        EXPECT_EQ(c.repeat == kRepeatForever, scheduler.isScheduled("t", &target));
    }
}

TEST(SchedulerTest, OnlyTheFiringTimersTargetPutsItOff) {
    Scheduler scheduler;
    int target = 0;
    int other = 0;
    int fires = 0;
    // Starts as true so that a false afterwards proves the callback made its call and was refused.
    bool otherPutOff = true;
    // Nothing is firing yet, so there is nothing to put off.
    EXPECT_FALSE(scheduler.putOffFiringOf(&target));
    scheduler.schedule(
        [&](float) {
            ++fires;
            otherPutOff = scheduler.putOffFiringOf(&other);
        },
        &target, 0.0f, 0, 0.0f, false, "t");
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    // The refused call left the firing valid: the timer has used up its single firing and is gone.
    EXPECT_EQ(1, fires);
    EXPECT_FALSE(otherPutOff);
    EXPECT_FALSE(scheduler.isScheduled("t", &target));
    // The target counts as firing only while its callback runs.
    EXPECT_FALSE(scheduler.putOffFiringOf(&target));
}

TEST(SchedulerTest, InfiniteStepDoesNotHang) {
    Scheduler scheduler;
    int target = 0;
    int fires = 0;
    scheduler.schedule([&](float) { ++fires; }, &target, 1.0f, kRepeatForever, 0.0f, false, "t");
    scheduler.update(0.0f);
    scheduler.update(std::numeric_limits<float>::infinity());
    // Infinity less an interval is still infinity, so firing once per elapsed interval would loop
    // forever; the step is worth one firing.
    EXPECT_EQ(1, fires);
}

TEST(SchedulerTest, ReschedulingAKeyOnlyChangesTheInterval) {
    Scheduler scheduler;
    int target = 0;
    int firstFires = 0;
    int secondFires = 0;
    scheduler.schedule([&](float) { ++firstFires; }, &target, 1.0f, 2, 0.0f, false, "k");
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(1, firstFires);
    // New callback, repeat and delay are ignored; only the interval counts.
    scheduler.schedule([&](float) { ++secondFires; }, &target, 0.5f, kRepeatForever, 10.0f, true, "k");
    // The paused flag of the second call was ignored as well.
    EXPECT_FALSE(scheduler.isTargetPaused(&target));
    // One firing is done, so the first two half seconds bring the second and third, and the last
    // step finds no timer left.
    scheduler.update(0.5f);
    scheduler.update(0.5f);
    scheduler.update(0.5f);
    EXPECT_EQ(3, firstFires);  // repeat 2: three fires in all, then removed
    EXPECT_EQ(0, secondFires);
    EXPECT_FALSE(scheduler.isScheduled("k", &target));
}

TEST(SchedulerTest, SelectorTimers) {
    Scheduler scheduler;
    Probe probe;
    // This overload takes no repeat count: the timer runs until it is unscheduled. The cast gives
    // up the Probe type of the member pointer, so the target passed along has to be a Probe.
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), &probe, 1.0f, false);
    scheduler.update(0.0f);
    scheduler.update(2.0f);
    EXPECT_EQ(2, probe.ticks);
    // Same selector again: the interval changes, the timer stays the same one.
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), &probe, 0.5f, 0, 0.0f, false);
    scheduler.update(2.0f);
    EXPECT_EQ(6, probe.ticks);
    EXPECT_FLOAT_EQ(0.5f, probe.lastDt);
    scheduler.unschedule(static_cast<SEL_SCHEDULE>(&Probe::tick), &probe);
    scheduler.update(2.0f);
    EXPECT_EQ(6, probe.ticks);
}

TEST(SchedulerTest, PerFramePrioritiesRunInOrder) {
    Scheduler scheduler;
    std::vector<std::string> journal;
    Probe first(&journal, "-5a"), zero(&journal, "0"), three(&journal, "3"), second(&journal, "-5b");
    Probe system(&journal, "system");
    scheduler.scheduleUpdate(&first, -5, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&three, 3, false);
    // Shares a priority with the first probe but is registered later, so it runs after it.
    scheduler.scheduleUpdate(&second, -5, false);
    // Registered last and still expected first: priority counts before the order of registration.
    scheduler.scheduleUpdate(&system, Scheduler::kPrioritySystem, false);
    scheduler.update(0.25f);
    const std::vector<std::string> expected = {"system.update", "-5a.update", "-5b.update", "0.update",
                                               "3.update"};
    EXPECT_EQ(expected, journal);
    EXPECT_FLOAT_EQ(0.25f, first.lastDt);
}

TEST(SchedulerTest, ReregisteringAPerFrameUpdate) {
    Scheduler scheduler;
    std::vector<std::string> journal;
    int target = 0;
    Probe other(&journal, "other");
    scheduler.scheduleUpdate(&other, 1, false);
    scheduler.schedulePerFrame([&](float) { journal.push_back("first"); }, &target, 0, false);
    // The same target at the same priority: the entry stays as it is, and this callback is
    // dropped.
    scheduler.schedulePerFrame([&](float) { journal.push_back("second"); }, &target, 0, false);
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"first", "other.update"}), journal);

    // A new priority outside an update moves the target (with the new callback).
    journal.clear();
    scheduler.schedulePerFrame([&](float) { journal.push_back("moved"); }, &target, 2, false);
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"other.update", "moved"}), journal);

    // From inside an update only the paused flag changes: the entry keeps its
    // place and its callback.
    journal.clear();
    int inner = 0;
    scheduler.schedulePerFrame(
        [&](float) {
            journal.push_back("inner");
            // The inner callback has priority 0 and the target now has 2, so the target is paused
            // before its turn and "moved" is missing from this very update.
            scheduler.schedulePerFrame([&](float) { journal.push_back("never"); }, &target, -9, true);
        },
        &inner, 0, false);
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"inner", "other.update"}), journal);
    EXPECT_TRUE(scheduler.isTargetPaused(&target));

    journal.clear();
    // Left in place, the inner callback would pause the target again at the next update.
    scheduler.unscheduleUpdate(&inner);
    scheduler.resumeTarget(&target);
    scheduler.update(1.0f);
    // After resuming, the old callback still runs behind priority 1: neither the new callback nor
    // the priority of -9 was taken.
    EXPECT_EQ((std::vector<std::string>{"other.update", "moved"}), journal);
}

TEST(SchedulerTest, PerFrameCallbackUnschedulingItselfIsNotCalledAgain) {
    Scheduler scheduler;
    int self = 0;
    int later = 0;
    int selfCalls = 0;
    int laterCalls = 0;
    scheduler.schedulePerFrame(
        [&](float) {
            ++selfCalls;
            scheduler.unscheduleUpdate(&self);
            // This entry comes after self in the same pass, so it is taken away before its turn
            // and is not called even once.
            scheduler.unscheduleUpdate(&later);
        },
        &self, 0, false);
    scheduler.schedulePerFrame([&](float) { ++laterCalls; }, &later, 0, false);
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(1, selfCalls);
    EXPECT_EQ(0, laterCalls);
    // An unscheduled target leaves no entry behind that could answer for it.
    EXPECT_FALSE(scheduler.isTargetPaused(&self));
}

TEST(SchedulerTest, PerFrameCallbackReschedulingItselfKeepsRunning) {
    Scheduler scheduler;
    int self = 0;
    int calls = 0;
    scheduler.schedulePerFrame(
        [&](float) {
            ++calls;
            scheduler.unscheduleUpdate(&self);
            // Brings the entry back within the same update. The new callback is empty, so three
            // counted calls show that the old one stayed in use.
            scheduler.schedulePerFrame([](float) {}, &self, 7, false);
        },
        &self, 0, false);
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(3, calls);
}

TEST(SchedulerTest, TimerUnschedulingItselfDoesNotSkipTheNextTimer) {
    struct Case {
        const char* name;
        // True takes away all three timers of the target from inside the second one, false just
        // the second.
        bool allForTarget;
    };
    for (const Case& c : {Case{"itself", false}, Case{"all of its target", true}}) {
        SCOPED_TRACE(c.name);
        Scheduler scheduler;
        int target = 0;
        std::vector<std::string> journal;
        scheduler.schedule([&](float) { journal.push_back("a"); }, &target, 0.0f, kRepeatForever, 0.0f, false,
                           "a");
        scheduler.schedule(
            [&](float) {
                journal.push_back("b");
                if (c.allForTarget) {
                    scheduler.unscheduleAllForTarget(&target);
                } else {
                    scheduler.unschedule("b", &target);
                }
            },
            &target, 0.0f, kRepeatForever, 0.0f, false, "b");
        scheduler.schedule([&](float) { journal.push_back("c"); }, &target, 0.0f, kRepeatForever, 0.0f, false,
                           "c");
        // Starts the count of the three timers; with interval 0 they then fire at each update.
        scheduler.update(0.0f);
        scheduler.update(1.0f);
        scheduler.update(1.0f);
        if (c.allForTarget) {
            // The callback of "b" also removed "c", which was next in line and must not fire in
            // the same pass.
            EXPECT_EQ((std::vector<std::string>{"a", "b"}), journal);
            EXPECT_FALSE(scheduler.isScheduled("a", &target));
        } else {
            // "c" still fires right after "b" has removed itself, and the update after that runs
            // "a" and "c".
            EXPECT_EQ((std::vector<std::string>{"a", "b", "c", "a", "c"}), journal);
        }
        EXPECT_FALSE(scheduler.isScheduled("b", &target));
    }
}

TEST(SchedulerTest, TimerUnscheduledInsideItsStepDoesNotFireAgainInThatStep) {
    // One long step would fire the timer three times; the callback destroys
    // its target on the first one, so later fires would use a dead object.
    Scheduler scheduler;
    auto* probe = new Probe();
    int fires = 0;
    scheduler.schedule(
        [&](float) {
            ++fires;
            // The timer goes before the object does, so the scheduler is left with no entry for a
            // dead target.
            scheduler.unscheduleAllForTarget(probe);
            // Gives up the only reference, which destroys the probe while its timer's step is
            // still being worked through.
            probe->release();
        },
        probe, 1.0f, kRepeatForever, 0.0f, false, "k");
    scheduler.update(0.0f);
    // Holds three whole intervals, so two more firings would follow if the removal were noticed
    // only after the step.
    scheduler.update(3.5f);
    EXPECT_EQ(1, fires);
}

TEST(SchedulerTest, SelectorTimerDestroyingItsTargetIsSafe) {
    class SelfDestroying : public Ref {
    public:
        explicit SelfDestroying(Scheduler* scheduler, int* fires) : _scheduler(scheduler), _fires(fires) {}
        void tick(float) {
            ++*_fires;
            _scheduler->unschedule(static_cast<SEL_SCHEDULE>(&SelfDestroying::tick), this);
            // Must stay the last statement: it destroys the object, and no member may be used
            // after it.
            release();
        }

    private:
        Scheduler* _scheduler;
        int* _fires;
    };
    Scheduler scheduler;
    int fires = 0;
    auto* object = new SelfDestroying(&scheduler, &fires);
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&SelfDestroying::tick), object, 1.0f, false);
    scheduler.update(0.0f);
    scheduler.update(4.0f);
    // A further update shows that no timer was left behind for the destroyed object.
    scheduler.update(4.0f);
    EXPECT_EQ(1, fires);
}

TEST(SchedulerTest, SchedulingFromInsideCallbacks) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    int c = 0;
    std::vector<std::string> journal;
    scheduler.schedulePerFrame(
        [&](float) {
            // Runs at each update but schedules just once, since the endless timer stays
            // registered from then on.
            if (!scheduler.isScheduled("late", &b)) {
                scheduler.schedule([&](float) { journal.push_back("late"); }, &b, 1.0f, kRepeatForever, 0.0f,
                                   false, "late");
            }
        },
        &a, 0, false);
    scheduler.schedule(
        [&](float) {
            journal.push_back("timer");
            // A second timer for the same target, and another target.
            scheduler.schedule([&](float) { journal.push_back("same"); }, &a, 1.0f, 0, 0.0f, false, "same");
            // Timers run after the per-frame pass, so this callback has to wait for the next
            // update.
            scheduler.schedulePerFrame([&](float) { journal.push_back("frame"); }, &c, 0, false);
        },
        &a, 1.0f, 0, 0.0f, false, "timer");
    scheduler.update(0.0f);  // both timers start counting
    scheduler.update(1.0f);  // "timer" fires; "same" is created and seen for the first time
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    // The second update gives timer and late, the third frame, same and late, the fourth frame and
    // late. The first one gives nothing, as it just starts the counts.
    EXPECT_EQ((std::vector<std::string>{"timer", "late", "frame", "same", "late", "frame", "late"}), journal);
    EXPECT_FALSE(scheduler.isScheduled("timer", &a));
    EXPECT_FALSE(scheduler.isScheduled("same", &a));
}

TEST(SchedulerTest, UnscheduleAllWithMinPriorityOne) {
    Scheduler scheduler;
    std::vector<std::string> journal;
    Probe withTimer(&journal, "timed"), negative(&journal, "neg"), zero(&journal, "zero"),
        one(&journal, "one"), five(&journal, "five"), system(&journal, "system");
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), &withTimer, 0.0f, false);
    // This target has a timer besides its update, which decides what the call below does to it.
    scheduler.scheduleUpdate(&withTimer, -3, false);
    scheduler.scheduleUpdate(&negative, -7, false);
    scheduler.scheduleUpdate(&system, Scheduler::kPrioritySystem, false);
    scheduler.scheduleUpdate(&zero, 0, false);
    scheduler.scheduleUpdate(&one, 1, false);
    scheduler.scheduleUpdate(&five, 5, false);
    // Takes away the updates at 1 and 5, and also everything of the target that has a timer: its
    // update at -3 is below the limit and goes all the same. The system update and those at -7 and
    // 0 stay.
    scheduler.unscheduleAllWithMinPriority(1);
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    EXPECT_EQ((std::vector<std::string>{"system.update", "neg.update", "zero.update", "system.update",
                                        "neg.update", "zero.update"}),
              journal);

    // Without a lower limit the system update goes too.
    scheduler.unscheduleAll();
    journal.clear();
    scheduler.update(1.0f);
    EXPECT_TRUE(journal.empty());
}

TEST(SchedulerTest, UnscheduleAllFromInsideATimer) {
    Scheduler scheduler;
    int a = 0;
    int b = 0;
    std::vector<std::string> journal;
    scheduler.schedulePerFrame([&](float) { journal.push_back("frame"); }, &b, 0, false);
    scheduler.schedule(
        [&](float) {
            journal.push_back("a");
            // Empties the scheduler while its timers are being walked: the timer "b", which is
            // next, must not be reached.
            scheduler.unscheduleAll();
        },
        &a, 0.0f, kRepeatForever, 0.0f, false, "a");
    scheduler.schedule([&](float) { journal.push_back("b"); }, &b, 0.0f, kRepeatForever, 0.0f, false, "b");
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    // The first two updates each run the per-frame callback, the second then fires "a", and the
    // third finds nothing.
    EXPECT_EQ((std::vector<std::string>{"frame", "frame", "a"}), journal);
}

TEST(SchedulerTest, TimeScaleStretchesTime) {
    Scheduler scheduler;
    int target = 0;
    int fires = 0;
    scheduler.setTimeScale(0.5f);
    EXPECT_FLOAT_EQ(0.5f, scheduler.getTimeScale());
    scheduler.schedule([&](float) { ++fires; }, &target, 1.0f, kRepeatForever, 0.0f, false, "t");
    // Starts the count; at half speed each of the two updates that follow adds 0.5, so the timer
    // fires at the last one.
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(0, fires);
    scheduler.update(1.0f);
    EXPECT_EQ(1, fires);
}

TEST(SchedulerTest, PausingTargets) {
    Scheduler scheduler;
    Probe both, timerOnly, updateOnly, none;
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), &both, 0.0f, false);
    scheduler.scheduleUpdate(&both, 0, false);
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&Probe::tick), &timerOnly, 0.0f, true);
    scheduler.scheduleUpdate(&updateOnly, 0, true);

    EXPECT_FALSE(scheduler.isTargetPaused(&both));
    EXPECT_TRUE(scheduler.isTargetPaused(&timerOnly));
    EXPECT_TRUE(scheduler.isTargetPaused(&updateOnly));
    EXPECT_FALSE(scheduler.isTargetPaused(&none));

    scheduler.update(0.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(1, both.ticks);
    // Per-frame updates have no starting step, so the update that only starts the timer already
    // counts here.
    EXPECT_EQ(2, both.updates);
    EXPECT_EQ(0, timerOnly.ticks);
    EXPECT_EQ(0, updateOnly.updates);

    scheduler.pauseTarget(&both);
    scheduler.resumeTarget(&timerOnly);
    scheduler.resumeTarget(&updateOnly);
    // Pausing a target that has nothing scheduled leaves no record, so it does not read as paused
    // below.
    scheduler.pauseTarget(&none);
    EXPECT_TRUE(scheduler.isTargetPaused(&both));
    EXPECT_FALSE(scheduler.isTargetPaused(&none));
    scheduler.update(1.0f);
    scheduler.update(1.0f);
    EXPECT_EQ(1, both.ticks);
    EXPECT_EQ(2, both.updates);
    EXPECT_EQ(1, timerOnly.ticks);  // its first update after resuming starts the count
    EXPECT_EQ(2, updateOnly.updates);

    // An existing timer element keeps its paused flag whatever schedule says.
    scheduler.schedule(static_cast<SEL_SCHEDULE>(&Probe::tock), &both, 0.0f, false);
    EXPECT_TRUE(scheduler.isTargetPaused(&both));
}

TEST(SchedulerTest, BadArgumentsDoNothing) {
    Scheduler scheduler;
    int target = 0;
    int fires = 0;
    scheduler.schedule([&](float) { ++fires; }, nullptr, 0.0f, kRepeatForever, 0.0f, false, "k");
    scheduler.schedule([&](float) { ++fires; }, &target, 0.0f, kRepeatForever, 0.0f, false, "");
    // The cast on the null target picks the overload that takes a selector.
    scheduler.schedule(nullptr, static_cast<Ref*>(nullptr), 0.0f, false);
    scheduler.schedulePerFrame([&](float) { ++fires; }, nullptr, 0, false);
    scheduler.update(0.0f);
    scheduler.update(1.0f);
    // The calls above left no timer and no per-frame entry, so neither the starting update nor the
    // second one runs a callback.
    EXPECT_EQ(0, fires);
    EXPECT_FALSE(scheduler.isScheduled("k", nullptr));
    EXPECT_FALSE(scheduler.isScheduled("", &target));
    EXPECT_FALSE(scheduler.isTargetPaused(nullptr));

    // Removing, pausing or resuming with a null target, an empty key or something that was not
    // scheduled has no effect, and the scheduler can still be updated afterwards.
    scheduler.unschedule("k", nullptr);
    scheduler.unschedule("", &target);
    scheduler.unschedule("missing", &target);
    scheduler.unschedule(nullptr, static_cast<Ref*>(nullptr));
    scheduler.unscheduleUpdate(nullptr);
    scheduler.unscheduleUpdate(&target);
    scheduler.unscheduleAllForTarget(nullptr);
    scheduler.unscheduleAllForTarget(&target);
    scheduler.unscheduleScriptEntry(42);
    scheduler.pauseTarget(nullptr);
    scheduler.resumeTarget(&target);
    scheduler.update(1.0f);
}

TEST(SchedulerTest, ManyTargetsComeAndGo) {
    Scheduler scheduler;
    // Sized once and not grown later, so the element addresses used as targets stay valid.
    std::vector<int> targets(1000);
    int fires = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        scheduler.schedule([&](float) { ++fires; }, &targets[i], 0.0f, kRepeatForever, 0.0f, false, "k");
        // Spreads the targets over the seven priorities from -3 to 3.
        scheduler.schedulePerFrame([&](float) { ++fires; }, &targets[i], static_cast<int32_t>(i % 7) - 3,
                                   false);
    }
    scheduler.update(1.0f);
    // All of these are per-frame calls; the timers merely start their count in this update.
    EXPECT_EQ(1000, fires);
    for (std::size_t i = 0; i < targets.size(); i += 2) {
        scheduler.unscheduleAllForTarget(&targets[i]);
    }
    fires = 0;
    scheduler.update(1.0f);
    // 500 targets are left, each with one per-frame call and one timer firing.
    EXPECT_EQ(1000, fires);
}

TEST(SchedulerTest, QueuedFunctionsRunInOrderAtTheNextUpdate) {
    Scheduler scheduler;
    std::vector<int> order;
    std::thread poster([&] {
        for (int i = 0; i < 5; ++i) {
            // The number is copied into the function, which runs long after the loop has moved on.
            scheduler.performFunctionInMainThread([&order, i] { order.push_back(i); });
        }
    });
    // The poster has ended before order is read, so the vector needs no lock. It is still empty:
    // posting only queues.
    poster.join();
    EXPECT_TRUE(order.empty());

    int timerTarget = 0;
    scheduler.schedule([&](float) { order.push_back(-1); }, &timerTarget, 0.0f, 0, 0.0f, false, "t");
    scheduler.performFunctionInMainThread([&] {
        order.push_back(5);
        // Queued while the queue runs: waits for the next update.
        scheduler.performFunctionInMainThread([&] { order.push_back(6); });
    });
    scheduler.update(0.0f);
    // Fires the timer, which used the update before to start its count, then runs the function
    // left in the queue.
    scheduler.update(0.0f);  // the timer fires before the queue
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, -1, 6}), order);
    scheduler.update(0.0f);
    // A queued function runs once, and the timer had a single firing, so a further update adds
    // nothing.
    EXPECT_EQ(8u, order.size());
}

TEST(SchedulerTest, DestructionDropsQueuedFunctions) {
    int calls = 0;
    {
        Scheduler scheduler;
        int target = 0;
        scheduler.schedule([&](float) { ++calls; }, &target, 0.0f, kRepeatForever, 0.0f, false, "t");
        // No update follows, so the queue still holds this function when the scheduler is
        // destroyed; it is dropped without being called.
        scheduler.performFunctionInMainThread([&] { ++calls; });
    }
    EXPECT_EQ(0, calls);
}

TEST(SchedulerTest, MillionFunctionsFromEightThreadsKeepTheirOrder) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 125000;
    Scheduler scheduler;
    // The last number seen from each thread, -1 so that the first expected one is 0. Only the
    // queued functions touch it and the two counters below, and they run inside update on the main
    // thread, so no lock is needed.
    std::vector<int> lastSeen(kThreads, -1);
    int outOfOrder = 0;
    long long total = 0;
    // Shared between threads, hence atomic: the posters raise it while the main thread reads it.
    std::atomic<int> finished{0};

    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by copy, since the loop changes its variable while the
        // threads run.
        posters.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                scheduler.performFunctionInMainThread([&, t, i] {
                    // Each thread's numbers must arrive without gaps or swaps; how the threads mix
                    // with one another is left open.
                    if (lastSeen[static_cast<std::size_t>(t)] + 1 != i) {
                        ++outOfOrder;
                    }
                    lastSeen[static_cast<std::size_t>(t)] = i;
                    ++total;
                });
            }
            // Raised after this thread's last post, so once the count is full nothing more can
            // enter the queue.
            finished.fetch_add(1);
        });
    }
    // The main thread keeps running frames while the posters post.
    while (finished.load() < kThreads) {
        scheduler.update(0.016f);
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    // Runs what was posted after the last update of the loop began.
    scheduler.update(0.016f);

    EXPECT_EQ(0, outOfOrder);
    // 8 times 125000 is one million: no function was lost or run twice.
    EXPECT_EQ(static_cast<long long>(kThreads) * kPerThread, total);
    for (int last : lastSeen) {
        EXPECT_EQ(kPerThread - 1, last);
    }
}

}  // namespace
}  // namespace lark

namespace lark {
namespace {

// A callback that runs the scheduler's update from inside it: refused with
// a line, and the frame's own walk goes on.
TEST(SchedulerTest, AnUpdateFromInsideAnUpdateIsRefused) {
    Scheduler scheduler;
    int outer = 0;
    scheduler.schedule(
        [&](float) {
            ++outer;
            // Called while the outer update is still firing this timer.
            scheduler.update(1.0f);
        },
        &outer, 0.0f, kRepeatForever, 0.0f, false, "nested");
    Probe probe;
    scheduler.scheduleUpdate(&probe, 0, false);
    scheduler.update(0.5f);
    // The first update started the timer, so the nested call is made in this update and the next.
    scheduler.update(0.5f);
    scheduler.update(0.5f);
    EXPECT_GE(outer, 2) << "the callback runs every frame";
    // Had the nested updates run, the probe would count more than one update for each frame.
    EXPECT_EQ(3, probe.updates) << "each frame updated once: the nested updates did nothing";
    // The probe is declared after the scheduler and so is destroyed first; this takes its entry
    // out before that.
    scheduler.unscheduleAll();
}

}  // namespace
}  // namespace lark
