// The skeleton node that plays animations: a SkeletonRenderer with an
// animation state over its skeleton, advanced, applied and posed every
// frame, animations chosen by name, and the state's notifications passed
// to four listener functions (the script bindings hand script callbacks
// in). Listeners run inside update and inside setAnimation, clearTrack and
// clearTracks, and may call those on the same node, or take it out of its
// scene: the node holds itself until the call returns.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lark/skeleton/SkeletonRenderer.h"

namespace skel {

struct skAnimation;
struct skAnimationState;
struct skEvent;
struct skTrackEntry;

using StartListener = std::function<void(int trackIndex)>;
using EndListener = std::function<void(int trackIndex)>;
using CompleteListener = std::function<void(int trackIndex, int loopCount)>;
using EventListener = std::function<void(int trackIndex, skEvent* event)>;

class SkeletonAnimation : public SkeletonRenderer {
public:
    // What a track entry may carry in its rendererObject: its own four
    // listeners, destroyed with the entry.
    struct TrackEntryListeners {
        StartListener startListener;
        EndListener endListener;
        CompleteListener completeListener;
        EventListener eventListener;
    };

    // Told of every track entry just before the state frees it (the script
    // host forgets the entry's script object there). One observer for the
    // process; null removes it.
    using TrackEntryDisposalObserver = void (*)(skTrackEntry* entry);
    static void setTrackEntryDisposalObserver(TrackEntryDisposalObserver observer);

    // Null when the files cannot be read; autoreleased otherwise.
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonFile,
                                                 const std::string& atlasFile, float scale = 1);
    static SkeletonAnimation* createWithBinaryFile(const std::string& skeletonFile,
                                                   const std::string& atlasFile, float scale = 1);

    SkeletonAnimation();
    ~SkeletonAnimation() override;

    void update(float deltaTime) override;
    void initialize() override;
    virtual void onAnimationStateEvent(int trackIndex, int type, skEvent* event, int loopCount);
    virtual void onTrackEntryEvent(int trackIndex, int type, skEvent* event, int loopCount);

    // Mix names that name no animation are ignored.
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    // Null, with "Skeleton: Animation not found: <name>" logged, for an
    // unknown name; null also for a negative track index.
    skTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    skTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0);
    skAnimation* findAnimation(const std::string& name) const;
    skTrackEntry* getCurrent(int trackIndex = 0);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    // Each stores a copy; a listener may replace itself while it runs.
    void setStartListener(const StartListener& listener);
    void setEndListener(const EndListener& listener);
    void setCompleteListener(const CompleteListener& listener);
    void setEventListener(const EventListener& listener);

    // Null while no skeleton has loaded.
    skAnimationState* getState() const { return _state; }

protected:
    // The animation of that name; null, logged, when there is none.
    skAnimation* findAnimationOrLog(const std::string& name) const;

    skAnimationState* _state;
    bool _ownsAnimationStateData;
    // Shared, so that a call holds its listener without copying it.
    std::shared_ptr<const StartListener> _startListener;
    std::shared_ptr<const EndListener> _endListener;
    std::shared_ptr<const CompleteListener> _completeListener;
    std::shared_ptr<const EventListener> _eventListener;
};

}  // namespace skel
