/*
 * Reads a texture atlas from text into two linked lists, pages and regions, and finds regions by
 * name. A blank line ends a page; the next line names a new page and is followed by its header,
 * and later lines start regions that belong to it. Page size and texture come before regions
 * because region coordinates are divided by the page size while reading. Malformed input disposes
 * of everything read so far and gives null.
 */
#include "lark/skeleton/Atlas.h"

#include <cstring>
#include <string>

#include "lark/skeleton/AtlasLines.h"
#include "lark/skeleton/AtlasPageTexture.h"
#include "lark/skeleton/Memory.h"
#include "lark/skeleton/Util.h"

namespace skel {

namespace {

// The position of a name is cast to skAtlasFormat when reading and indexes back here in
// skAtlasFormat_name, so the order has to match the enum.
const char* const kAtlasFormatNames[] = {"",       "Alpha",    "Intensity", "LuminanceAlpha",
                                         "RGB565", "RGBA4444", "RGB888",    "RGBA8888"};
const char* const kAtlasFilterNames[] = {"",
                                         "Nearest",
                                         "Linear",
                                         "MipMap",
                                         "MipMapNearestNearest",
                                         "MipMapLinearNearest",
                                         "MipMapNearestLinear",
                                         "MipMapLinearLinear"};
constexpr int kAtlasNameCount = 8;

// Appends to a singly linked list kept with a pointer to its last link.
template <typename T>
void appendAtlasRecord(T*** last, T* record) {
    **last = record;
    *last = &record->next;
}

// The result belongs to the region and is released in skAtlas_dispose.
int* copyAtlasQuad(const skAtlasText values[4]) {
    int* quad = skNewArray<int>(4);
    for (int i = 0; i < 4; ++i) {
        quad[i] = skAtlasText_toInt(values[i]);
    }
    return quad;
}

// A texture coordinate: 0 on a page whose size is unknown (no texture and
// no size line), so that nothing divides by zero.
float atlasCoordinate(int position, int pageSize) {
    return pageSize > 0 ? static_cast<float>(position) / static_cast<float>(pageSize) : 0.0f;
}

std::string atlasImagePath(const char* directory, const skAtlasText& name) {
    std::string path = directory != nullptr ? directory : "";
    // Joins data and hero.png as data/hero.png, adds no second slash after data/, and leaves a
    // name without a directory bare, without a leading slash.
    if (!path.empty() && path.back() != '/' && path.back() != '\\') {
        path += '/';
    }
    path.append(name.begin, name.length());
    return path;
}

// The block's header after its name line; false on a malformed line.
bool readAtlasPageHeader(skAtlasLineReader* reader, skAtlasPage* page) {
    skAtlasText values[4];
    // The size line is optional and told apart by its two values: after 512, 512 the next tuple is
    // the format, while a single value already is the format.
    int count = reader->readTuple(values);
    if (count == 2) {
        page->width = skAtlasText_toInt(values[0]);
        page->height = skAtlasText_toInt(values[1]);
        count = reader->readTuple(values);
    }
    if (count == 0) {
        return false;
    }
    page->format =
        static_cast<skAtlasFormat>(skAtlasText_indexOf(values[0], kAtlasFormatNames, kAtlasNameCount));

    const int filters = reader->readTuple(values);
    if (filters == 0) {
        return false;
    }
    page->minFilter =
        static_cast<skAtlasFilter>(skAtlasText_indexOf(values[0], kAtlasFilterNames, kAtlasNameCount));
    // A line naming one filter leaves the other unknown.
    page->magFilter =
        filters > 1
            ? static_cast<skAtlasFilter>(skAtlasText_indexOf(values[1], kAtlasFilterNames, kAtlasNameCount))
            : SK_ATLAS_UNKNOWN_FILTER;

    skAtlasText repeat;
    if (!reader->readValue(&repeat)) {
        return false;
    }
    page->uWrap = SK_ATLAS_CLAMP_TO_EDGE;
    page->vWrap = SK_ATLAS_CLAMP_TO_EDGE;
    if (!repeat.isPrefixOf("none")) {
        // Both axes start clamped. One letter sets one axis, x for u and y for v, and xy sets
        // both; another value leaves the clamping.
        if (repeat.length() == 1) {
            if (*repeat.begin == 'x') {
                page->uWrap = SK_ATLAS_REPEAT;
            } else if (*repeat.begin == 'y') {
                page->vWrap = SK_ATLAS_REPEAT;
            }
        } else if (repeat.isPrefixOf("xy")) {
            page->uWrap = SK_ATLAS_REPEAT;
            page->vWrap = SK_ATLAS_REPEAT;
        }
    }
    return true;
}

// The region's lines after its name line; false on a malformed line.
bool readAtlasRegion(skAtlasLineReader* reader, skAtlasRegion* region) {
    skAtlasText values[4];
    skAtlasText rotate;
    if (!reader->readValue(&rotate)) {
        return false;
    }
    region->rotate = rotate.isPrefixOf("true") ? 1 : 0;

    if (reader->readTuple(values) != 2) {
        return false;
    }
    region->x = skAtlasText_toInt(values[0]);
    region->y = skAtlasText_toInt(values[1]);
    if (reader->readTuple(values) != 2) {
        return false;
    }
    region->width = skAtlasText_toInt(values[0]);
    region->height = skAtlasText_toInt(values[1]);

    const skAtlasPage* page = region->page;
    // Wide arithmetic: positions and sizes come from the file.
    const long long right =
        static_cast<long long>(region->x) + (region->rotate ? region->height : region->width);
    const long long top =
        static_cast<long long>(region->y) + (region->rotate ? region->width : region->height);
    // Example for a 100 by 100 page: a rotated region at 10, 20 of size 30 by 50 lies on its side,
    // so right is 60 and top is 50, giving u 0.1, v 0.2, u2 0.6 and v2 0.5.
    region->u = atlasCoordinate(region->x, page->width);
    region->v = atlasCoordinate(region->y, page->height);
    region->u2 = page->width > 0 ? static_cast<float>(right) / static_cast<float>(page->width) : 0.0f;
    region->v2 = page->height > 0 ? static_cast<float>(top) / static_cast<float>(page->height) : 0.0f;

    int count = reader->readTuple(values);
    if (count == 0) {
        return false;
    }
    // Splits and pads are optional and recognized by having four values. Three tuples of 4, 4 and
    // 2 values are splits, pads and original size; 4 and 2 are splits and size; 2 alone is the
    // size. Pads thus cannot come without splits.
    if (count == 4) {
        region->splits = copyAtlasQuad(values);
        count = reader->readTuple(values);
        if (count == 0) {
            return false;
        }
        if (count == 4) {
            region->pads = copyAtlasQuad(values);
            count = reader->readTuple(values);
            if (count == 0) {
                return false;
            }
        }
    }
    region->originalWidth = skAtlasText_toInt(values[0]);
    // A tuple with one value leaves the second at 0 rather than at what an earlier tuple left in
    // values.
    region->originalHeight = count > 1 ? skAtlasText_toInt(values[1]) : 0;

    count = reader->readTuple(values);
    if (count == 0) {
        return false;
    }
    region->offsetX = skAtlasText_toInt(values[0]);
    region->offsetY = count > 1 ? skAtlasText_toInt(values[1]) : 0;

    skAtlasText index;
    if (!reader->readValue(&index)) {
        return false;
    }
    region->index = skAtlasText_toInt(index);
    return true;
}

}  // namespace

// An out-of-range value gives an empty string, so the result can be used without a null check.
const char* skAtlasFormat_name(int format) {
    return format >= 0 && format < kAtlasNameCount ? kAtlasFormatNames[format] : "";
}

const char* skAtlasFilter_name(int filter) {
    return filter >= 0 && filter < kAtlasNameCount ? kAtlasFilterNames[filter] : "";
}

skAtlas* skAtlas_create(const char* text, int length, const char* directory, void* rendererObject) {
    if (text == nullptr || length < 0) {
        return nullptr;
    }
    auto* self = skNew<skAtlas>();
    if (self == nullptr) {
        return nullptr;
    }
    self->rendererObject = rendererObject;
    // These point at the link to fill next, so the first record and later ones are appended alike
    // and the lists keep the order of the text.
    skAtlasPage** lastPage = &self->pages;
    skAtlasRegion** lastRegion = &self->regions;
    skAtlasPage* page = nullptr;

    skAtlasLineReader reader(text, static_cast<size_t>(length));
    skAtlasText line;
    while (reader.readLine(&line)) {
        if (line.empty()) {
            page = nullptr;
            continue;
        }
        if (page == nullptr) {
            page = skNew<skAtlasPage>();
            page->atlas = self;
            page->name = skCopyTextRange(line.begin, line.length());
            // Linked before its header is read, so that skAtlas_dispose finds and frees it if that
            // fails; regions do the same.
            appendAtlasRecord(&lastPage, page);
            if (!readAtlasPageHeader(&reader, page)) {
                skAtlas_dispose(self);
                return nullptr;
            }
            // Comes after the header, with format, filters and wraps set, and before any region
            // needs the page size.
            skAtlasPage_createTexture(page, atlasImagePath(directory, line).c_str());
            continue;
        }
        auto* region = skNew<skAtlasRegion>();
        region->page = page;
        region->name = skCopyTextRange(line.begin, line.length());
        appendAtlasRecord(&lastRegion, region);
        if (!readAtlasRegion(&reader, region)) {
            skAtlas_dispose(self);
            return nullptr;
        }
    }
    return self;
}

skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject) {
    if (path == nullptr) {
        return nullptr;
    }
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* separator = slash > backslash ? slash : backslash;
    std::string directory;
    if (separator != nullptr) {
        // Takes art from art/hero.atlas. A separator at the very start is kept, so /hero.atlas
        // gives / and not an empty directory.
        directory.assign(path, separator == path ? 1 : static_cast<size_t>(separator - path));
    }
    int length = 0;
    char* contents = skUtil_readFile(path, &length);
    if (contents == nullptr || length <= 0) {
        skMemory_free(contents);
        return nullptr;
    }
    skAtlas* atlas = skAtlas_create(contents, length, directory.c_str(), rendererObject);
    // The records hold copies of the names, so the text is no longer needed, whether or not
    // reading worked.
    skMemory_free(contents);
    return atlas;
}

skAtlasRegion* skAtlas_findRegion(const skAtlas* self, const char* name) {
    if (self == nullptr || name == nullptr) {
        return nullptr;
    }
    // Follows the order of the text, so of several regions with one name, such as frames that
    // differ by index, the first is returned.
    for (skAtlasRegion* region = self->regions; region != nullptr; region = region->next) {
        if (region->name != nullptr && std::strcmp(region->name, name) == 0) {
            return region;
        }
    }
    return nullptr;
}

void skAtlas_dispose(skAtlas* self) {
    if (self == nullptr) {
        return;
    }
    skAtlasPage* page = self->pages;
    while (page != nullptr) {
        skAtlasPage* next = page->next;
        skAtlasPage_disposeTexture(page);
        skMemory_free(page->name);
        skMemory_free(page);
        page = next;
    }
    skAtlasRegion* region = self->regions;
    while (region != nullptr) {
        skAtlasRegion* next = region->next;
        skMemory_free(region->name);
        skMemory_free(region->splits);
        skMemory_free(region->pads);
        skMemory_free(region);
        region = next;
    }
    skMemory_free(self);
}

}  // namespace skel
