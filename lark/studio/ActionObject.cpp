/*
 * Loads one editor action from JSON or binary data and plays its nodes together. Both readers set
 * the unit time before creating nodes, since each node takes it on being appended, and work out
 * the total time last. Playing stops whatever ran before, places the nodes at time 0, starts them
 * and schedules a per-frame check. That check waits for the slowest node, runs the completion
 * action, then restarts or unschedules itself. The stop counter links the two halves: a completion
 * that stops or replays the object changes it, and the check then leaves the new state alone.
 */
#include "lark/studio/ActionObject.h"

#include <cfloat>
#include <cstring>

#include "lark/base/Timer.h"
#include "lark/scene/Director.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/ActionTagIndex.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

namespace {

// Scheduling and unscheduling must name the same selector for the entry to be found again, so both
// use this constant.
const lark::SEL_SCHEDULE kActionObjectUpdate =
    static_cast<lark::SEL_SCHEDULE>(&ActionObject::simulationActionUpdate);

// One reference held for the length of a scope; null holds nothing.
class HeldForCompletion {
public:
    explicit HeldForCompletion(lark::Ref* object) : _object(object) {
        if (_object != nullptr) _object->retain();
    }
    ~HeldForCompletion() {
        if (_object != nullptr) _object->release();
    }
    // A copy would release a reference it never took.
    HeldForCompletion(const HeldForCompletion&) = delete;
    HeldForCompletion& operator=(const HeldForCompletion&) = delete;

private:
    lark::Ref* _object;
};

}  // namespace

ActionObject* ActionObject::create() {
    return lark::createAutoreleased<ActionObject>();
}

// The retained scheduler stays valid until the destructor has unscheduled this object from it.
ActionObject::ActionObject() : _scheduler(lark::Director::getInstance()->getScheduler()) {
    if (_scheduler != nullptr) {
        _scheduler->retain();
    }
}

ActionObject::~ActionObject() {
    _loop = false;
    if (_scheduler != nullptr) {
        _scheduler->unscheduleAllForTarget(this);
        _scheduler->release();
    }
    if (_completion != nullptr) {
        _completion->release();
    }
}

// Each node rebuilds its action on this call, so the cost grows with the nodes already held.
void ActionObject::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    for (ActionNode* node : _actionNodes) {
        node->setUnitDuration(_unitTime);
    }
}

void ActionObject::appendLoadedNode(ActionNode* node) {
    node->setUnitDuration(_unitTime);
    _actionNodes.pushBack(node);
}

// The span is last minus first frame, not the last frame number: at 0.1 s per frame, nodes
// covering frames 10 to 40 and 0 to 20 give spans 30 and 20, so a total of 3 s. Without nodes the
// total is 0.
void ActionObject::updateTotalTime() {
    // In 64 bits: frame numbers of a hostile file may span the whole int
    // range.
    int64_t longestSpan = 0;
    for (const ActionNode* node : _actionNodes) {
        const int64_t span = int64_t(node->lastFrameIndex()) - int64_t(node->firstFrameIndex());
        longestSpan = span > longestSpan ? span : longestSpan;
    }
    const double total = double(_unitTime) * double(longestSpan);
    // Converting a double beyond float's range is undefined, so the total is clamped first; the
    // negative bound serves a negative unit time.
    _totalTime = total > double(FLT_MAX) ? FLT_MAX : total < -double(FLT_MAX) ? -FLT_MAX : float(total);
}

// A root that is not a widget becomes null here; the name, loop flag and unit time are still read,
// but the nodes load nothing.
void ActionObject::initWithJsonValue(const rapidjson::Value& value, lark::Ref* root) {
    lark::ui::ActionTagIndex widgets(dynamic_cast<lark::ui::Widget*>(root));
    initWithJsonValue(value, widgets);
}

void ActionObject::initWithJsonValue(const rapidjson::Value& value, lark::ui::ActionTagIndex& widgets) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const char* name = json->getString(value, "name", nullptr);
    setName(name != nullptr ? name : "");
    setLoop(json->getBool(value, "loop", false));
    // A missing key gives 0, not the member's initial 0.1; the binary form keeps the current value
    // instead.
    setUnitTime(json->getFloat(value, "unittime", 0.0f));

    const rapidjson::Value& nodes = json->getObject(value, "actionnodelist");
    if (nodes.IsArray()) {
        for (const rapidjson::Value& element : nodes.GetArray()) {
            ActionNode* node = ActionNode::create();
            node->loadFromJson(element, widgets);
            appendLoadedNode(node);
        }
    }
    updateTotalTime();
}

void ActionObject::initWithBinary(const BinaryDataDocument* document, const BinaryDataNode* node,
                                  lark::Ref* root) {
    UiReadBudget budget(document);
    lark::ui::ActionTagIndex widgets(dynamic_cast<lark::ui::Widget*>(root));
    initWithBinary(document, node, budget, widgets);
}

void ActionObject::initWithBinary(const BinaryDataDocument* document, const BinaryDataNode* node,
                                  UiReadBudget& budget, lark::ui::ActionTagIndex& widgets) {
    // Keys may come in any order, so the list is only remembered here and read after the walk,
    // when the unit time is known. If the key repeats, the last list counts.
    const BinaryDataNode* nodeList = nullptr;
    forEachBinaryChild(document, node, budget, [&](const BinaryDataNode& child) {
        const char* name = child.getName(document);
        if (std::strcmp(name, "name") == 0) {
            setName(budget.text(child.getValue(document)));
        } else if (std::strcmp(name, "loop") == 0) {
            // Only the number 1 turns looping on.
            setLoop(binaryTextToInt(budget.number(child.getValue(document))) == 1);
        } else if (std::strcmp(name, "unittime") == 0) {
            setUnitTime(reader_text::toFloat(budget.number(child.getValue(document))));
        } else if (std::strcmp(name, "actionnodelist") == 0) {
            nodeList = &child;
        }
    });
    readBinaryNodes(document, nodeList, budget, widgets);
    updateTotalTime();
}

void ActionObject::readBinaryNodes(const BinaryDataDocument* document, const BinaryDataNode* list,
                                   UiReadBudget& budget, lark::ui::ActionTagIndex& widgets) {
    forEachBinaryChild(document, list, budget, [&](const BinaryDataNode& element) {
        // When the budget refuses, no node is made and nothing below this element is read.
        if (!budget.takeAction(sizeof(ActionNode))) {
            return;
        }
        ActionNode* node = ActionNode::create();
        node->loadFromBinary(document, &element, budget, widgets);
        appendLoadedNode(node);
    });
}

void ActionObject::addActionNode(ActionNode* node) {
    if (node == nullptr) {
        return;
    }
    _actionNodes.pushBack(node);
    node->setUnitDuration(_unitTime);
}

void ActionObject::removeActionNode(ActionNode* node) {
    if (node == nullptr) {
        return;
    }
    _actionNodes.eraseObject(node);
}

void ActionObject::play() {
    stop();
    _currentTime = 0.0f;
    // All nodes are placed before the first one starts.
    for (ActionNode* node : _actionNodes) {
        node->seekToTime(0.0f);
    }
    for (ActionNode* node : _actionNodes) {
        node->startPlayback();
    }
    _playing = true;
    if (_scheduler != nullptr) {
        _scheduler->schedule(kActionObjectUpdate, this, 0.0f, lark::kRepeatForever, 0.0f, false);
    }
}

void ActionObject::play(lark::CallFunc* completion) {
    play();
    // Retaining the new action before releasing the old keeps it alive when both are the same
    // object. Null clears the stored action.
    if (completion != nullptr) {
        completion->retain();
    }
    if (_completion != nullptr) {
        _completion->release();
    }
    _completion = completion;
}

// The per-frame check stays scheduled, so the completion action still runs once the nodes finish.
void ActionObject::pause() {
    _paused = true;
    _playing = false;
}

void ActionObject::stop() {
    ++_stops;
    for (ActionNode* node : _actionNodes) {
        node->stopPlayback();
    }
    _playing = false;
    if (_scheduler != nullptr) {
        _scheduler->unschedule(kActionObjectUpdate, this);
    }
    _paused = false;
}

void ActionObject::updateToFrameByTime(float time) {
    _currentTime = time;
    for (ActionNode* node : _actionNodes) {
        node->seekToTime(time);
    }
}

// Without nodes the loop finds nothing to wait for, and the action completes at the first check.
void ActionObject::simulationActionUpdate(float /*dt*/) {
    for (ActionNode* node : _actionNodes) {
        if (!node->isPlaybackDone()) {
            return;
        }
    }
    // The completion action may release the store that holds this object,
    // or replace itself: both stay alive until this check ends.
    const HeldForCompletion heldSelf(this);
    lark::CallFunc* completion = _completion;
    const HeldForCompletion heldCompletion(completion);
    const unsigned stopsBefore = _stops;
    if (completion != nullptr) {
        completion->execute();
    }
    // Had the completion called play(), the counter would have gone from, say, 4 to 5; going on
    // would unschedule the run just started, or restart it when looping.
    if (_stops != stopsBefore) {
        // The completion action stopped (or restarted) this object itself.
        return;
    }
    if (_loop) {
        // This overload keeps the stored completion action, so it runs after every round.
        play();
    } else {
        _playing = false;
        if (_scheduler != nullptr) {
            _scheduler->unschedule(kActionObjectUpdate, this);
        }
    }
}

}  // namespace larkstudio
