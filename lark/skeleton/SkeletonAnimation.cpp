/*
 * Drives a skeleton from a track-based animation state and turns the state's notifications into
 * listener calls. initialize creates the state and stores the node in its rendererObject, which is
 * how the plain callback functions get back to the object. Each frame, update advances the state,
 * applies it to the skeleton and recomputes world transforms. Listeners may run in the middle of
 * such calls and drop the node from its scene or replace themselves, so a NodeHold keeps the node
 * alive and the dispatch code keeps the running function alive.
 */
#include "lark/skeleton/SkeletonAnimation.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/skeleton/AnimationState.h"
#include "lark/skeleton/AnimationStateData.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"

namespace skel {

namespace {

SkeletonAnimation::TrackEntryDisposalObserver s_trackEntryDisposalObserver = nullptr;

// The cast relies on initialize having stored a SkeletonAnimation pointer. The handler is virtual,
// so a subclass override receives the event.
void skeletonAnimationStateCallback(skAnimationState* state, int trackIndex, int type, skEvent* event,
                                    int loopCount) {
    static_cast<SkeletonAnimation*>(state->rendererObject)
        ->onAnimationStateEvent(trackIndex, type, event, loopCount);
}

// Serves as the state's disposeTrackEntry hook, so it must end by freeing the entry. The observer
// runs first, while the entry and its listener record are still whole. The record is deleted here
// because this code knows its type, while the entry holds it as an untyped pointer; a null record
// is fine to delete.
void skeletonAnimationDisposeEntry(skAnimationState* state, skTrackEntry* entry) {
    if (s_trackEntryDisposalObserver != nullptr) {
        s_trackEntryDisposalObserver(entry);
    }
    delete static_cast<SkeletonAnimation::TrackEntryListeners*>(entry->rendererObject);
    entry->rendererObject = nullptr;
    skAnimationState_disposeTrackEntry(state, entry);
}

// Holds the node while the state runs listeners, which may take it out of
// the scene (and so release it) before the state's call returns.
class NodeHold {
public:
    explicit NodeHold(lark::Ref* node) : _node(node) { _node->retain(); }
    ~NodeHold() { _node->release(); }
    NodeHold(const NodeHold&) = delete;
    NodeHold& operator=(const NodeHold&) = delete;
    // Whether the node goes when this hold does: then nothing it owns may
    // be handed out.
    bool lastHolder() const { return _node->getReferenceCount() == 1; }

private:
    lark::Ref* _node;
};

// The factories differ only in the init member they pass in. A new node starts with one reference:
// a failed init releases it, which destroys the node, while a good one leaves it to the
// autorelease pool, so a caller that keeps the node must retain it.
template <typename Node>
Node* createSkeletonAnimation(bool (Node::*init)(const std::string&, const std::string&, float),
                              const std::string& skeletonFile, const std::string& atlasFile, float scale) {
    auto* node = new Node();
    if (!(node->*init)(skeletonFile, atlasFile, scale)) {
        node->release();
        return nullptr;
    }
    node->autorelease();
    return node;
}

}  // namespace

void SkeletonAnimation::setTrackEntryDisposalObserver(TrackEntryDisposalObserver observer) {
    s_trackEntryDisposalObserver = observer;
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonFile,
                                                         const std::string& atlasFile, float scale) {
    return createSkeletonAnimation<SkeletonAnimation>(&SkeletonAnimation::initWithJsonFile, skeletonFile,
                                                      atlasFile, scale);
}

SkeletonAnimation* SkeletonAnimation::createWithBinaryFile(const std::string& skeletonFile,
                                                           const std::string& atlasFile, float scale) {
    return createSkeletonAnimation<SkeletonAnimation>(&SkeletonAnimation::initWithBinaryFile, skeletonFile,
                                                      atlasFile, scale);
}

SkeletonAnimation::SkeletonAnimation() : _state(nullptr), _ownsAnimationStateData(false) {}

SkeletonAnimation::~SkeletonAnimation() {
    if (_state != nullptr) {
        // Read before the state goes, as the pointer lives inside it. The state is disposed before
        // the data it refers to, and the data only if this node created it.
        skAnimationStateData* data = _state->data;
        skAnimationState_dispose(_state);
        _state = nullptr;
        if (_ownsAnimationStateData) {
            skAnimationStateData_dispose(data);
        }
    }
}

void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    _ownsAnimationStateData = true;
    // Reads the skeleton's data, so a skeleton must be in place by now. The state data made here
    // belongs to the node, hence the flag above.
    _state = skAnimationState_create(skAnimationStateData_create(_skeleton->data));
    _state->rendererObject = this;
    _state->listener = skeletonAnimationStateCallback;
    _state->disposeTrackEntry = skeletonAnimationDisposeEntry;
}

void SkeletonAnimation::update(float deltaTime) {
    SkeletonRenderer::update(deltaTime);
    if (_state == nullptr) {
        return;
    }
    // Taken before the first call that may run listeners, so _state and _skeleton stay valid down
    // to the last line even if a listener removes the node.
    NodeHold hold(this);
    // The base update gets the unscaled time; the scale affects the animation state. With a time
    // scale of 0.5, a frame of 0.02 advances the tracks by 0.01.
    const float scaled = deltaTime * _timeScale;
    skAnimationState_update(_state, scaled);
    // Apply writes the local values from which the world transforms below are computed, so
    // swapping the two would leave the world pose a frame behind.
    skAnimationState_apply(_state, _skeleton);
    skSkeleton_updateWorldTransform(_skeleton);
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation,
                               float duration) {
    if (_state != nullptr) {
        skAnimationStateData_setMixByName(_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
    }
}

skAnimation* SkeletonAnimation::findAnimation(const std::string& name) const {
    return _skeleton != nullptr ? skSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
}

// A non-null result implies that _state exists, which lets setAnimation and addAnimation use it
// without a test of their own. Without a state the answer is null and nothing is logged.
skAnimation* SkeletonAnimation::findAnimationOrLog(const std::string& name) const {
    skAnimation* animation = _state != nullptr ? findAnimation(name) : nullptr;
    if (animation == nullptr && _state != nullptr) {
        lark::log("Skeleton: Animation not found: %s", lark::printableName(name).c_str());
    }
    return animation;
}

skTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    skAnimation* animation = findAnimationOrLog(name);
    if (animation == nullptr) {
        return nullptr;
    }
    NodeHold hold(this);
    skTrackEntry* entry = skAnimationState_setAnimation(_state, trackIndex, animation, loop ? 1 : 0);
    // The hold is still in place when this is evaluated. If a listener took away the node's only
    // other reference, the count went from 2 to 1, and the hold's release will destroy the node
    // and its state, leaving the entry dangling.
    return hold.lastHolder() ? nullptr : entry;
}

skTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop,
                                              float delay) {
    skAnimation* animation = findAnimationOrLog(name);
    return animation != nullptr
               ? skAnimationState_addAnimation(_state, trackIndex, animation, loop ? 1 : 0, delay)
               : nullptr;
}

skTrackEntry* SkeletonAnimation::getCurrent(int trackIndex) {
    return _state != nullptr ? skAnimationState_getCurrent(_state, trackIndex) : nullptr;
}

void SkeletonAnimation::clearTracks() {
    if (_state != nullptr) {
        NodeHold hold(this);
        skAnimationState_clearTracks(_state);
    }
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    if (_state != nullptr) {
        NodeHold hold(this);
        skAnimationState_clearTrack(_state, trackIndex);
    }
}

template <typename Listener>
std::shared_ptr<const Listener> sharedSkeletonListener(const Listener& listener) {
    // An empty function becomes a null pointer, so clearing a listener and never having set one
    // look the same to the dispatch.
    return listener ? std::make_shared<const Listener>(listener) : nullptr;
}

void SkeletonAnimation::setStartListener(const StartListener& listener) {
    _startListener = sharedSkeletonListener(listener);
}

void SkeletonAnimation::setEndListener(const EndListener& listener) {
    _endListener = sharedSkeletonListener(listener);
}

void SkeletonAnimation::setCompleteListener(const CompleteListener& listener) {
    _completeListener = sharedSkeletonListener(listener);
}

void SkeletonAnimation::setEventListener(const EventListener& listener) {
    _eventListener = sharedSkeletonListener(listener);
}

void SkeletonAnimation::onAnimationStateEvent(int trackIndex, int type, skEvent* event, int loopCount) {
    // Each call holds its listener: the listener may replace itself.
    switch (type) {
        case SK_ANIMATION_START:
            // The setters swap the member pointer and leave the function itself alone, so a
            // replacement made during the call takes effect from the next event.
            if (std::shared_ptr<const StartListener> listener = _startListener) {
                (*listener)(trackIndex);
            }
            break;
        case SK_ANIMATION_END:
            if (std::shared_ptr<const EndListener> listener = _endListener) {
                (*listener)(trackIndex);
            }
            break;
        case SK_ANIMATION_COMPLETE:
            if (std::shared_ptr<const CompleteListener> listener = _completeListener) {
                (*listener)(trackIndex, loopCount);
            }
            break;
        case SK_ANIMATION_EVENT:
            if (std::shared_ptr<const EventListener> listener = _eventListener) {
                (*listener)(trackIndex, event);
            }
            break;
        default:
            break;
    }
}

void SkeletonAnimation::onTrackEntryEvent(int trackIndex, int type, skEvent* event, int loopCount) {
    skTrackEntry* entry = getCurrent(trackIndex);
    if (entry == nullptr || entry->rendererObject == nullptr) {
        return;
    }
    // The record goes with its entry, which a listener may replace: the
    // function runs from a copy.
    const auto* listeners = static_cast<const TrackEntryListeners*>(entry->rendererObject);
    // Each case leaves the switch right after its call, so the record is not read again once the
    // callback may have freed it.
    switch (type) {
        case SK_ANIMATION_START:
            if (listeners->startListener) {
                StartListener(listeners->startListener)(trackIndex);
            }
            break;
        case SK_ANIMATION_END:
            if (listeners->endListener) {
                EndListener(listeners->endListener)(trackIndex);
            }
            break;
        case SK_ANIMATION_COMPLETE:
            if (listeners->completeListener) {
                CompleteListener(listeners->completeListener)(trackIndex, loopCount);
            }
            break;
        case SK_ANIMATION_EVENT:
            if (listeners->eventListener) {
                EventListener(listeners->eventListener)(trackIndex, event);
            }
            break;
        default:
            break;
    }
}

}  // namespace skel
