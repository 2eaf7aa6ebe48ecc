// The skins of a skeleton JSON document and the attachments in them
// (JsonSkeletonRead, SkeletonJsonRead.h).
#include <climits>
#include <cstring>

#include "lark/skeleton/AttachmentLoader.h"
#include "lark/skeleton/BoundingBoxAttachment.h"
#include "lark/skeleton/Json.h"
#include "lark/skeleton/MathUtil.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/MeshAttachment.h"
#include "lark/skeleton/PathAttachment.h"
#include "lark/skeleton/RegionAttachment.h"
#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/SkeletonJson.h"
#include "lark/skeleton/SkeletonJsonRead.h"
#include "lark/skeleton/Skin.h"

namespace skel {
namespace {

// The code of a JSON type name; -1 for none of the five.
int attachmentTypeCode(const char* type) {
    // A type's position in this table is its code, which readAttachment passes to the loader and
    // compares with the SK_ATTACHMENT_ constants, so the order here has to agree with theirs. The
    // match is exact and case-sensitive: "mesh" gives 2, "Mesh" gives -1.
    static const char* const kNames[] = {"region", "boundingbox", "mesh", "linkedmesh", "path"};
    for (int i = 0; i < 5; ++i) {
        if (std::strcmp(type, kNames[i]) == 0) {
            return i;
        }
    }
    return -1;
}

// A JSON number array's values; false (nothing written) when the member
// is not an array of exactly `count` elements.
bool readFloats(const Json* array, float* out, int count, float scale) {
    // The size is compared before anything is written, so out needs room for exactly count floats
    // and the loop below cannot run past it.
    if (array == nullptr || array->type != Json_Array || array->size != count) {
        return false;
    }
    int i = 0;
    for (const Json* value = array->child; value != nullptr; value = value->next) {
        out[i++] = value->valueFloat * scale;
    }
    return true;
}

// How a weighted vertex list of `count` numbers splits: per vertex a bone
// count k, then k groups of (bone index, x, y, weight), counts and indices
// truncated as integers are. False unless it holds exactly `vertexCount`
// vertices whose bone indices are below `bonesCount`.
bool measureWeighted(const float* numbers, int count, int vertexCount, int bonesCount, int* bonesLength,
                     int* pairs) {
    // Dry run over the list that readVertices later copies, so that both arrays can be sized and
    // the copy needs no checks. For two vertices, the first on two bones and the second on one,
    // the list holds (1 + 8) + (1 + 4) = 14 numbers, giving bonesLength 3 + 2 = 5 and pairs 3.
    int at = 0;
    *bonesLength = 0;
    *pairs = 0;
    for (int v = 0; v < vertexCount; ++v) {
        if (at >= count) {
            return false;
        }
        const int influences = skFloatToInt(numbers[at++]);
        // Dividing what is left by 4 avoids the overflow that influences * 4 could cause with a
        // huge count. With 9 numbers and at now 1, (9 - 1) / 4 allows 2 influences, and 3 is
        // refused before the loop reads past the end. Zero influences pass.
        if (influences < 0 || influences > (count - at) / 4) {
            return false;
        }
        for (int i = 0; i < influences; ++i, at += 4) {
            const int bone = skFloatToInt(numbers[at]);
            if (bone < 0 || bone >= bonesCount) {
                return false;
            }
        }
        *bonesLength += 1 + influences;
        *pairs += influences;
    }
    // Numbers left over after the last vertex also make the list invalid.
    return at == count;
}

}  // namespace

// Skins are optional, so a document without the member succeeds. The first skin that fails ends
// the read, with the message already stored by fail().
bool JsonSkeletonRead::readSkins(const Json* root) {
    const Json* skins = Json_getItem(root, "skins");
    if (skins == nullptr) {
        return true;
    }
    data->skins = skNewArray<skSkin*>(size_t(skins->size));
    for (const Json* skinMap = skins->child; skinMap != nullptr; skinMap = skinMap->next) {
        skSkin* skin = skSkin_create(skinMap->name);
        // The skin is stored and counted before its entries are read, so a failure in readSkin
        // leaves it reachable from data, together with the attachments added so far.
        data->skins[data->skinsCount++] = skin;
        // The default skin stays in the skins list as well; defaultSkin is a second pointer to the
        // same object. If the name occurs twice, the later one wins.
        if (skinMap->name != nullptr && std::strcmp(skinMap->name, "default") == 0) {
            data->defaultSkin = skin;
        }
        if (!readSkin(skinMap, skin)) {
            return false;
        }
    }
    return true;
}

// Walks two levels: slot names, then the attachment entries under each. Slot names are looked up
// among the slots read so far, so the slots must be read before the skins.
bool JsonSkeletonRead::readSkin(const Json* skinMap, skSkin* skin) {
    for (const Json* slotMap = skinMap->child; slotMap != nullptr; slotMap = slotMap->next) {
        // An entry under a slot the skeleton lacks could never be shown.
        const int slotIndex = indexOfSlot(slotMap->name);
        if (slotIndex < 0) {
            return fail("Slot not found: ", slotMap->name);
        }
        for (const Json* map = slotMap->child; map != nullptr; map = map->next) {
            if (!readAttachment(map, map->name, skin, slotIndex)) {
                return false;
            }
        }
    }
    return true;
}

// Three names fall back on one another: the key files the attachment in the skin, name defaults to
// the key, and path defaults to name. An entry "head" with name "head-b" and no path is filed
// under "head" and loaded with "head-b" as both name and path.
bool JsonSkeletonRead::readAttachment(const Json* map, const char* key, skSkin* skin, int slotIndex) {
    const char* name = Json_getString(map, "name", key);
    if (name == nullptr) {
        name = key;
    }
    const char* path = Json_getString(map, "path", name);
    if (path == nullptr) {
        path = name;
    }
    const char* typeName = Json_getString(map, "type", "region");
    const int type = typeName != nullptr ? attachmentTypeCode(typeName) : -1;
    if (type < 0) {
        return fail("Unknown attachment type: ", typeName);
    }

    skAttachmentLoader* loader = reader->attachmentLoader;
    // The casts in the switch below rely on the loader returning the struct that belongs to this
    // type code.
    skAttachment* attachment = skAttachmentLoader_createAttachment(loader, skin, type, name, path);
    if (attachment == nullptr) {
        // A loader that reports nothing leaves the attachment out.
        return loader->error1 == nullptr || fail(loader->error1, loader->error2);
    }
    // In the skin at once, so that a failure below disposes it with the data.
    skSkin_addAttachment(skin, slotIndex, key, attachment);

    switch (type) {
        case SK_ATTACHMENT_REGION: {
            auto* region = reinterpret_cast<skRegionAttachment*>(attachment);
            skSetText(&region->path, path);
            // Position and size are lengths and take the document scale; scaleX, scaleY and
            // rotation do not. At scale 0.5 a region without a width gets 32 * 0.5 = 16.
            region->x = Json_getFloat(map, "x", 0) * scale;
            region->y = Json_getFloat(map, "y", 0) * scale;
            region->scaleX = Json_getFloat(map, "scaleX", 1);
            region->scaleY = Json_getFloat(map, "scaleY", 1);
            region->rotation = Json_getFloat(map, "rotation", 0);
            region->width = Json_getFloat(map, "width", 32) * scale;
            region->height = Json_getFloat(map, "height", 32) * scale;
            // Without a color member the components keep the values the attachment was created
            // with.
            if (const char* color = Json_getString(map, "color", nullptr)) {
                skJson_readColor(color, &region->r, &region->g, &region->b, &region->a);
            }
            // The offset is updated once position, scale, rotation and size are all in place, and
            // the loader configures the region last.
            skRegionAttachment_updateOffset(region);
            skAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SK_ATTACHMENT_MESH:
        case SK_ATTACHMENT_LINKED_MESH: {
            auto* mesh = reinterpret_cast<skMeshAttachment*>(attachment);
            skSetText(&mesh->path, path);
            if (const char* color = Json_getString(map, "color", nullptr)) {
                skJson_readColor(color, &mesh->r, &mesh->g, &mesh->b, &mesh->a);
            }
            mesh->width = Json_getFloat(map, "width", 32) * scale;
            mesh->height = Json_getFloat(map, "height", 32) * scale;
            // The parent member, not the type name, decides whether a mesh is linked. A linked
            // mesh has no geometry read here: it is marked unresolved, queued on the reader with
            // its parent, skin and slot, and left unconfigured. A "linkedmesh" without a parent is
            // read like a plain mesh and needs its own uvs and triangles.
            if (const Json* parent = Json_getItem(map, "parent")) {
                mesh->inheritDeform = Json_getInt(map, "deform", 1);
                skReader_markUnresolved(mesh);
                const skLinkedMesh linked{parent->valueString,
                                          const_cast<char*>(Json_getString(map, "skin", nullptr)), slotIndex,
                                          mesh};
                if (!skReader_addLinkedMesh(&reader->linkedMeshes, &reader->linkedMeshCount,
                                            &reader->linkedMeshCapacity, linked)) {
                    return fail("Out of memory: ", name);
                }
                return true;
            }
            const Json* uvs = Json_getItem(map, "uvs");
            if (uvs == nullptr || uvs->type != Json_Array) {
                return missing("uvs");
            }
            const Json* triangles = Json_getItem(map, "triangles");
            if (triangles == nullptr || triangles->type != Json_Array) {
                return missing("triangles");
            }
            // Two numbers per vertex, so 8 uvs mean 4 vertices. The same length goes to
            // readVertices, which ties the vertex list to the uvs.
            const int length = uvs->size;
            if (length % 2 != 0) {
                return fail("Vertex count mismatch: ", name);
            }
            mesh->regionUVs = skNewArray<float>(size_t(length));
            // The result can be ignored: the type was checked above and the count is the array's
            // own size.
            readFloats(uvs, mesh->regionUVs, length, 1);
            if (!readVertices(map, &mesh->super, length)) {
                return false;
            }
            mesh->triangles = skNewArray<unsigned short>(size_t(triangles->size));
            mesh->trianglesCount = triangles->size;
            // With 8 uvs this is 4, and the triangle indices accepted below are 0 to 3.
            const int vertexCount = length / 2;
            int i = 0;
            for (const Json* index = triangles->child; index != nullptr; index = index->next, ++i) {
                // Indices name vertices, and must fit the 16-bit list.
                if (index->valueInt < 0 || index->valueInt >= vertexCount || index->valueInt > USHRT_MAX) {
                    return fail("Triangle index out of range: ", name);
                }
                mesh->triangles[i] = static_cast<unsigned short>(index->valueInt);
            }
            skMeshAttachment_updateUVs(mesh);
            // The hull is the outline at the start of the vertex list.
            mesh->hullLength = Json_getInt(map, "hull", 0);
            if (mesh->hullLength < 0 || mesh->hullLength > length) {
                return fail("Hull longer than the mesh: ", name);
            }
            if (const Json* edges = Json_getItem(map, "edges")) {
                mesh->edges = skNewArray<int>(size_t(edges->size));
                mesh->edgesCount = edges->size;
                int e = 0;
                for (const Json* edge = edges->child; edge != nullptr; edge = edge->next) {
                    mesh->edges[e++] = edge->valueInt;
                }
            }
            skAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SK_ATTACHMENT_BOUNDING_BOX: {
            auto* box = reinterpret_cast<skBoundingBoxAttachment*>(attachment);
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            // A bounding box has no uvs to count from, so the document states the number. The
            // upper limit keeps vertexCount * 2 below from overflowing an int.
            if (vertexCount < 0 || vertexCount > INT_MAX / 2) {
                return fail("Vertex count mismatch: ", name);
            }
            if (!readVertices(map, &box->super, vertexCount * 2)) {
                return false;
            }
            skAttachmentLoader_configureAttachment(loader, attachment);
            return true;
        }
        case SK_ATTACHMENT_PATH: {
            auto* pathAttachment = reinterpret_cast<skPathAttachment*>(attachment);
            pathAttachment->closed = Json_getInt(map, "closed", 0);
            pathAttachment->constantSpeed = Json_getInt(map, "constantSpeed", 1);
            const int vertexCount = Json_getInt(map, "vertexCount", 0);
            if (vertexCount < 0 || vertexCount > INT_MAX / 2) {
                return fail("Vertex count mismatch: ", name);
            }
            if (!readVertices(map, &pathAttachment->super, vertexCount * 2)) {
                return false;
            }
            const Json* lengths = Json_getItem(map, "lengths");
            if (lengths == nullptr) {
                return missing("lengths");
            }
            // One cumulative length per curve, as many as the vertices make.
            pathAttachment->lengthsLength = vertexCount / 3;
            // Twelve vertices call for 12 / 3 = 4 lengths. readFloats rejects any other number of
            // them, and scales them as the distances they are.
            pathAttachment->lengths = skNewArray<float>(size_t(pathAttachment->lengthsLength));
            if (!readFloats(lengths, pathAttachment->lengths, pathAttachment->lengthsLength, scale)) {
                return fail("Path lengths do not match the vertex count: ", name);
            }
            // Path attachments are not configured: nothing is drawn for them.
            return true;
        }
        default:
            return true;
    }
}

// The size of the list alone tells the two forms apart: worldVerticesLength numbers are plain x, y
// pairs, anything else is taken as weighted. A weighted vertex with k influences takes 1 + 4k
// numbers, so with at least one each a list has 5 or more per vertex and cannot be mistaken for 2
// per vertex.
bool JsonSkeletonRead::readVertices(const Json* map, skVertexAttachment* attachment,
                                    int worldVerticesLength) {
    const char* name = attachment->super.name;
    const Json* vertices = Json_getItem(map, "vertices");
    if (vertices == nullptr || vertices->type != Json_Array) {
        return missing("vertices");
    }
    attachment->worldVerticesLength = worldVerticesLength;
    const int count = vertices->size;
    float* numbers = skNewArray<float>(size_t(count));
    // A null result counts as failure only when there was something to allocate; an empty list
    // goes on.
    if (numbers == nullptr && count > 0) {
        return fail("Out of memory: ", name);
    }
    // Read unscaled, because a weighted list mixes coordinates with counts, bone indices and
    // weights that must keep their values.
    readFloats(vertices, numbers, count, 1);
    if (count == worldVerticesLength) {
        for (int i = 0; i < count; ++i) numbers[i] *= scale;
        // The attachment takes over the buffer here, so it is not freed on this path; the weighted
        // paths below use it as scratch and free it.
        attachment->vertices = numbers;
        attachment->verticesCount = count;
        return true;
    }
    int bonesLength = 0;
    int pairs = 0;
    // Bone indices are checked against data->bonesCount, so the bones must be read before the
    // skins.
    if (!measureWeighted(numbers, count, worldVerticesLength / 2, data->bonesCount, &bonesLength, &pairs)) {
        skMemory_free(numbers);
        return fail("Vertex count mismatch: ", name);
    }
    // The bones array interleaves each vertex's count with its indices, while vertices holds x, y,
    // weight triples in the same order. Two vertices, on bones 0 and 1 and on bone 0, give bones
    // 2, 0, 1, 1, 0 and 3 * 3 = 9 floats.
    attachment->bones = skNewArray<int>(size_t(bonesLength));
    attachment->bonesCount = bonesLength;
    attachment->vertices = skNewArray<float>(size_t(pairs) * 3);
    attachment->verticesCount = pairs * 3;
    // No bounds checks are needed, since measureWeighted walked the same numbers with the same
    // truncation and ended exactly at count.
    for (int at = 0, b = 0, v = 0; at < count;) {
        const int influences = skFloatToInt(numbers[at++]);
        attachment->bones[b++] = influences;
        for (int i = 0; i < influences; ++i, at += 4) {
            attachment->bones[b++] = skFloatToInt(numbers[at]);
            // At scale 0.5 the group (1, 10, 20, 0.75) appends 1 to bones and 5, 10, 0.75 to
            // vertices; the weight is a proportion and stays unscaled.
            attachment->vertices[v++] = numbers[at + 1] * scale;
            attachment->vertices[v++] = numbers[at + 2] * scale;
            attachment->vertices[v++] = numbers[at + 3];
        }
    }
    skMemory_free(numbers);
    return true;
}

}  // namespace skel
