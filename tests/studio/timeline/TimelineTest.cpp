// Timelines moving over journal frames: the jump's and the step's cases,
// frames entered when passed, the span's progress, out-of-order and
// changing frame lists, nodes, clones and refused arguments.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <random>
#include <string>
#include <typeinfo>
#include <vector>

#include "lark/scene/Sprite.h"
#include "lark/studio/timeline/EventFrame.h"
#include "lark/studio/timeline/InnerActionFrame.h"
#include "lark/studio/timeline/InterpolatedFrames.h"
#include "lark/studio/timeline/PropertyFrames.h"
#include "lark/studio/timeline/Timeline.h"
#include "tests/studio/timeline/TimelineTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace timeline {
namespace {

using test::FrameJournal;
using test::JournalFrame;

// Go runs gotoFrame and Step runs stepToFrame, so that one table can mix jumps and steps.
enum class Move { Go, Step };

struct TimelineMoveCase {
    const char* name;
    // Key frame indexes in list order. They reach the timeline through addFrame without being
    // sorted first.
    std::vector<uint32_t> frames;
    // Applies to all the key frames of the case. When set, a step enters the frames it passes over
    // as well as the one it stops at.
    bool enterWhenPassed;
    // Moves before the one checked (their journal is dropped).
    std::vector<std::pair<Move, uint32_t>> before;
    std::pair<Move, uint32_t> move;
    // The exact lines in order. "enter 0 next 10 at 5" is key frame 0 entered with 10 as its next
    // frame at index 5, and "apply 0 0.50" is key frame 0 applied at progress 0.5.
    std::vector<std::string> journal;
};

// All frames write to the one journal, so the lines of different frames keep their order. The
// journal must outlive any move made on the timeline.
Timeline* timelineOf(const std::vector<uint32_t>& indexes, FrameJournal* journal, bool enterWhenPassed) {
    Timeline* timeline = Timeline::create();
    for (uint32_t index : indexes) {
        timeline->addFrame(JournalFrame::create(index, journal, enterWhenPassed));
    }
    return timeline;
}

void run(Timeline* timeline, const std::pair<Move, uint32_t>& move) {
    if (move.first == Move::Go) {
        timeline->gotoFrame(move.second);
    } else {
        timeline->stepToFrame(move.second);
    }
}

class TimelineTest : public test::TimelineFixture {};

// A jump enters its key frame at the requested index, as in "at 15" past the end, while a step is
// first held to the last key frame, so a step to 15 is entered "at 10". That also covers
// 0xFFFFFFFF. Staying on the same key frame gives an apply without an enter, except when a jump
// past the end repeats on a frame entered when passed.
TEST_F(TimelineTest, JumpsAndStepsEnterAndApplyTheSpanHoldingTheIndex) {
    // Progress is the distance into the span over its length. From 3 to 6 over 0, 4, 5, 10, key
    // frame 4 is passed and entered at its own index without an apply; 5 is then entered at 6 and
    // applied at (6 - 5) / (10 - 5) = 0.2. Before the first key frame, that frame serves as its
    // own next and progress counts from zero: index 2 before 5 gives 2 / 5 = 0.4.
    const std::vector<TimelineMoveCase> cases = {
        {"jump into a span", {0, 10}, false, {}, {Move::Go, 5}, {"enter 0 next 10 at 5", "apply 0 0.50"}},
        {"step, then a step inside the span",
         {0, 10},
         false,
         {{Move::Step, 5}},
         {Move::Step, 6},
         {"apply 0 0.60"}},
        {"a step passes frames that enter when passed",
         {0, 4, 5, 10},
         true,
         {{Move::Step, 3}},
         {Move::Step, 6},
         {"enter 4 next 5 at 4", "enter 5 next 10 at 6", "apply 5 0.20"}},
        {"a step past the last frame stops at it",
         {0, 10},
         false,
         {},
         {Move::Step, 15},
         {"enter 10 next 10 at 10", "apply 10 0.00"}},
        {"a further step past the end enters nothing",
         {0, 10},
         false,
         {{Move::Step, 15}},
         {Move::Step, 16},
         {"apply 10 0.00"}},
        {"a second jump past the end: a normal frame stays entered",
         {0, 10},
         false,
         {{Move::Go, 15}},
         {Move::Go, 15},
         {"apply 10 0.00"}},
        {"a second jump past the end: a frame entered when passed enters again",
         {0, 10},
         true,
         {{Move::Go, 15}},
         {Move::Go, 15},
         {"enter 10 next 10 at 15", "apply 10 0.00"}},
        {"a jump before the first key frame",
         {5, 10},
         false,
         {},
         {Move::Go, 2},
         {"enter 5 next 5 at 2", "apply 5 0.40"}},
        {"a jump back before the first key frame enters it again",
         {5, 10},
         false,
         {{Move::Go, 7}},
         {Move::Go, 2},
         {"enter 5 next 5 at 2", "apply 5 0.40"}},
        {"equal indexes: the later one holds the span",
         {0, 5, 5, 10},
         false,
         {},
         {Move::Go, 5},
         {"enter 5 next 10 at 5", "apply 5 0.00"}},
        {"index 0xFFFFFFFF",
         {0, 10},
         false,
         {},
         {Move::Step, 0xFFFFFFFFu},
         {"enter 10 next 10 at 10", "apply 10 0.00"}},
    };
    for (const TimelineMoveCase& kase : cases) {
        SCOPED_TRACE(kase.name);
        FrameJournal journal;
        Timeline* timeline = timelineOf(kase.frames, &journal, kase.enterWhenPassed);
        for (const auto& move : kase.before) {
            run(timeline, move);
        }
        // Taking the lines also empties the journal, so what the preparing moves wrote is not
        // compared.
        journal.take();
        run(timeline, kase.move);
        EXPECT_EQ(journal.take(), kase.journal);
    }
}

TEST_F(TimelineTest, AnEmptyTimelineIgnoresMoves) {
    // With no key frames there is nothing to enter or apply, and both kinds of move must return
    // without reading the list.
    Timeline* timeline = Timeline::create();
    timeline->gotoFrame(3);
    timeline->stepToFrame(4);
    EXPECT_TRUE(timeline->getFrames().empty());
}

// Frames out of order break the searches' assumption: no read outside the
// list, and without a span the current key frame stays.
TEST_F(TimelineTest, FramesOutOfOrderNeverReadOutsideTheList) {
    // Lists whose first index is not the smallest, whose last is not the largest, or which hold
    // equal indexes before a smaller one.
    const std::vector<std::vector<uint32_t>> orders = {
        {10, 0, 5}, {0, 10, 5}, {5, 0, 20, 3, 10}, {3, 3, 1, 9}};
    for (const auto& order : orders) {
        FrameJournal journal;
        Timeline* timeline = timelineOf(order, &journal, true);
        // The indexes reach beyond the largest key frame, 20. The last step goes to the mirrored
        // index, so early rounds move far forward (0 to 24) and late ones far back (24 to 0). As i
        // stays below 25, 24 - i cannot wrap.
        for (uint32_t i = 0; i < 25; ++i) {
            timeline->gotoFrame(i);
            timeline->stepToFrame(i);
            timeline->stepToFrame(24 - i);
        }
        // Shows that frames were really entered or applied. Their order is left open, since an
        // unsorted list has no defined spans.
        EXPECT_FALSE(journal.lines.empty());
    }
}

TEST_F(TimelineTest, ChangingTheListForgetsTheCurrentKeyFrame) {
    FrameJournal journal;
    Timeline* timeline = timelineOf({0, 10}, &journal, false);
    // Makes key frame 0 the current one, so that the removal takes away the very frame the
    // timeline is standing on.
    timeline->gotoFrame(5);
    // The current key frame goes (and dies: only the list held it).
    timeline->removeFrame(timeline->getFrames().at(0));
    journal.take();
    timeline->stepToFrame(6);
    // Just key frame 10 is left, and 6 lies before it. It is entered with itself as next and
    // applied at 6 / 10 = 0.6.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"enter 10 next 10 at 6", "apply 10 0.60"}));

    // Inserting forgets the current key frame too, so the step to 7 finds its span again and
    // enters 0, with progress 7 / 10 = 0.7.
    timeline->insertFrame(JournalFrame::create(0, &journal), 0);
    timeline->stepToFrame(7);
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"enter 0 next 10 at 7", "apply 0 0.70"}));
}

TEST_F(TimelineTest, AFrameRemovingFramesMidWalkEndsTheWalk) {
    FrameJournal journal;
    Timeline* timeline = timelineOf({0, 4, 5, 10}, &journal, true);
    // Makes key frame 0 current, so the later step has to walk over 4 and 5 to reach its span.
    timeline->stepToFrame(1);
    // Position 1 holds key frame 4, the first one the walk enters. The cast holds because
    // timelineOf adds nothing but journal frames.
    auto* passed = static_cast<JournalFrame*>(timeline->getFrames().at(1));
    // Empties the list from inside the walk, the frame being entered included, so the timeline
    // cannot go on using a position or a next frame it looked up earlier.
    passed->onEnter = [timeline]() {
        while (!timeline->getFrames().empty()) {
            timeline->removeFrame(timeline->getFrames().back());
        }
    };
    journal.take();
    timeline->stepToFrame(7);
    // With the list intact, the step to 7 would go on to enter 5 and apply it at (7 - 5) / (10 -
    // 5) = 0.4. Neither line may appear once the frames are gone.
    EXPECT_EQ(journal.take(), (std::vector<std::string>{"enter 4 next 5 at 4"}));
    EXPECT_TRUE(timeline->getFrames().empty());
}

TEST_F(TimelineTest, RefusesNullFramesAndPositionsOutsideTheList) {
    lark::test::LogCapture log;
    FrameJournal journal;
    Timeline* timeline = timelineOf({0}, &journal, false);
    timeline->addFrame(nullptr);
    timeline->insertFrame(nullptr, 0);
    // With one frame in the list, positions 0 and 1 are valid. Both 2 and -1 are refused, and the
    // refused frames must not be added.
    timeline->insertFrame(JournalFrame::create(1, &journal), 2);
    timeline->insertFrame(JournalFrame::create(1, &journal), -1);
    timeline->removeFrame(nullptr);
    EXPECT_EQ(timeline->getFrames().size(), 1u);
    EXPECT_TRUE(log.contains("Timeline::insertFrame error: position 2 is outside 0..1"));
    EXPECT_TRUE(log.contains("Timeline::addFrame error: frame is nullptr!"));
    // A position equal to the size is still allowed and appends the frame.
    timeline->insertFrame(JournalFrame::create(1, &journal), 1);
    EXPECT_EQ(timeline->getFrames().size(), 2u);
}

TEST_F(TimelineTest, NodesAreHandedToFramesAndKeptAlive) {
    FrameJournal journal;
    Timeline* timeline = timelineOf({0, 10}, &journal, false);
    lark::Node* node = lark::Node::create();
    // Set after the frames were added, so the timeline has to pass the node on to those it already
    // holds.
    timeline->setNode(node);
    EXPECT_EQ(timeline->getNode(), node);
    for (Frame* frame : timeline->getFrames()) {
        EXPECT_EQ(frame->getNode(), node);
        EXPECT_EQ(frame->getTimeline(), timeline);
    }
    // The pool's reference, the timeline's and each frame's.
    EXPECT_EQ(node->getReferenceCount(), 4u);
    // Clearing the node drops the timeline's reference and those of both frames, 4 - 3 = 1, which
    // leaves the pool's.
    timeline->setNode(nullptr);
    EXPECT_EQ(node->getReferenceCount(), 1u);
}

TEST_F(TimelineTest, CloneKeepsTagAndFrameOrderWithFramesOfItsOwn) {
    FrameJournal journal;
    Timeline* timeline = timelineOf({0, 3, 9}, &journal, false);
    timeline->setActionTag(42);
    // Gives the source a node, so the null check on the copy shows that cloning leaves it behind.
    timeline->setNode(lark::Node::create());
    Timeline* copy = timeline->clone();
    EXPECT_EQ(copy->getActionTag(), 42);
    EXPECT_EQ(copy->getNode(), nullptr);
    ASSERT_EQ(copy->getFrames().size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(copy->getFrames().at(i)->getFrameIndex(), timeline->getFrames().at(i)->getFrameIndex());
        // A frame names one timeline, so naming the copy also shows that the frames are not shared
        // with the source.
        EXPECT_EQ(copy->getFrames().at(i)->getTimeline(), copy);
    }
}

TEST_F(TimelineTest, AFrameOutlivingItsTimelineForgetsIt) {
    FrameJournal journal;
    Timeline* timeline = Timeline::create();
    timeline->retain();
    JournalFrame* frame = JournalFrame::create(0, &journal);
    // This reference carries the frame past the pool's clearing, which ends the timeline. The
    // timeline's own retain is matched by the release below.
    frame->retain();
    timeline->addFrame(frame);
    timeline->release();
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    // The frame does not keep its timeline alive, so the timeline has to clear this pointer as it
    // goes. Otherwise the frame would be left with a dangling one.
    EXPECT_EQ(frame->getTimeline(), nullptr);
    frame->release();
}

TEST_F(TimelineTest, AHundredThousandFramesStepAndJump) {
    FrameJournal journal;
    Timeline* timeline = Timeline::create();
    for (uint32_t i = 0; i < 100000; ++i) {
        // Key frames sit on the even indexes 0 to 199998, so an odd index falls inside a span.
        timeline->addFrame(JournalFrame::create(i * 2, &journal));
    }
    timeline->gotoFrame(150001);
    EXPECT_EQ(journal.take().front(), "enter 150000 next 150002 at 150001");
    // Lands exactly on a key frame, which then holds the span and has 150006 as its next. Key
    // frame 150002 is passed without being entered, so the first line is already that of 150004.
    timeline->stepToFrame(150004);
    EXPECT_EQ(journal.take().front(), "enter 150004 next 150006 at 150004");
}

// A frame that checks, each time its timeline enters or applies it, that
// it is still one of that timeline's frames.
class ListedFrame : public Frame {
public:
    // Shared by all probes of a test, clones among them, through a plain pointer. It must outlive
    // every move that can reach them.
    struct Tally {
        int uses = 0;
        // Uses made while the probe had no timeline or was missing from its timeline's list. Any
        // value above zero is a failure.
        int unlisted = 0;
    };
    // Probes are to be made here: count uses the tally without a null check, so it has to be set
    // before a timeline can reach the frame.
    static ListedFrame* create(Tally* tally) {
        auto* frame = lark::createAutoreleased<ListedFrame>();
        frame->_tally = tally;
        return frame;
    }
    void enterKeyframe(Frame* /*nextFrame*/, uint32_t /*currentFrameIndex*/) override { count(); }
    // Counts first and then goes through the shared apply, so probes with random tween types still
    // run the common code.
    void apply(float progress) override {
        count();
        Frame::apply(progress);
    }
    // The copy reports to the same tally, so probes are still counted after the test goes on with
    // a cloned timeline.
    Frame* clone() override {
        ListedFrame* copy = create(_tally);
        copy->copyFrameProperties(this);
        return copy;
    }

private:
    void count() {
        ++_tally->uses;
        if (_timeline == nullptr || !_timeline->getFrames().contains(this)) {
            ++_tally->unlisted;
        }
    }
    Tally* _tally = nullptr;
};

::testing::AssertionResult holdsExactly(Timeline* timeline, const std::vector<Frame*>& expected) {
    const lark::Vector<Frame*>& frames = timeline->getFrames();
    // Comparing sizes first keeps at(i) inside the list in the loop below.
    if (frames.size() != expected.size()) {
        return ::testing::AssertionFailure() << frames.size() << " frames, expected " << expected.size();
    }
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // Compares pointers, not indexes, because several frames may carry the same index.
        if (frames.at(i) != expected[i]) {
            return ::testing::AssertionFailure() << "another frame at position " << i;
        }
        if (frames.at(i)->getTimeline() != timeline) {
            return ::testing::AssertionFailure()
                   << "the frame at position " << i << " names another timeline";
        }
    }
    return ::testing::AssertionSuccess();
}

// What a script may do to a timeline, in random order: frames of every kind
// mixed in one list at any index (equal, unsorted, the largest), inserted
// and removed anywhere, jumps and steps anywhere, nodes given and taken.
// Every move enters and applies only frames still in the list, and the list
// is always what the inserts, removals and clones made of it.
TEST_F(TimelineTest, RandomMixedFramesAndMovesNeverFault) {
    const std::vector<std::function<Frame*()>> kinds = {
        [] { return RotationFrame::create(); },     [] { return SkewFrame::create(); },
        [] { return RotationSkewFrame::create(); }, [] { return PositionFrame::create(); },
        [] { return ScaleFrame::create(); },        [] { return AnchorPointFrame::create(); },
        [] { return ColorFrame::create(); },        [] { return AlphaFrame::create(); },
        [] { return VisibleFrame::create(); },      [] { return TextureFrame::create(); },
        [] { return ZOrderFrame::create(); },       [] { return BlendFuncFrame::create(); },
        [] { return EventFrame::create(); },        [] { return InnerActionFrame::create(); },
    };
    // Half the frames are probes.
    ListedFrame::Tally tally;
    // The repeated 5 makes equal indexes likelier, and the values at the top of the 32-bit range
    // put index arithmetic near its limit.
    const std::vector<uint32_t> indexes = {0, 1, 5, 5, 10, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    // The fixed seed repeats the same sequence in every run, so a failing round can be reached
    // again. Adding or dropping a draw changes everything after it.
    std::mt19937 random(48);
    // The count must not be zero, as the remainder would be undefined. Callers check for an empty
    // list or add to its size first.
    auto pick = [&random](std::size_t count) { return static_cast<std::size_t>(random() % count); };
    lark::test::LogCapture log;
    Timeline* timeline = Timeline::create();
    // A sprite, so that texture and blend function frames have a node of the kind they work on.
    // The pool's reference keeps it alive while the timeline's node is null.
    lark::Node* node = lark::Sprite::create();
    // The test's own account of the list, changed in step with each insert, removal and clone. It
    // holds no references.
    std::vector<Frame*> expected;
    std::size_t refusedInserts = 0;
    // Kept between rounds so that a step can continue from the last move.
    uint32_t target = 0;
    for (int round = 0; round < 4000; ++round) {
        // Out of nine draws, two insert, two remove, one jumps, two step and one changes the node.
        // The last clones, and then just one time in eight.
        switch (pick(9)) {
            case 0:
            case 1: {
                Frame* frame = random() % 2 == 0 ? ListedFrame::create(&tally) : kinds[pick(kinds.size())]();
                frame->setFrameIndex(random() % 3 == 0 ? indexes[pick(indexes.size())]
                                                       : uint32_t(random() % 40));
                // Gives types from -2 to 31, so negative values are tried as well.
                frame->setTweenType(static_cast<int32_t>(random() % 34) - 2);
                frame->setNode(node);
                // Gives -1 up to the list's size. With three frames that is -1 to 3, where -1 is
                // refused and 3 appends.
                const int32_t position = static_cast<int32_t>(pick(expected.size() + 2)) - 1;
                timeline->insertFrame(frame, position);
                if (position < 0 || static_cast<std::size_t>(position) > expected.size()) {
                    ++refusedInserts;
                    // A refused frame must not be left naming a timeline that does not list it.
                    EXPECT_EQ(frame->getTimeline(), nullptr);
                } else {
                    expected.insert(expected.begin() + position, frame);
                }
                break;
            }
            case 2:
            case 3:
                // An empty list has nothing to remove, and pick would divide by zero.
                if (!expected.empty()) {
                    const std::size_t at = pick(expected.size());
                    Frame* removed = expected[at];
                    timeline->removeFrame(removed);
                    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(at));
                    // The frame can still be read after its removal because the pool holds its
                    // creation reference until it is cleared.
                    EXPECT_EQ(removed->getTimeline(), nullptr);
                }
                break;
            case 4:
                target = random() % 4 == 0 ? indexes[pick(indexes.size())] : uint32_t(random() % 50);
                timeline->gotoFrame(target);
                break;
            case 5:
            case 6:
                // Often a small step on from the last move, within its span.
                target = random() % 2 == 0
                             ? target + uint32_t(random() % 3)
                             : (random() % 4 == 0 ? indexes[pick(indexes.size())] : uint32_t(random() % 50));
                timeline->stepToFrame(target);
                break;
            case 7: {
                lark::Node* given = random() % 2 == 0 ? node : nullptr;
                timeline->setNode(given);
                EXPECT_EQ(timeline->getNode(), given);
                // Frames must follow the timeline's node, also when it is taken away again.
                for (Frame* frame : expected) {
                    EXPECT_EQ(frame->getNode(), given);
                }
                break;
            }
            default:
                if (random() % 8 == 0) {
                    Timeline* copy = timeline->clone();
                    ASSERT_EQ(copy->getFrames().size(), expected.size());
                    for (std::size_t i = 0; i < expected.size(); ++i) {
                        Frame* copied = copy->getFrames().at(i);
                        const Frame& original = *expected[i];
                        EXPECT_NE(copied, &original);
                        // typeid is given the objects, not the pointers, so it compares their
                        // actual kinds.
                        EXPECT_EQ(typeid(*copied), typeid(original));
                        EXPECT_EQ(copied->getFrameIndex(), expected[i]->getFrameIndex());
                        // The account switches to the copies, because the rounds that follow work
                        // on the cloned timeline.
                        expected[i] = copied;
                    }
                    EXPECT_EQ(copy->getNode(), nullptr);
                    timeline = copy;
                }
                break;
        }
        // Checked after each round, so the first one that leaves the list wrong is named and ends
        // the test.
        ASSERT_TRUE(holdsExactly(timeline, expected)) << "after round " << round;
        ASSERT_EQ(tally.unlisted, 0) << "a frame no longer listed was entered or applied by round " << round;
    }
    // The probes took part, and each refused insert said why.
    EXPECT_GT(tally.uses, 100);
    std::size_t refusals = 0;
    // Other messages may be logged by the random moves, so only lines about a refused position are
    // counted.
    for (const std::string& line : log.lines()) {
        refusals += line.find("Timeline::insertFrame error: position") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(refusals, refusedInserts);
}

}  // namespace
}  // namespace timeline
}  // namespace larkstudio
