// One named action of an older editor UI file: an action node per animated
// widget, played together. While playing, the object checks once per frame
// on its scheduler whether every node's sequence is done; then it runs its
// completion action (if any) and either starts again from frame 0 (loop)
// or stops.
//
// Descriptions come from JSON (an element of the file's "actionlist":
// "name", "loop", "unittime", "actionnodelist") or binary studio data with
// the same names. A completion action may stop this object, play another
// one or release the whole store: the per-frame check keeps the object
// alive to its end and does not restart an object its completion stopped.
// Main thread only.
#pragma once

#include <rapidjson/document.h>

#include <string>

#include "lark/actions/CallFunc.h"
#include "lark/base/Ref.h"
#include "lark/base/Scheduler.h"
#include "lark/base/Vector.h"
#include "lark/studio/ActionNode.h"

namespace lark {
namespace ui {
class ActionTagIndex;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;
class UiReadBudget;

class ActionObject : public lark::Ref {
public:
    static ActionObject* create();

    // Runs on the director's scheduler.
    ActionObject();
    ~ActionObject() override;
    bool init() { return true; }

    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }
    void setLoop(bool loop) { _loop = loop; }
    bool getLoop() const { return _loop; }
    // Seconds per editor frame, passed on to every node.
    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    float getCurrentTime() const { return _currentTime; }
    // Stores the time only.
    void setCurrentTime(float time) { _currentTime = time; }
    // The unit time times the longest node's frame span.
    float getTotalTime() const { return _totalTime; }
    bool isPlaying() const { return _playing; }

    // Reads the action's description; `root` is the file's root widget.
    void initWithJsonValue(const rapidjson::Value& value, lark::Ref* root);
    void initWithBinary(const BinaryDataDocument* document, const BinaryDataNode* node, lark::Ref* root);
    // The same, the nodes' widgets looked up in an index of the root's
    // widgets that the actions of a file share; in the binary form within
    // the read's budget, which pays for each node before it is made.
    void initWithJsonValue(const rapidjson::Value& value, lark::ui::ActionTagIndex& widgets);
    void initWithBinary(const BinaryDataDocument* document, const BinaryDataNode* node, UiReadBudget& budget,
                        lark::ui::ActionTagIndex& widgets);

    // Appends (and retains) a node and gives it the unit time; null is
    // ignored.
    void addActionNode(ActionNode* node);
    // Removes the first occurrence; null is ignored.
    void removeActionNode(ActionNode* node);
    const lark::Vector<ActionNode*>& getActionNodes() const { return _actionNodes; }

    // From frame 0: every node takes its first frames, then runs.
    void play();
    // The same; the completion action replaces the stored one.
    void play(lark::CallFunc* completion);
    // Only marks the object paused (the nodes' sequences keep running).
    void pause();
    void stop();
    bool isPaused() const { return _paused; }
    // Puts every node at `time` at once.
    void updateToFrameByTime(float time);
    // The per-frame check while playing.
    void simulationActionUpdate(float dt);

private:
    // Reads the nodes of an "actionnodelist" and the total time.
    void readBinaryNodes(const BinaryDataDocument* document, const BinaryDataNode* list, UiReadBudget& budget,
                         lark::ui::ActionTagIndex& widgets);
    void appendLoadedNode(ActionNode* node);
    void updateTotalTime();

    lark::Vector<ActionNode*> _actionNodes;
    std::string _name;
    bool _loop = false;
    bool _paused = false;
    bool _playing = false;
    float _unitTime = 0.1f;
    float _currentTime = 0.0f;
    lark::Scheduler* _scheduler = nullptr;
    lark::CallFunc* _completion = nullptr;
    float _totalTime = 0.0f;
    // Counts stop() calls, so that the per-frame check sees whether the
    // completion action stopped the object.
    unsigned _stops = 0;
};

}  // namespace larkstudio
