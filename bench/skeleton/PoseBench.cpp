/*
 * Compares the cost of posing skeletons with that of moving the same hierarchy as scene nodes. A
 * crowd of skeletons is animated, first to count heap blocks and then to record the local
 * transform of every bone for a cycle of frames. A forest of nodes with the same parenting replays
 * those records, and both sides are timed and scaled to nanoseconds per bone. Crowd and forest
 * share one order, skeleton by skeleton and bone by bone within each, which ties a record to its
 * node by index alone.
 */
#include "bench/skeleton/PoseBench.h"

#include <cstdio>
#include <vector>

#include "bench/skeleton/BenchSupport.h"
#include "lark/base/math/Mat4.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/skeleton/Animation.h"
#include "lark/skeleton/Bone.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJson.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"

namespace lark {
namespace bench {
namespace {

using namespace skel;

constexpr int kSkeletons = 100;
constexpr float kFrameTime = 1.0f / 60;
// Frames of local transforms the node tree cycles through.
constexpr int kRecordedFrames = 60;

struct Local {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
};

class SkeletonCrowd {
public:
    SkeletonCrowd() {
        const std::string json = readSkeletonFixture("skeleton/pose-benchmark.json");
        skSkeletonJson* reader = skSkeletonJson_create(_loader.get());
        _data = skSkeletonJson_readSkeletonDataWithLength(reader, json.data(), json.size());
        if (_data == nullptr) {
            // The error text is read from the reader, so it has to be printed before the reader is
            // disposed.
            std::fprintf(stderr, "pose-benchmark.json: %s\n",
                         reader->error != nullptr ? reader->error : "not read");
        }
        skSkeletonJson_dispose(reader);
        if (_data == nullptr) return;
        _walk = skSkeletonData_findAnimation(_data, "walk");
        _wave = skSkeletonData_findAnimation(_data, "wave");
        for (int i = 0; i < kSkeletons; ++i) {
            _skeletons.push_back(skSkeleton_create(_data));
            _skeletons.back()->x = float(i);
        }
    }
    ~SkeletonCrowd() {
        // Skeletons go before the data they were created from; the loader, being a member, is
        // destroyed after this body and so outlives both.
        for (skSkeleton* skeleton : _skeletons) skSkeleton_dispose(skeleton);
        if (_data != nullptr) skSkeletonData_dispose(_data);
    }
    SkeletonCrowd(const SkeletonCrowd&) = delete;
    SkeletonCrowd& operator=(const SkeletonCrowd&) = delete;

    // Must hold before the other methods are used: they read the data and the animations without a
    // check.
    bool ok() const { return _data != nullptr && _walk != nullptr && _wave != nullptr; }
    int bonesEach() const { return _data->bonesCount; }
    const skSkeletonData* data() const { return _data; }

    // Both animations applied, the second mixed in by half, then the world
    // transforms; each skeleton a little further on in time.
    void frame(int f) {
        for (int i = 0; i < kSkeletons; ++i) {
            skSkeleton* skeleton = _skeletons[size_t(i)];
            // For f = 10 and i = 3 this is 10 / 60 + 0.039, about 0.206 s, and the step applied
            // runs from about 0.189 s to there.
            const float time = float(f) * kFrameTime + float(i) * 0.013f;
            // The order matters: walk sets the pose that wave is then blended into, and the world
            // transforms are computed from the blended result.
            skAnimation_apply(_walk, skeleton, time - kFrameTime, time, 1, nullptr, nullptr);
            skAnimation_mix(_wave, skeleton, time - kFrameTime, time, 1, nullptr, nullptr, 0.5f);
            skSkeleton_updateWorldTransform(skeleton);
        }
    }

    // Appends one entry per bone without clearing, so successive calls lay the frames end to end.
    // With 40 bones each, bone 5 of skeleton 2 is entry 85 of its frame.
    void recordLocals(std::vector<Local>* locals) const {
        for (const skSkeleton* skeleton : _skeletons) {
            for (int b = 0; b < skeleton->bonesCount; ++b) {
                const skBone* bone = skeleton->bones[b];
                locals->push_back({bone->x, bone->y, bone->rotation, bone->scaleX, bone->scaleY, bone->shearX,
                                   bone->shearY});
            }
        }
    }

    // Gives the timed work a result that depends on the world transform of each bone.
    float checksum() const {
        float sum = 0;
        for (const skSkeleton* skeleton : _skeletons) {
            for (int b = 0; b < skeleton->bonesCount; ++b) sum += skeleton->bones[b]->worldX;
        }
        return sum;
    }

private:
    test::RecordingAttachmentLoader _loader;
    skSkeletonData* _data = nullptr;
    skAnimation* _walk = nullptr;
    skAnimation* _wave = nullptr;
    std::vector<skSkeleton*> _skeletons;
};

// A lark::Node per bone, parented as the bones are, all trees under one
// root.
class NodeForest {
public:
    explicit NodeForest(const skSkeletonData* data) {
        Director::getInstance();
        _root = new Node();
        for (int s = 0; s < kSkeletons; ++s) {
            const size_t first = _nodes.size();
            for (int b = 0; b < data->bonesCount; ++b) {
                Node* node = new Node();
                const skBoneData* parent = data->bones[b]->parent;
                // Needs every parent to come before its children in the data, since the parent's
                // node is looked up among those already made. first is where this skeleton's nodes
                // begin; a bone without a parent hangs from the common root.
                Node* parentNode = parent != nullptr ? _nodes[first + size_t(parent->index)] : _root;
                parentNode->addChild(node);
                // Leaves the parent as the only owner. The pointers in _nodes are therefore valid
                // just as long as _root, whose release frees the whole forest.
                node->release();
                _nodes.push_back(node);
            }
        }
    }
    ~NodeForest() { _root->release(); }
    NodeForest(const NodeForest&) = delete;
    NodeForest& operator=(const NodeForest&) = delete;

    // The recorded locals of one frame set, then every world transform.
    float frame(const Local* locals) {
        float sum = 0;
        // locals must point at no fewer entries than there are nodes. All locals are set before
        // the first world transform is read, so none is computed from a half-updated tree.
        for (size_t i = 0; i < _nodes.size(); ++i) {
            Node* node = _nodes[i];
            const Local& local = locals[i];
            node->setPosition(local.x, local.y);
            // Node angles turn clockwise; shear is a skew of each axis.
            node->setRotationSkewX(-(local.rotation + local.shearX));
            // A rotation of 30 with shearX 10 and shearY 0 gives skews of -40 and -30; without
            // shear the two are equal and make a plain rotation.
            node->setRotationSkewY(-(local.rotation + local.shearY));
            node->setScale(local.scaleX, local.scaleY);
        }
        for (Node* node : _nodes) {
            // Element 12 of the column-major matrix is the x translation.
            sum += node->getNodeToWorldTransform().m[12];
        }
        return sum;
    }

private:
    Node* _root = nullptr;
    std::vector<Node*> _nodes;
};

}  // namespace

PoseFigures measurePose(int frames, int runs) {
    PoseFigures figures;
    SkeletonCrowd crowd;
    if (!crowd.ok()) return figures;
    figures.bones = kSkeletons * crowd.bonesEach();

    // The first frame sizes the path constraints' scratch arrays.
    crowd.frame(0);
    {
        // The inner scope ends the count before the recording below, whose growing vector would
        // otherwise be included.
        AllocationCounter counter;
        for (int f = 1; f <= frames; ++f) crowd.frame(f);
        figures.allocationsAfterFirstFrame = counter.count();
    }

    std::vector<Local> locals;
    for (int f = 0; f < kRecordedFrames; ++f) {
        crowd.frame(f);
        crowd.recordLocals(&locals);
    }
    NodeForest forest(crowd.data());
    // Volatile, so the compiler has to keep the sums and the work they depend on.
    volatile float sink = 0;
    const size_t perFrame = size_t(figures.bones);
    const double skeletonSeconds = medianSeconds(runs, [&] {
        // Starts from frame 0 in each run, so every timing covers the same span of animation.
        for (int f = 0; f < frames; ++f) crowd.frame(f);
        sink = sink + crowd.checksum();
    });
    const double nodeSeconds = medianSeconds(runs, [&] {
        // Frame 75 replays record 75 % 60 = 15, which starts at entry 15 * perFrame.
        for (int f = 0; f < frames; ++f)
            sink = sink + forest.frame(&locals[size_t(f % kRecordedFrames) * perFrame]);
    });
    // Turns seconds for a run into nanoseconds per bone and frame: 100 frames of 4,000 bones give
    // 2,500, so 0.01 s comes to 25 ns. It serves the nodes too, as there is one per bone. The
    // skeleton figure includes applying the animations, while the node figure starts from recorded
    // locals.
    const double perBone = 1e9 / (double(frames) * figures.bones);
    figures.skeletonNanosecondsPerBone = skeletonSeconds * perBone;
    figures.nodeNanosecondsPerNode = nodeSeconds * perBone;
    return figures;
}

}  // namespace bench
}  // namespace lark
