/*
 * Turns the dictionaries of a sprite sheet into checked Metadata and Frame values. readMetadata
 * has to run first, since the format it finds decides which keys readFrame looks up. In readFrame
 * a single KeyReader passes through readGeometry, checkGeometry and, in format 3, readAliases; it
 * remembers the first failure, so the steps need no test after each key and one check of ok()
 * decides whether the entry becomes a frame. readExtras works with readers of its own, so a
 * malformed anchor or polygon costs that extra and not the frame.
 */
#include "lark/scene/SpriteSheetReader.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/GeometryText.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteSheetPolygon.h"
#include "lark/scene/SpriteSheetText.h"

namespace lark {
namespace spriteSheet {
namespace {

bool isScalar(const Value& value) {
    switch (value.getType()) {
        case Value::Type::BYTE:
        case Value::Type::INTEGER:
        case Value::Type::UNSIGNED:
        case Value::Type::FLOAT:
        case Value::Type::DOUBLE:
        case Value::Type::BOOLEAN:
        case Value::Type::STRING:
            return true;
        default:
            return false;
    }
}

// Needed besides the text checks: 1e999 has the form of a number but lies beyond the range of a
// float.
bool finite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Reads the keys of one dictionary by kind. A missing key reads as zero,
// false or empty unless the caller requires it; a key of the wrong kind, a
// required key that is missing and text of the wrong form fail, and the
// first failure is kept as the problem.
class KeyReader {
public:
    explicit KeyReader(const ValueMap& map) : _map(map) {}

    float number(const char* key, bool required) {
        const Value* value = numeric(key, required);
        return value == nullptr ? 0.0f : value->asFloat();
    }
    int integer(const char* key) {
        const Value* value = numeric(key, false);
        return value == nullptr ? 0 : value->asInt();
    }
    // Any scalar kind will do here, a number or text included, whereas a list or dictionary fails
    // and reads as false.
    bool flag(const char* key) {
        const Value* value = find(key, false);
        if (value == nullptr) return false;
        if (!isScalar(*value)) return wrongKind(key, false);
        return value->asBool();
    }
    // Stricter than number(): only a real string is taken, so a file name stored as an integer
    // fails rather than being converted.
    std::string text(const char* key, bool required) {
        const Value* value = find(key, required);
        if (value == nullptr) return std::string();
        if (value->getType() != Value::Type::STRING) return wrongKind(key, std::string());
        return value->asString();
    }
    Vec2 point(const char* key, bool required) {
        const std::string braces = bracedText(key, required, 1);
        return braces.empty() ? Vec2::ZERO : pointFromString(braces);
    }
    Size size(const char* key, bool required) {
        const std::string braces = bracedText(key, required, 1);
        return braces.empty() ? Size::ZERO : sizeFromString(braces);
    }
    Rect rect(const char* key, bool required) {
        const std::string braces = bracedText(key, required, 2);
        return braces.empty() ? Rect::ZERO : rectFromString(braces);
    }
    bool has(const char* key) const { return _map.find(key) != _map.end(); }

    bool ok() const { return _problem.empty(); }
    const std::string& problem() const { return _problem; }
    void fail(const std::string& problem) {
        if (_problem.empty()) _problem = problem;
    }

private:
    const Value* find(const char* key, bool required) {
        auto found = _map.find(key);
        if (found == _map.end()) {
            if (required) fail(std::string("\"") + key + "\" is missing");
            return nullptr;
        }
        return &found->second;
    }
    // A number, or text that is one.
    const Value* numeric(const char* key, bool required) {
        const Value* value = find(key, required);
        if (value == nullptr) return nullptr;
        const Value::Type type = value->getType();
        // BOOLEAN is a scalar but no number here. Text has to be a number from end to end: "12"
        // and " 1.5e2 " pass, "12px" fails.
        const bool number = isScalar(*value) && type != Value::Type::BOOLEAN &&
                            (type != Value::Type::STRING || isNumber(value->asString()));
        return number ? value : wrongKind<const Value*>(key, nullptr);
    }
    template <typename T>
    T wrongKind(const char* key, T fallback) {
        fail(std::string("\"") + key + "\" is of the wrong kind");
        return fallback;
    }
    std::string bracedText(const char* key, bool required, int pairs) {
        const std::string braces = text(key, required);
        // text() gives an empty string in three cases: the key is missing, its value is of another
        // kind, or its text is empty. Only the last needs a new problem; in the second fail() has
        // already recorded one and ignores this call, and in the first has() is false.
        if (braces.empty()) {
            if (has(key)) fail(std::string("\"") + key + "\" is empty");
            return std::string();
        }
        // The form is settled before the text reaches pointFromString, sizeFromString or
        // rectFromString, so those see braces with the right count of numbers.
        if (!isBracedNumbers(braces, pairs)) {
            fail(std::string("\"") + key + "\" is not of the form " +
                 (pairs == 1 ? "{a,b}" : "{{x,y},{w,h}}"));
            return std::string();
        }
        return braces;
    }

    // A reference and not a copy: the dictionary has to outlive the reader and the pointers find()
    // returns into it.
    const ValueMap& _map;
    std::string _problem;
};

// Copies the keys of one format into the frame without stopping at a failure; whatever failed is
// left as zero or false, and the caller learns of it from keys. The default branch is format 3, as
// readMetadata lets no format beyond 0 to 3 through.
void readGeometry(KeyReader& keys, int format, Frame* out) {
    switch (format) {
        case 0: {
            // One statement per key fixes the order of reading, and with it which of several bad
            // keys is reported; function arguments are evaluated in no set order.
            const float x = keys.number("x", true);
            const float y = keys.number("y", true);
            const float width = keys.number("width", true);
            const float height = keys.number("height", true);
            out->rect = Rect(x, y, width, height);
            out->offset = Vec2(keys.number("offsetX", false), keys.number("offsetY", false));
            // Older tools wrote negative original sizes; the magnitude counts.
            const int64_t originalWidth = keys.integer("originalWidth");
            const int64_t originalHeight = keys.integer("originalHeight");
            // The magnitude is taken in 64 bits because that of the lowest int, 2147483648, does
            // not fit an int.
            out->originalSize = Size(static_cast<float>(std::llabs(originalWidth)),
                                     static_cast<float>(std::llabs(originalHeight)));
            break;
        }
        case 1:
        case 2:
            out->rect = keys.rect("frame", true);
            out->offset = keys.point("offset", false);
            out->originalSize = keys.size("sourceSize", false);
            // In format 1 the && stops before the key is read, so a "rotated" of the wrong kind
            // cannot fail the entry there.
            out->rotated = format == 2 && keys.flag("rotated");
            break;
        default: {
            const Size spriteSize = keys.size("spriteSize", true);
            const Rect textureRect = keys.rect("textureRect", true);
            // Only the origin of textureRect is used: {{10,20},{32,16}} with a spriteSize of
            // {30,16} gives the rect (10, 20, 30, 16).
            out->rect = Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height);
            out->rotated = keys.flag("textureRotated");
            out->offset = keys.point("spriteOffset", false);
            out->originalSize = keys.size("spriteSourceSize", false);
            break;
        }
    }
}

// The region must be a real one inside the texture; a rotated region lies
// in the texture with its width and height swapped.
void checkGeometry(KeyReader& keys, const Frame& frame, const Size& textureSize) {
    if (!keys.ok()) return;
    const Rect& r = frame.rect;
    // This test comes first because an ordered comparison with NaN is false: a NaN size would pass
    // both the negative and the bounds test below.
    if (!finite(r) || !std::isfinite(frame.offset.x) || !std::isfinite(frame.offset.y) ||
        !std::isfinite(frame.originalSize.width) || !std::isfinite(frame.originalSize.height)) {
        keys.fail("a value is not finite");
    } else if (r.size.width < 0.0f || r.size.height < 0.0f || frame.originalSize.width < 0.0f ||
               frame.originalSize.height < 0.0f) {
        keys.fail("a size is negative");
    } else {
        // A 30 x 50 frame at (90, 0) in a 128 x 128 texture fits when upright, reaching 120, but
        // not when rotated, as it then reaches 140.
        const float across = frame.rotated ? r.size.height : r.size.width;
        const float down = frame.rotated ? r.size.width : r.size.height;
        if (r.origin.x < 0.0f || r.origin.y < 0.0f || r.origin.x + across > textureSize.width ||
            r.origin.y + down > textureSize.height) {
            char region[160];
            std::snprintf(region, sizeof(region),
                          "the region (%g, %g, %g x %g) is outside the %g x %g texture", r.origin.x,
                          r.origin.y, across, down, textureSize.width, textureSize.height);
            keys.fail(region);
        }
    }
}

void readAliases(const std::string& sheetLabel, const std::string& name, const ValueMap& entry,
                 KeyReader& keys, Frame* out) {
    auto found = entry.find("aliases");
    if (found == entry.end()) return;
    // A list of the wrong kind fails the whole frame through keys, while a single bad alias inside
    // a proper list is only dropped.
    if (found->second.getType() != Value::Type::VECTOR) {
        keys.fail("\"aliases\" is of the wrong kind");
        return;
    }
    for (const Value& alias : found->second.asValueVector()) {
        if (alias.getType() != Value::Type::STRING || alias.asString().empty()) {
            log("SpriteFrameCache: %s: frame \"%s\": an alias that is not a name is ignored",
                printableName(sheetLabel).c_str(), printableName(name).c_str());
            continue;
        }
        out->aliases.push_back(alias.asString());
    }
}

// The anchor and the polygon are extras: when they are malformed the frame
// stays, without them.
void readExtras(const std::string& sheetLabel, const std::string& name, const ValueMap& entry,
                const Metadata& metadata, Frame* out) {
    KeyReader anchor(entry);
    if (anchor.has("anchor")) {
        const Vec2 point = anchor.point("anchor", true);
        if (anchor.ok() && std::isfinite(point.x) && std::isfinite(point.y)) {
            out->hasAnchor = true;
            out->anchor = point;
        } else {
            log("SpriteFrameCache: %s: frame \"%s\" has no anchor: %s", printableName(sheetLabel).c_str(),
                printableName(name).c_str(),
                anchor.ok() ? "a value is not finite" : anchor.problem().c_str());
        }
    }

    KeyReader lists(entry);
    if (!lists.has("vertices")) return;
    PolygonLists text;
    text.vertices = lists.text("vertices", true);
    text.verticesUV = lists.text("verticesUV", false);
    text.triangles = lists.text("triangles", false);
    std::string problem = lists.problem();
    // The texture coordinates are measured against the metadata "size" and not the loaded texture.
    // A sheet without that key has a zero size here, so its polygons are dropped and its frames
    // keep their quads. The original size must have been read by now.
    if (problem.empty() &&
        buildPolygon(text, out->originalSize, metadata.textureSize,
                     Director::getInstance()->getContentScaleFactor(), &out->polygon, &problem)) {
        out->hasPolygon = true;
        return;
    }
    log("SpriteFrameCache: %s: frame \"%s\" keeps its quad, its polygon is dropped: %s",
        printableName(sheetLabel).c_str(), printableName(name).c_str(), problem.c_str());
}

}  // namespace

bool readMetadata(const ValueMap& sheet, const std::string& sheetLabel, Metadata* out) {
    *out = Metadata();
    auto found = sheet.find("metadata");
    // The defaults are already in place, so a sheet without metadata is read as format 0.
    if (found == sheet.end()) return true;
    if (found->second.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s: \"metadata\" is not a dictionary, the sheet is skipped",
            printableName(sheetLabel).c_str());
        return false;
    }
    const ValueMap& metadata = found->second.asValueMap();
    KeyReader format(metadata);
    // A missing "format" reads as 0 as well. This reader serves this one key because its failure
    // skips the sheet, unlike those of the readers below.
    out->format = format.integer("format");
    if (!format.ok()) {
        log("SpriteFrameCache: %s: %s, the sheet is skipped", printableName(sheetLabel).c_str(),
            format.problem().c_str());
        return false;
    }
    if (out->format < 0 || out->format > 3) {
        log("SpriteFrameCache: %s: format %d is not known, the sheet is skipped",
            printableName(sheetLabel).c_str(), out->format);
        return false;
    }

    // The other keys only refine the sheet; a bad one is ignored.
    KeyReader size(metadata);
    const Size textureSize = size.size("size", false);
    if (size.ok() && std::isfinite(textureSize.width) && std::isfinite(textureSize.height)) {
        out->textureSize = textureSize;
    } else {
        log("SpriteFrameCache: %s: the metadata size is ignored: %s", printableName(sheetLabel).c_str(),
            size.ok() ? "a value is not finite" : size.problem().c_str());
    }
    KeyReader names(metadata);
    out->textureFileName = names.text("textureFileName", false);
    const std::string pixelFormat = names.text("pixelFormat", false);
    out->pixelFormat = pixelFormatForName(pixelFormat);
    if (!names.ok()) {
        log("SpriteFrameCache: %s: %s, ignored", printableName(sheetLabel).c_str(), names.problem().c_str());
    }
    return true;
}

bool readFrame(const std::string& sheetLabel, const std::string& name, const Value& entry,
               const Metadata& metadata, const Size& textureSizeInPixels, Detail detail, Frame* out) {
    *out = Frame();
    if (entry.getType() != Value::Type::MAP) {
        log("SpriteFrameCache: %s: frame \"%s\" is skipped: its entry is not a dictionary",
            printableName(sheetLabel).c_str(), printableName(name).c_str());
        return false;
    }
    const ValueMap& map = entry.asValueMap();
    KeyReader keys(map);
    // The steps depend on this order: checkGeometry judges what readGeometry stored, and
    // readAliases can still fail the entry, so it runs before the test of ok(). When false is
    // returned, the frame may be partly filled and must not be used.
    readGeometry(keys, metadata.format, out);
    checkGeometry(keys, *out, textureSizeInPixels);
    if (metadata.format == 3) readAliases(sheetLabel, name, map, keys, out);
    if (!keys.ok()) {
        log("SpriteFrameCache: %s: frame \"%s\" is skipped: %s", printableName(sheetLabel).c_str(),
            printableName(name).c_str(), keys.problem().c_str());
        return false;
    }
    if (metadata.format == 3 && detail == Detail::Full) readExtras(sheetLabel, name, map, metadata, out);
    return true;
}

// Matches the whole name with regard to case, so "rgba8888" gives NONE. Some formats have two
// names: "A8" and "ALPHA" both give A8.
PixelFormat pixelFormatForName(const std::string& name) {
    static const struct {
        const char* name;
        PixelFormat format;
    } kNames[] = {
        {"RGBA8888", PixelFormat::RGBA8888}, {"RGB888", PixelFormat::RGB888},
        {"RGB565", PixelFormat::RGB565},     {"A8", PixelFormat::A8},
        {"ALPHA", PixelFormat::A8},          {"I8", PixelFormat::I8},
        {"AI88", PixelFormat::AI88},         {"ALPHA_INTENSITY", PixelFormat::AI88},
        {"RGBA4444", PixelFormat::RGBA4444}, {"RGB5A1", PixelFormat::RGB5A1},
        {"RGBA5551", PixelFormat::RGB5A1},
    };
    for (const auto& entry : kNames) {
        if (name == entry.name) return entry.format;
    }
    return PixelFormat::NONE;
}

}  // namespace spriteSheet
}  // namespace lark
