// The update-cache build of skSkeleton (Skeleton.h): the order in which the
// world update computes bones and applies constraints, so that every
// constraint runs after the world transforms it reads, constrained bones
// are not recomputed by a later plain entry, and the descendants of
// constrained bones are computed again after the constraint.
//
// Bone chains and child lists are walked with explicit stacks (at most one
// entry per bone): a file may describe a chain of any depth.
#include <cstdlib>

#include "lark/skeleton/Attachment.h"
#include "lark/skeleton/Bone.h"
#include "lark/skeleton/IkConstraint.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/PathConstraint.h"
#include "lark/skeleton/Skeleton.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/Slot.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/TransformConstraint.h"

namespace skel {
namespace {

class UpdateCacheBuilder {
public:
    explicit UpdateCacheBuilder(skSkeleton* skeleton)
        : _skeleton(skeleton), _stack(skNewArray<skBone*>(size_t(skeleton->bonesCount) + 1)) {}
    ~UpdateCacheBuilder() { skMemory_free(_stack); }
    UpdateCacheBuilder(const UpdateCacheBuilder&) = delete;
    UpdateCacheBuilder& operator=(const UpdateCacheBuilder&) = delete;

    void append(skUpdateKind kind, void* object) {
        skSkeleton* s = _skeleton;
        if (s->updateCacheCount == s->updateCacheCapacity) {
            // From zero capacity too: a skeleton may have no bones and no
            // constraints at the start and still be given entries.
            const int capacity = s->updateCacheCapacity > 0 ? s->updateCacheCapacity * 2 : 8;
            auto* grown = static_cast<skUpdateEntry*>(
                std::realloc(s->updateCache, sizeof(skUpdateEntry) * size_t(capacity)));
            if (grown == nullptr) {
                return;
            }
            s->updateCache = grown;
            s->updateCacheCapacity = capacity;
        }
        s->updateCache[s->updateCacheCount++] = skUpdateEntry{kind, object};
    }

    // Appends the bone after its unsorted ancestors, root first.
    void sortBone(skBone* bone) {
        int top = 0;
        for (skBone* b = bone; b != nullptr && !b->sorted; b = b->parent) {
            _stack[top++] = b;
        }
        while (top > 0) {
            skBone* b = _stack[--top];
            b->sorted = 1;
            append(SK_UPDATE_BONE, b);
        }
    }

    // Clears the flag of every sorted bone below the given ones, through
    // sorted bones only.
    void sortReset(skBone* const* bones, int count) {
        int top = 0;
        for (int i = 0; i < count; ++i) {
            _stack[top++] = bones[i];
            while (top > 0) {
                skBone* b = _stack[--top];
                if (!b->sorted) {
                    continue;
                }
                b->sorted = 0;
                for (int c = 0; c < b->childrenCount; ++c) {
                    _stack[top++] = b->children[c];
                }
            }
        }
    }

    void sortPathAttachment(const skAttachment* attachment, skBone* slotBone) {
        if (attachment->type != SK_ATTACHMENT_PATH) {
            return;
        }
        const auto* path = reinterpret_cast<const skVertexAttachment*>(attachment);
        if (path->bones == nullptr) {
            sortBone(slotBone);
            return;
        }
        // Groups of a count and that many bone indices; counts are never
        // taken for indices.
        for (int i = 0; i < path->bonesCount;) {
            const int last = i + 1 + path->bones[i];
            for (++i; i < last && i < path->bonesCount; ++i) {
                sortBone(_skeleton->bones[path->bones[i]]);
            }
        }
    }

    void sortPathAttachmentsOfSkin(const skSkin* skin, int slotIndex, skBone* slotBone) {
        for (const skSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next) {
            if (entry->slotIndex == slotIndex) {
                sortPathAttachment(entry->attachment, slotBone);
            }
        }
    }

    void sortIkConstraint(skIkConstraint* constraint) {
        if (constraint->bonesCount == 0) {
            return;
        }
        sortBone(constraint->target);
        skBone* parent = constraint->bones[0];
        sortBone(parent);
        append(SK_UPDATE_IK_CONSTRAINT, constraint);
        sortReset(parent->children, parent->childrenCount);
        constraint->bones[constraint->bonesCount - 1]->sorted = 1;
    }

    void sortPathConstraint(skPathConstraint* constraint) {
        skSlot* slot = constraint->target;
        if (slot != nullptr) {
            const int slotIndex = slot->data->index;
            skBone* slotBone = slot->bone;
            const skSkeletonData* data = _skeleton->data;
            if (_skeleton->skin != nullptr) {
                sortPathAttachmentsOfSkin(_skeleton->skin, slotIndex, slotBone);
            }
            if (data->defaultSkin != nullptr && data->defaultSkin != _skeleton->skin) {
                sortPathAttachmentsOfSkin(data->defaultSkin, slotIndex, slotBone);
            }
            for (int i = 0; i < data->skinsCount; ++i) {
                sortPathAttachmentsOfSkin(data->skins[i], slotIndex, slotBone);
            }
            if (slot->attachment != nullptr) {
                sortPathAttachment(slot->attachment, slotBone);
            }
        }
        sortConstrained(SK_UPDATE_PATH_CONSTRAINT, constraint, constraint->bones, constraint->bonesCount);
    }

    void sortTransformConstraint(skTransformConstraint* constraint) {
        sortBone(constraint->target);
        sortConstrained(SK_UPDATE_TRANSFORM_CONSTRAINT, constraint, constraint->bones,
                        constraint->bonesCount);
    }

    void sortAllBones() {
        for (int i = 0; i < _skeleton->bonesCount; ++i) {
            sortBone(_skeleton->bones[i]);
        }
    }

private:
    void sortConstrained(skUpdateKind kind, void* constraint, skBone* const* bones, int count) {
        for (int i = 0; i < count; ++i) {
            sortBone(bones[i]);
        }
        append(kind, constraint);
        for (int i = 0; i < count; ++i) {
            sortReset(bones[i]->children, bones[i]->childrenCount);
        }
        for (int i = 0; i < count; ++i) {
            bones[i]->sorted = 1;
        }
    }

    skSkeleton* _skeleton;
    skBone** _stack;
};

int ancestorCount(const skBone* bone) {
    int level = 0;
    for (const skBone* b = bone->parent; b != nullptr; b = b->parent) {
        ++level;
    }
    return level;
}

// Insertion sort by level, ascending; a constraint moves in front of every
// earlier one of the same level, so equal levels end up in reverse
// definition order.
void sortIkConstraintsByLevel(skIkConstraint** constraints, int count) {
    for (int i = 1; i < count; ++i) {
        skIkConstraint* constraint = constraints[i];
        int j = i - 1;
        for (; j >= 0 && constraints[j]->level >= constraint->level; --j) {
            constraints[j + 1] = constraints[j];
        }
        constraints[j + 1] = constraint;
    }
}

}  // namespace

void skSkeleton_updateCache(skSkeleton* self) {
    std::free(self->updateCache);
    self->updateCacheCapacity = self->bonesCount + self->ikConstraintsCount +
                                self->transformConstraintsCount + self->pathConstraintsCount;
    self->updateCache =
        static_cast<skUpdateEntry*>(std::malloc(sizeof(skUpdateEntry) * size_t(self->updateCacheCapacity)));
    if (self->updateCache == nullptr) {
        self->updateCacheCapacity = 0;
    }
    self->updateCacheCount = 0;
    for (int i = 0; i < self->bonesCount; ++i) {
        self->bones[i]->sorted = 0;
    }

    skMemory_free(self->ikConstraintsSorted);
    self->ikConstraintsSorted = skNewArray<skIkConstraint*>(size_t(self->ikConstraintsCount));
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        skIkConstraint* constraint = self->ikConstraints[i];
        constraint->level = constraint->bonesCount > 0 ? ancestorCount(constraint->bones[0]) : 0;
        self->ikConstraintsSorted[i] = constraint;
    }
    sortIkConstraintsByLevel(self->ikConstraintsSorted, self->ikConstraintsCount);

    UpdateCacheBuilder builder(self);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        builder.sortIkConstraint(self->ikConstraintsSorted[i]);
    }
    for (int i = 0; i < self->pathConstraintsCount; ++i) {
        builder.sortPathConstraint(self->pathConstraints[i]);
    }
    for (int i = 0; i < self->transformConstraintsCount; ++i) {
        builder.sortTransformConstraint(self->transformConstraints[i]);
    }
    builder.sortAllBones();
}

}  // namespace skel
