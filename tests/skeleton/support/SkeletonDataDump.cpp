/*
 * Turns a skeleton data into lines of label=value pairs for comparison as text. dumpSkeletonData
 * makes one Dump, whose skeleton method walks the data in stored order and starts a line per
 * record; attachment and timeline pick the concrete struct from the type field and append its
 * fields. Small writers append to one shared string stream, so the order of calls is the order of
 * the text. References to other records are written as names or indices instead of addresses,
 * which would differ between two loads.
 */
#include "tests/skeleton/support/SkeletonDataDump.h"

#include <cstdio>
#include <sstream>

#include "lark/skeleton/Animation.h"
#include "lark/skeleton/BoneData.h"
#include "lark/skeleton/BoneTimelines.h"
#include "lark/skeleton/BoundingBoxAttachment.h"
#include "lark/skeleton/ConstraintTimelines.h"
#include "lark/skeleton/DeformTimeline.h"
#include "lark/skeleton/DrawOrderTimeline.h"
#include "lark/skeleton/Event.h"
#include "lark/skeleton/EventData.h"
#include "lark/skeleton/EventTimeline.h"
#include "lark/skeleton/IkConstraintData.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/PathConstraintData.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "lark/skeleton/SlotData.h"
#include "lark/skeleton/SlotTimelines.h"
#include "lark/skeleton/TransformConstraintData.h"

namespace lark {
namespace test {
namespace {

using namespace skel;

// Builds the text in _out. The writers return the Dump so that calls can be chained, and line must
// be called before the fields of a record, since they append to whatever line is open.
class Dump {
public:
    explicit Dump(bool nonessential) : _nonessential(nonessential) {}

    std::string str() const { return _out.str(); }

    // Null is written as (none), so it differs from an empty text, which leaves nothing after the
    // equals sign.
    Dump& text(const char* label, const char* value) {
        _out << ' ' << label << '=' << (value != nullptr ? value : "(none)");
        return *this;
    }
    // Hexadecimal form loses no bits, so values that differ in the last bit give different text,
    // and -0 differs from 0. A float of 0.5, for instance, comes out as 0x1p-1 with glibc.
    Dump& number(const char* label, float value) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%a", double(value));
        _out << ' ' << label << '=' << buffer;
        return *this;
    }
    Dump& integer(const char* label, long value) {
        _out << ' ' << label << '=' << value;
        return *this;
    }
    // A count of 0 writes [] without touching values, so callers may pass a null pointer with it.
    Dump& floats(const char* label, const float* values, int count) {
        _out << ' ' << label << "=[";
        for (int i = 0; i < count; ++i) {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%s%a", i > 0 ? " " : "", double(values[i]));
            _out << buffer;
        }
        _out << ']';
        return *this;
    }
    template <typename Int>
    Dump& ints(const char* label, const Int* values, int count) {
        _out << ' ' << label << "=[";
        // Converted to long so that a char-sized element type is written as a number and not as a
        // character.
        for (int i = 0; i < count; ++i) _out << (i > 0 ? " " : "") << long(values[i]);
        _out << ']';
        return *this;
    }
    // Works on any record with a name field; a null entry keeps its place as -.
    template <typename Record>
    Dump& names(const char* label, Record* const* records, int count) {
        _out << ' ' << label << "=[";
        for (int i = 0; i < count; ++i)
            _out << (i > 0 ? " " : "") << (records[i] != nullptr ? records[i]->name : "-");
        _out << ']';
        return *this;
    }
    Dump& line(const char* kind) {
        // The newline goes before each line except the first, so fields can still be added to the
        // last one; skeleton closes the text with a final newline.
        if (_started) _out << '\n';
        _started = true;
        _out << kind;
        return *this;
    }

    void skeleton(const skSkeletonData* d);

private:
    // Shared by meshes, bounding boxes and paths. The bone list is written only when there is one;
    // without it the list is [] whatever bonesCount holds.
    void vertexPart(const skVertexAttachment* v) {
        integer("worldVerticesLength", v->worldVerticesLength);
        ints("bones", v->bones, v->bones != nullptr ? v->bonesCount : 0);
        floats("vertices", v->vertices, v->verticesCount);
    }
    void attachment(const skAttachment* a);
    void timeline(const skTimeline* t);
    // Takes the number of frames, not of floats in the frames array. A curve lies between two
    // frames, so there is one fewer than frames: 3 frames give 2 * 19 = 38 floats, and 0 or 1
    // frames give none.
    void curves(const skCurveTimeline* t, int frames) {
        floats("curves", t->curves, frames > 1 ? (frames - 1) * 19 : 0);
    }

    bool _nonessential;
    bool _started = false;
    std::ostringstream _out;
};

// Appends to the line already opened for the skin entry. The casts rely on the type field being
// right and on each concrete struct beginning with its skAttachment.
void Dump::attachment(const skAttachment* a) {
    // The loader is written as 1 or 0, set or not, since its address says nothing about the data.
    text("name", a->name).integer("type", a->type).integer("configured", a->attachmentLoader != nullptr);
    switch (a->type) {
        case SK_ATTACHMENT_REGION: {
            const auto* r = reinterpret_cast<const skRegionAttachment*>(a);
            text("path", r->path).number("x", r->x).number("y", r->y).number("scaleX", r->scaleX);
            number("scaleY", r->scaleY).number("rotation", r->rotation).number("width", r->width);
            // Reads four floats from r on, so the colour fields must stay adjacent and in order;
            // the mesh and slot colours are read the same way.
            number("height", r->height)
                .floats("rgba", &r->r, 4)
                .floats("offset", r->offset, 8)
                .floats("uvs", r->uvs, 8);
            break;
        }
        case SK_ATTACHMENT_MESH: {
            const auto* m = reinterpret_cast<const skMeshAttachment*>(a);
            text("path", m->path)
                .floats("rgba", &m->r, 4)
                .text("parent", m->parentMesh ? m->parentMesh->super.super.name : nullptr);
            integer("inheritDeform", m->inheritDeform).integer("hullLength", m->hullLength);
            vertexPart(&m->super);
            // Both UV arrays are read to worldVerticesLength floats, and a null one is written as
            // [].
            floats("regionUVs", m->regionUVs, m->regionUVs ? m->super.worldVerticesLength : 0);
            floats("uvs", m->uvs, m->uvs ? m->super.worldVerticesLength : 0);
            ints("triangles", m->triangles, m->trianglesCount);
            // Just these fields depend on the flag; everything else is written either way.
            if (_nonessential) {
                ints("edges", m->edges, m->edgesCount).number("width", m->width).number("height", m->height);
            }
            break;
        }
        case SK_ATTACHMENT_BOUNDING_BOX:
            vertexPart(&reinterpret_cast<const skBoundingBoxAttachment*>(a)->super);
            break;
        case SK_ATTACHMENT_PATH: {
            const auto* p = reinterpret_cast<const skPathAttachment*>(a);
            vertexPart(&p->super);
            integer("closed", p->closed).integer("constantSpeed", p->constantSpeed);
            floats("lengths", p->lengths, p->lengthsLength);
            break;
        }
        default:
            break;
    }
}

// Writes one indented line per timeline. framesCount counts the floats in frames, so where a frame
// takes several of them it is divided by the entries per frame before curves gets it. With 3
// floats per frame, for example, a framesCount of 12 is 4 frames and 57 curve floats.
void Dump::timeline(const skTimeline* t) {
    line("  timeline").integer("type", t->type);
    switch (t->type) {
        case SK_TIMELINE_ROTATE:
        case SK_TIMELINE_TRANSLATE:
        case SK_TIMELINE_SCALE:
        case SK_TIMELINE_SHEAR: {
            const auto* b = reinterpret_cast<const skBoneTimeline*>(t);
            const int entries = t->type == SK_TIMELINE_ROTATE ? kRotateEntries : kTranslateEntries;
            integer("bone", b->boneIndex).floats("frames", b->frames, b->framesCount);
            curves(&b->super, b->framesCount / entries);
            break;
        }
        case SK_TIMELINE_COLOR: {
            const auto* c = reinterpret_cast<const skColorTimeline*>(t);
            integer("slot", c->slotIndex).floats("frames", c->frames, c->framesCount);
            curves(&c->super, c->framesCount / kColorEntries);
            break;
        }
        case SK_TIMELINE_ATTACHMENT: {
            const auto* a = reinterpret_cast<const skAttachmentTimeline*>(t);
            integer("slot", a->slotIndex).floats("frames", a->frames, a->framesCount);
            // Here a frame is one time, so framesCount also counts the names; a null name shows as
            // (none).
            for (int i = 0; i < a->framesCount; ++i) text("name", a->attachmentNames[i]);
            break;
        }
        case SK_TIMELINE_EVENT: {
            const auto* e = reinterpret_cast<const skEventTimeline*>(t);
            floats("frames", e->frames, e->framesCount);
            for (int i = 0; i < e->framesCount; ++i) {
                const skEvent* event = e->events[i];
                text("event", event->data->name).number("time", event->time).integer("int", event->intValue);
                number("float", event->floatValue).text("string", event->stringValue);
            }
            break;
        }
        case SK_TIMELINE_DRAWORDER: {
            const auto* d = reinterpret_cast<const skDrawOrderTimeline*>(t);
            integer("slots", d->slotsCount).floats("frames", d->frames, d->framesCount);
            for (int i = 0; i < d->framesCount; ++i) {
                // A frame may have no order array; (none) keeps it apart from an order that lists
                // the slots in full.
                if (d->drawOrders[i] == nullptr) {
                    text("order", nullptr);
                } else {
                    ints("order", d->drawOrders[i], d->slotsCount);
                }
            }
            break;
        }
        case SK_TIMELINE_DEFORM: {
            const auto* d = reinterpret_cast<const skDeformTimeline*>(t);
            integer("slot", d->slotIndex).text("attachment", d->attachment->super.name);
            floats("frames", d->frames, d->framesCount);
            for (int i = 0; i < d->framesCount; ++i)
                floats("vertices", d->frameVertices[i], d->frameVerticesCount);
            // Not divided: a deform frame has one float in frames, its time.
            curves(&d->super, d->framesCount);
            break;
        }
        case SK_TIMELINE_IKCONSTRAINT: {
            const auto* c = reinterpret_cast<const skIkConstraintTimeline*>(t);
            integer("constraint", c->ikConstraintIndex).floats("frames", c->frames, c->framesCount);
            curves(&c->super, c->framesCount / kIkConstraintEntries);
            break;
        }
        case SK_TIMELINE_TRANSFORMCONSTRAINT: {
            const auto* c = reinterpret_cast<const skTransformConstraintTimeline*>(t);
            integer("constraint", c->transformConstraintIndex).floats("frames", c->frames, c->framesCount);
            curves(&c->super, c->framesCount / kTransformConstraintEntries);
            break;
        }
        case SK_TIMELINE_PATHCONSTRAINTPOSITION:
        case SK_TIMELINE_PATHCONSTRAINTSPACING: {
            // Spacing timelines are read through the position struct, so both kinds must keep the
            // same layout and entries per frame.
            const auto* c = reinterpret_cast<const skPathConstraintPositionTimeline*>(t);
            integer("constraint", c->pathConstraintIndex).floats("frames", c->frames, c->framesCount);
            curves(&c->super, c->framesCount / kPathConstraintPositionEntries);
            break;
        }
        case SK_TIMELINE_PATHCONSTRAINTMIX: {
            const auto* c = reinterpret_cast<const skPathConstraintMixTimeline*>(t);
            integer("constraint", c->pathConstraintIndex).floats("frames", c->frames, c->framesCount);
            curves(&c->super, c->framesCount / kPathConstraintMixEntries);
            break;
        }
    }
}

// Expects complete data: the bones of slots and the targets of constraints are dereferenced
// without a null check, while a bone's parent may be null, as the root's is.
void Dump::skeleton(const skSkeletonData* d) {
    line("skeleton").text("version", d->version).text("hash", d->hash).number("width", d->width);
    number("height", d->height);
    for (int i = 0; i < d->bonesCount; ++i) {
        const skBoneData* b = d->bones[i];
        line("bone")
            .integer("index", b->index)
            .text("name", b->name)
            .text("parent", b->parent ? b->parent->name : nullptr);
        number("length", b->length).number("x", b->x).number("y", b->y).number("rotation", b->rotation);
        number("scaleX", b->scaleX)
            .number("scaleY", b->scaleY)
            .number("shearX", b->shearX)
            .number("shearY", b->shearY);
        integer("inheritRotation", b->inheritRotation).integer("inheritScale", b->inheritScale);
    }
    for (int i = 0; i < d->slotsCount; ++i) {
        const skSlotData* s = d->slots[i];
        line("slot").integer("index", s->index).text("name", s->name).text("bone", s->boneData->name);
        text("attachment", s->attachmentName).floats("rgba", &s->r, 4).integer("blend", s->blendMode);
    }
    for (int i = 0; i < d->ikConstraintsCount; ++i) {
        const skIkConstraintData* c = d->ikConstraints[i];
        line("ik")
            .text("name", c->name)
            .names("bones", c->bones, c->bonesCount)
            .text("target", c->target->name);
        integer("bend", c->bendDirection).number("mix", c->mix);
    }
    for (int i = 0; i < d->transformConstraintsCount; ++i) {
        const skTransformConstraintData* c = d->transformConstraints[i];
        line("transform")
            .text("name", c->name)
            .names("bones", c->bones, c->bonesCount)
            .text("target", c->target->name);
        // Reads rotateMix and the three floats after it, so these four fields must stay together
        // in the struct.
        floats("mixes", &c->rotateMix, 4).number("rotation", c->offsetRotation).number("x", c->offsetX);
        number("y", c->offsetY).number("scaleX", c->offsetScaleX).number("scaleY", c->offsetScaleY);
        number("shearY", c->offsetShearY);
    }
    for (int i = 0; i < d->pathConstraintsCount; ++i) {
        const skPathConstraintData* c = d->pathConstraints[i];
        line("path")
            .text("name", c->name)
            .names("bones", c->bones, c->bonesCount)
            .text("target", c->target->name);
        integer("positionMode", c->positionMode).integer("spacingMode", c->spacingMode);
        integer("rotateMode", c->rotateMode)
            .number("rotation", c->offsetRotation)
            .number("position", c->position);
        number("spacing", c->spacing)
            .number("rotateMix", c->rotateMix)
            .number("translateMix", c->translateMix);
    }
    for (int i = 0; i < d->skinsCount; ++i) {
        const skSkin* skin = d->skins[i];
        line("skin").text("name", skin->name).integer("default", skin == d->defaultSkin);
        // Entries are written in list order, so two readers that link the same attachments in
        // different order give different texts.
        for (const skSkinEntry* e = skin->entries; e != nullptr; e = e->next) {
            line("  entry").integer("slot", e->slotIndex).text("key", e->name);
            attachment(e->attachment);
        }
    }
    for (int i = 0; i < d->eventsCount; ++i) {
        const skEventData* e = d->events[i];
        line("event").text("name", e->name).integer("int", e->intValue).number("float", e->floatValue);
        text("string", e->stringValue);
    }
    for (int i = 0; i < d->animationsCount; ++i) {
        const skAnimation* a = d->animations[i];
        line("animation")
            .text("name", a->name)
            .number("duration", a->duration)
            .integer("timelines", a->timelinesCount);
        for (int t = 0; t < a->timelinesCount; ++t) timeline(a->timelines[t]);
    }
    _out << '\n';
}

}  // namespace

// data must not be null. Every call starts from an empty Dump, so nothing carries over between
// texts.
std::string dumpSkeletonData(const skSkeletonData* data, bool nonessential) {
    Dump dump(nonessential);
    dump.skeleton(data);
    return dump.str();
}

}  // namespace test
}  // namespace lark
