/*
 * Holds one widget's keyframes in a list per property and turns them into motion, by playback or
 * by a direct seek. Loading from JSON or binary fills the lists through addFrame and binds the
 * widget that carries the action tag. rebuildAction then makes a sequence per property and joins
 * them in a spawn, which startPlayback wraps in a fresh sequence and runs on the widget. So the
 * order is load, bind, setUnitDuration, play; seekToTime needs no built action, as it works from
 * the keyframes. The bound object, the spawn and the sequence are each retained here and released
 * in the destructor.
 */
#include "lark/studio/ActionNode.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstring>
#include <vector>

#include "lark/actions/BalancedSequence.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Spawn.h"
#include "lark/scene/Node.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/ActionTagIndex.h"
#include "lark/ui/Helper.h"
#include "lark/ui/Layout.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

namespace {

// Files of editor versions up to this one keep positions relative to the
// parent's anchor point.
constexpr int kLastAnchorRelativeVersion = 1599;

// Indexes into _frameLists. They aren't the FrameKind values: opacity is list 3 and colour list 4,
// while TINT_FRAME is 3 and FADE_FRAME is 4, so the two must not be mixed.
enum ActionFrameList : int {
    kActionPositionList = 0,
    kActionScaleList = 1,
    kActionRotationList = 2,
    kActionOpacityList = 3,
    kActionColorList = 4,
};

// The seconds between two frame numbers; a step back in the numbers (or a
// unit time that is not a positive number) makes a zero-length step.
float actionStepDuration(int32_t from, int32_t to, float unitTime) {
    // Doubles keep the difference of two far-apart int32 numbers from overflowing. Frames 10 and
    // 25 at 0.1 s per frame give 1.5 s.
    const double seconds = (double(to) - double(from)) * double(unitTime);
    // Written as a negated test so that NaN also ends here; `seconds <= 0.0` would let it through.
    if (!(seconds > 0.0)) {
        return 0.0f;
    }
    // A double beyond float's range must be capped before the cast, whose result would otherwise
    // be undefined.
    return seconds > double(FLT_MAX) ? FLT_MAX : static_cast<float>(seconds);
}

bool isActionKey(const BinaryDataNode& node, const BinaryDataDocument* document, const char* name) {
    return std::strcmp(node.getName(document), name) == 0;
}

// Static, because getFrames returns a reference that has to stay valid after the call.
const lark::Vector<ActionFrame*>& noActionFrames() {
    static const lark::Vector<ActionFrame*> none;
    return none;
}

}  // namespace

ActionNode* ActionNode::create() {
    return lark::createAutoreleased<ActionNode>();
}

ActionNode::~ActionNode() {
    releaseRunningAction();
    if (_boundObject != nullptr) {
        _boundObject->release();
        _boundObject = nullptr;
    }
}

// Gives up this node's references and nulls them, so a second call does nothing. It doesn't stop a
// running action; that is stopPlayback's part.
void ActionNode::releaseRunningAction() {
    if (_actionSequence != nullptr) {
        _actionSequence->release();
        _actionSequence = nullptr;
    }
    if (_action != nullptr) {
        _action->release();
        _action = nullptr;
    }
}

// The list index isn't checked, so it must be one of the ActionFrameList values. Keyframes stay in
// the order they are added, without sorting, and playback and seeking both take that order as time
// order.
void ActionNode::addFrame(int list, ActionFrame* frame, int32_t frameNumber, int32_t tweenType,
                          const std::vector<float>& tweenParameters) {
    frame->setFrameNumber(frameNumber);
    frame->setTweenType(tweenType);
    frame->setTweenParameters(tweenParameters);
    _frameLists[size_t(list)].pushBack(frame);
}

// Builds an index for this one node; a caller with many nodes shares one through the other
// overload.
void ActionNode::loadFromJson(const rapidjson::Value& value, lark::Ref* root) {
    lark::ui::ActionTagIndex widgets(dynamic_cast<lark::ui::Widget*>(root));
    loadFromJson(value, widgets);
}

void ActionNode::loadFromJson(const rapidjson::Value& value, lark::ui::ActionTagIndex& widgets) {
    // Without a root widget nothing is read, not even the tag or the keyframes. The binary form
    // has no such test and reads its keyframes anyway.
    if (widgets.getRoot() == nullptr) {
        return;
    }
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    _actionTag = json->getInt(value, "ActionTag", 0);

    // Older editors stored positions from the parent's anchor point; only
    // layouts were placed from the parent's corner.
    lark::Vec2 positionShift;
    // The widget is looked up before the frames because the shift depends on it. With version 1500
    // and a parent anchor at (100, 50), a stored position of (20, 10) becomes (120, 60). A store
    // that has read no JSON file reports version 0, which counts as old.
    lark::ui::Widget* widget = widgets.find(_actionTag);
    if (widget != nullptr && dynamic_cast<lark::ui::Layout*>(widget) == nullptr &&
        widget->getParent() != nullptr &&
        ActionManagerEx::getInstance()->getStudioVersionNumber() <= kLastAnchorRelativeVersion) {
        positionShift = widget->getParent()->getAnchorPointInPoints();
    }

    const rapidjson::Value& frames = json->getObject(value, "actionframelist");
    if (frames.IsArray()) {
        for (const rapidjson::Value& frame : frames.GetArray()) {
            readJsonFrame(frame, positionShift);
        }
    }
    bindTarget(widgets);
}

// One JSON frame can make up to five keyframes, one for each property it names, all with the same
// number, tween type and parameters. A missing "frameid" or "tweenType" means 0 here, not the
// value of the frame before.
void ActionNode::readJsonFrame(const rapidjson::Value& frameValue, const lark::Vec2& positionShift) {
    const JsonValueHelper* json = JsonValueHelper::getInstance();
    const int32_t frameNumber = json->getInt(frameValue, "frameid", 0);
    const int32_t tweenType = json->getInt(frameValue, "tweenType", 0);
    std::vector<float> tweenParameters;
    const rapidjson::Value& parameters = json->getObject(frameValue, "tweenParameter");
    if (parameters.IsArray()) {
        tweenParameters.reserve(parameters.Size());
        for (const rapidjson::Value& parameter : parameters.GetArray()) {
            // An entry that isn't a number still takes its place as 0, so the values after it keep
            // their positions: [0.2, "x", 0.8] reads as 0.2, 0, 0.8.
            tweenParameters.push_back(parameter.IsNumber() ? jsonNumberToFloat(parameter) : 0.0f);
        }
    }

    // The x key decides: a frame with just "positiony" makes no move keyframe, and one with just
    // "positionx" gets y = 0 before the shift.
    if (json->hasKey(frameValue, "positionx")) {
        ActionMoveFrame* frame = ActionMoveFrame::create();
        frame->setTargetPosition(lark::Vec2(json->getFloat(frameValue, "positionx", 0.0f),
                                            json->getFloat(frameValue, "positiony", 0.0f)) +
                                 positionShift);
        addFrame(kActionPositionList, frame, frameNumber, tweenType, tweenParameters);
    }
    // "scalex" decides in the same way. A missing "scaley" gives 0, not the keyframe's default of
    // 1.
    if (json->hasKey(frameValue, "scalex")) {
        ActionScaleFrame* frame = ActionScaleFrame::create();
        frame->setTargetScaleX(json->getFloat(frameValue, "scalex", 0.0f));
        frame->setTargetScaleY(json->getFloat(frameValue, "scaley", 0.0f));
        addFrame(kActionScaleList, frame, frameNumber, tweenType, tweenParameters);
    }
    if (json->hasKey(frameValue, "rotation")) {
        ActionRotationFrame* frame = ActionRotationFrame::create();
        frame->setTargetRotation(json->getFloat(frameValue, "rotation", 0.0f));
        addFrame(kActionRotationList, frame, frameNumber, tweenType, tweenParameters);
    }
    // The number is kept as read; ActionFadeFrame limits it to 0..255 when it builds the action.
    if (json->hasKey(frameValue, "opacity")) {
        ActionFadeFrame* frame = ActionFadeFrame::create();
        frame->setTargetOpacity(json->getInt(frameValue, "opacity", 0));
        addFrame(kActionOpacityList, frame, frameNumber, tweenType, tweenParameters);
    }
    // "colorr" decides, and a missing green or blue reads as 0, where the binary form gives 255. A
    // value of 300 keeps its low byte, 44.
    if (json->hasKey(frameValue, "colorr")) {
        ActionTintFrame* frame = ActionTintFrame::create();
        // Each channel is the low byte of its number, as the editor wrote it.
        frame->setTargetColor(lark::Color3B(static_cast<uint8_t>(json->getInt(frameValue, "colorr", 0)),
                                            static_cast<uint8_t>(json->getInt(frameValue, "colorg", 0)),
                                            static_cast<uint8_t>(json->getInt(frameValue, "colorb", 0))));
        addFrame(kActionColorList, frame, frameNumber, tweenType, tweenParameters);
    }
}

void ActionNode::loadFromBinary(const BinaryDataDocument* document, const BinaryDataNode* node,
                                lark::Ref* root) {
    UiReadBudget budget(document);
    lark::ui::ActionTagIndex widgets(dynamic_cast<lark::ui::Widget*>(root));
    loadFromBinary(document, node, budget, widgets);
}

// Works in two passes: the first finds the tag and the frame list among the node's children, in
// whatever order they come, and the second reads the frames. If a key is repeated, the last one
// counts.
void ActionNode::loadFromBinary(const BinaryDataDocument* document, const BinaryDataNode* node,
                                UiReadBudget& budget, lark::ui::ActionTagIndex& widgets) {
    const BinaryDataNode* frameList = nullptr;
    forEachBinaryChild(document, node, budget, [&](const BinaryDataNode& child) {
        if (isActionKey(child, document, "ActionTag")) {
            _actionTag = binaryTextToInt(budget.number(child.getValue(document)));
        } else if (isActionKey(child, document, "actionframelist")) {
            frameList = &child;
        }
    });

    // A frame without a number or tween type keeps the one before it; its
    // tween parameters are its own (none without "tweenParameter"), as in
    // the JSON form.
    int32_t frameNumber = 0;
    int32_t tweenType = 0;
    // The x halves also outlive their frame: a frame with "positiony" alone takes the last x read,
    // or 0 if there was none.
    float positionX = 0.0f;
    float scaleX = 0.0f;
    // Frames may share their blocks of children: each keyframe is paid for,
    // with the tween parameters it copies, before it is made.
    std::vector<float> tweenParameters;
    // Adds the parameter bytes to the keyframe's size, so four floats cost 16 bytes more. It
    // stands after the name test in each condition below, so a key is charged just when it would
    // make a keyframe; after a refusal the remaining names don't match and the key is dropped.
    const auto afford = [&](size_t frameSize) {
        return budget.takeAction(frameSize + tweenParameters.size() * sizeof(float));
    };
    forEachBinaryChild(document, frameList, budget, [&](const BinaryDataNode& frameNode) {
        tweenParameters.clear();
        // Reset for each frame, unlike the x halves above, so a colour never takes green or blue
        // from an earlier frame.
        int32_t green = -1;
        int32_t blue = -1;
        // Key order matters, because a keyframe is made the moment its closing key is read:
        // "positiony", "scaley", "rotation", "opacity" or "colorr". The number, tween type,
        // parameters and other halves must come before it. A "frameid" that follows "rotation"
        // applies to later keyframes, not to that one.
        forEachBinaryChild(document, &frameNode, budget, [&](const BinaryDataNode& key) {
            const char* name = key.getName(document);
            const char* text = budget.number(key.getValue(document));
            if (std::strcmp(name, "frameid") == 0) {
                frameNumber = binaryTextToInt(text);
            } else if (std::strcmp(name, "tweenType") == 0) {
                tweenType = binaryTextToInt(text);
            } else if (std::strcmp(name, "tweenParameter") == 0) {
                // A repeated "tweenParameter" replaces the earlier values instead of adding to
                // them.
                tweenParameters.clear();
                forEachBinaryChild(document, &key, budget, [&](const BinaryDataNode& parameter) {
                    tweenParameters.push_back(
                        reader_text::toFloat(budget.number(parameter.getValue(document))));
                });
            } else if (std::strcmp(name, "positionx") == 0) {
                positionX = reader_text::toFloat(text);
            } else if (std::strcmp(name, "positiony") == 0 && afford(sizeof(ActionMoveFrame))) {
                ActionMoveFrame* frame = ActionMoveFrame::create();
                // The position is used as stored; the anchor shift of the JSON form isn't applied
                // here.
                frame->setTargetPosition(lark::Vec2(positionX, reader_text::toFloat(text)));
                addFrame(kActionPositionList, frame, frameNumber, tweenType, tweenParameters);
            } else if (std::strcmp(name, "scalex") == 0) {
                scaleX = reader_text::toFloat(text);
            } else if (std::strcmp(name, "scaley") == 0 && afford(sizeof(ActionScaleFrame))) {
                ActionScaleFrame* frame = ActionScaleFrame::create();
                frame->setTargetScaleX(scaleX);
                frame->setTargetScaleY(reader_text::toFloat(text));
                addFrame(kActionScaleList, frame, frameNumber, tweenType, tweenParameters);
            } else if (std::strcmp(name, "rotation") == 0 && afford(sizeof(ActionRotationFrame))) {
                ActionRotationFrame* frame = ActionRotationFrame::create();
                frame->setTargetRotation(reader_text::toFloat(text));
                addFrame(kActionRotationList, frame, frameNumber, tweenType, tweenParameters);
            } else if (std::strcmp(name, "opacity") == 0 && afford(sizeof(ActionFadeFrame))) {
                ActionFadeFrame* frame = ActionFadeFrame::create();
                frame->setTargetOpacity(binaryTextToInt(text));
                addFrame(kActionOpacityList, frame, frameNumber, tweenType, tweenParameters);
            } else if (std::strcmp(name, "colorg") == 0) {
                green = binaryTextToInt(text);
            } else if (std::strcmp(name, "colorb") == 0) {
                blue = binaryTextToInt(text);
            } else if (std::strcmp(name, "colorr") == 0 && afford(sizeof(ActionTintFrame))) {
                // A channel not yet read is -1, whose low byte is 255.
                ActionTintFrame* frame = ActionTintFrame::create();
                frame->setTargetColor(lark::Color3B(static_cast<uint8_t>(binaryTextToInt(text)),
                                                    static_cast<uint8_t>(green), static_cast<uint8_t>(blue)));
                addFrame(kActionColorList, frame, frameNumber, tweenType, tweenParameters);
            }
        });
    });
    bindTarget(widgets);
}

// Durations are fixed when the action is built, so a new unit time needs a rebuild. Call it after
// loading and binding: without a bound object nothing is built.
void ActionNode::setUnitDuration(float unitTime) {
    _unitTime = unitTime;
    rebuildAction();
}

// The new object is retained before the old one is released, so that setting the same object again
// can't destroy it in between. Null just unbinds.
void ActionNode::setBoundObject(lark::Ref* object) {
    if (object != nullptr) {
        object->retain();
    }
    if (_boundObject != nullptr) {
        _boundObject->release();
    }
    _boundObject = object;
}

// Null when nothing is bound or the bound object isn't a scene node; the playback and seek code
// then leaves the target alone.
lark::Node* ActionNode::getTargetNode() {
    return dynamic_cast<lark::Node*>(_boundObject);
}

// Searches the tree by tag, without an index. If the root isn't a widget or no widget has the tag,
// the earlier binding stays.
void ActionNode::bindTargetFromRoot(lark::Ref* root) {
    auto* rootWidget = dynamic_cast<lark::ui::Widget*>(root);
    if (rootWidget == nullptr) {
        return;
    }
    if (lark::ui::Widget* widget = lark::ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag)) {
        setBoundObject(widget);
    }
}

void ActionNode::bindTarget(lark::ui::ActionTagIndex& widgets) {
    if (lark::ui::Widget* widget = widgets.find(_actionTag)) {
        setBoundObject(widget);
    }
}

// Properties run side by side and the steps within a property one after another. Keyframes 0, 10
// and 25 at 0.1 s give a sequence of 1.0 s and 1.5 s.
lark::Spawn* ActionNode::rebuildAction() {
    // Returns before anything is released, so an unbound node keeps the action it had.
    if (_boundObject == nullptr) {
        return nullptr;
    }
    lark::Vector<lark::FiniteTimeAction*> sequences;
    for (const lark::Vector<ActionFrame*>& frames : _frameLists) {
        lark::Vector<lark::FiniteTimeAction*> actions;
        if (frames.size() == 1) {
            // A lone keyframe: the widget takes its value at once.
            if (auto* action = dynamic_cast<lark::FiniteTimeAction*>(frames.at(0)->getAction(0.0f))) {
                actions.pushBack(action);
            }
        } else {
            // The first keyframe has no action of its own: a seek to 0 puts
            // the widget there before playback.
            for (size_t i = 1; i < frames.size(); ++i) {
                const float duration = actionStepDuration(frames.at(i - 1)->getFrameNumber(),
                                                          frames.at(i)->getFrameNumber(), _unitTime);
                // The one-argument getAction is used, so rotation plays as a turn to an absolute
                // angle, while seekToTime passes the previous keyframe and gets a relative turn.
                if (auto* action = dynamic_cast<lark::FiniteTimeAction*>(frames.at(i)->getAction(duration))) {
                    actions.pushBack(action);
                }
            }
        }
        // A property without keyframes yields no actions, and a null sequence must not enter the
        // spawn.
        if (lark::Sequence* sequence = lark::balancedSequence(actions)) {
            sequences.pushBack(sequence);
        }
    }
    // The sequence that wraps the old spawn goes too, so after a rebuild isPlaybackDone reports
    // true until playback starts again.
    releaseRunningAction();
    _action = lark::Spawn::create(sequences);
    if (_action != nullptr) {
        _action->retain();
    }
    return _action;
}

// Does nothing until rebuildAction has made an action for a bound object. The spawn is used again
// from play to play; just the outer sequence is new.
void ActionNode::startPlayback() {
    if (_boundObject == nullptr || _action == nullptr) {
        return;
    }
    if (_actionSequence != nullptr) {
        _actionSequence->release();
    }
    _actionSequence = lark::Sequence::create(_action, nullptr);
    if (_actionSequence != nullptr) {
        // Retained so that stopPlayback and isPlaybackDone can still use the pointer after the
        // widget has dropped the finished action.
        _actionSequence->retain();
    }
    runOnTarget();
}

// The sequence is kept after stopping, so isPlaybackDone goes on asking it instead of taking the
// node as never started.
void ActionNode::stopPlayback() {
    lark::Node* node = getTargetNode();
    if (node != nullptr && _actionSequence != nullptr) {
        node->stopAction(_actionSequence);
    }
}

void ActionNode::runOnTarget() {
    lark::Node* node = getTargetNode();
    if (node != nullptr && _actionSequence != nullptr) {
        node->runAction(_actionSequence);
    }
}

// A node that was never started counts as done, so one without a target or keyframes doesn't hold
// up whoever waits for it.
bool ActionNode::isPlaybackDone() {
    return _actionSequence == nullptr || _actionSequence->isDone();
}

// Drives the action by hand instead of running it on the node: it is started and then set to one
// fraction, so the value is there on return. Progress 1 puts the node at the keyframe's value; a
// fraction passes through the keyframe's ease.
void ActionNode::applyFrameProgress(float duration, float progress, ActionFrame* previousFrame,
                                    ActionFrame* frame) {
    if (frame == nullptr) {
        return;
    }
    lark::Action* action = frame->getAction(duration, previousFrame);
    lark::Node* node = getTargetNode();
    if (action != nullptr && node != nullptr) {
        action->startWithTarget(node);
        action->update(progress);
    }
}

// Each property is sought on its own, and the first keyframe at or after the time decides. When
// the time lies past a property's last keyframe, that property is left as it is.
bool ActionNode::seekToTime(float time) {
    bool found = false;
    for (const lark::Vector<ActionFrame*>& frames : _frameLists) {
        for (size_t i = 0; i < frames.size(); ++i) {
            ActionFrame* frame = frames.at(i);
            const float frameTime = static_cast<float>(frame->getFrameNumber()) * _unitTime;
            // An exact match is expected when the caller works out its time as the same product of
            // frame number and unit time. A time that is off by rounding goes to the branches
            // below.
            if (frameTime == time) {
                // Frames of one number follow each other at once in
                // playback: the last of them holds.
                while (i + 1 < frames.size() &&
                       static_cast<float>(frames.at(i + 1)->getFrameNumber()) * _unitTime == time) {
                    frame = frames.at(++i);
                }
                applyFrameProgress(1.0f, 1.0f, nullptr, frame);
                found = true;
                break;
            }
            if (frameTime > time) {
                // Before the first keyframe there is nothing to blend from, so the widget takes
                // that keyframe's value, and the result says the time wasn't reached.
                if (i == 0) {
                    applyFrameProgress(1.0f, 1.0f, nullptr, frame);
                    found = false;
                    break;
                }
                ActionFrame* previous = frames.at(i - 1);
                const float duration =
                    actionStepDuration(previous->getFrameNumber(), frame->getFrameNumber(), _unitTime);
                if (duration > 0.0f) {
                    // With keyframes 10 and 20 at 0.1 s and time 1.25, duration is 1.0, elapsed
                    // 0.25 and progress 0.25. The clamp keeps rounding from pushing progress
                    // outside 0..1.
                    const float elapsed = time - static_cast<float>(previous->getFrameNumber()) * _unitTime;
                    const float progress = std::min(1.0f, std::max(0.0f, elapsed / duration));
                    // The previous keyframe is applied in full first, because the next action
                    // starts from the node's current value. Without this step, the result would
                    // depend on where the widget was before the seek.
                    applyFrameProgress(duration, 1.0f, nullptr, previous);
                    applyFrameProgress(duration, progress, previous, frame);
                } else {
                    // Two frames at one moment: the later one holds.
                    applyFrameProgress(1.0f, 1.0f, nullptr, frame);
                }
                found = true;
                break;
            }
        }
    }
    return found;
}

// Looks at the front of each list, relying on keyframes being stored in time order. Lists starting
// at 5 and 12 give 5. The flag turns "no keyframes" into 0 instead of INT32_MAX.
int32_t ActionNode::firstFrameIndex() const {
    bool any = false;
    int32_t first = INT32_MAX;
    for (const lark::Vector<ActionFrame*>& frames : _frameLists) {
        if (!frames.empty()) {
            any = true;
            first = std::min(first, frames.front()->getFrameNumber());
        }
    }
    return any ? first : 0;
}

// The counterpart for the end: it reads the back of each list, so ends at 30 and 45 give 45, and 0
// again stands for no keyframes.
int32_t ActionNode::lastFrameIndex() const {
    bool any = false;
    int32_t last = INT32_MIN;
    for (const lark::Vector<ActionFrame*>& frames : _frameLists) {
        if (!frames.empty()) {
            any = true;
            last = std::max(last, frames.back()->getFrameNumber());
        }
    }
    return any ? last : 0;
}

// An index outside the lists gives the shared empty list, so callers can loop over the result
// without checking the index first.
const lark::Vector<ActionFrame*>& ActionNode::getFrames(int list) const {
    return list >= 0 && list < kFrameListCount ? _frameLists[size_t(list)] : noActionFrames();
}

}  // namespace larkstudio
