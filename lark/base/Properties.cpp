/*
 * Walks a property tree, looks up its values and converts them; they stay text until a getter
 * scans them. The typed getters go through getString, which picks a property by name or under the
 * cursor and replaces a text that is wholly ${name} by a variable from this namespace or an
 * enclosing one. The cursors belong to the namespace, so two walks over the same one disturb each
 * other. Text that cannot be read gives 0 from the integer and float getters, while the vector,
 * color and matrix readers return false and write a fallback.
 */
#include "lark/base/Properties.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/MathBase.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/base/math/Vec4.h"

namespace lark {

namespace {

// Compares characters directly, so the locale plays no part and a negative char is harmless, which
// std::isdigit does not promise.
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string nameForLog(const char* name) {
    return name != nullptr ? printableName(name) : "(current)";
}

// As a "%d" or "%ld" scan, except that a number the type cannot hold (which
// the standard scans leave undefined) gives 0 with a log line.
template <typename Integer>
Integer scanInteger(const char* value, const char* name) {
    if (value == nullptr) {
        return 0;
    }
    char* end = nullptr;
    // strtoll reports overflow through errno but never clears it, so a stale ERANGE would condemn
    // a good value.
    errno = 0;
    const long long scanned = std::strtoll(value, &end, 10);
    // Nothing was scanned: "abc" gives 0 without a log line, whereas "12px" goes on as 12.
    if (end == value) {
        return 0;
    }
    // ERANGE catches what long long cannot hold, the limits what Integer cannot: 3000000000 scans
    // well but gives 0 for a 32-bit int.
    if (errno == ERANGE || scanned < std::numeric_limits<Integer>::min() ||
        scanned > std::numeric_limits<Integer>::max()) {
        log("Properties: '%s' = '%s' is out of range; 0 is used", nameForLog(name).c_str(),
            printableName(value).c_str());
        return 0;
    }
    return static_cast<Integer>(scanned);
}

// An optional "-", a digit, then digits with at most one ".".
bool isNumber(const char* text) {
    if (*text == '-') {
        ++text;
    }
    // A digit must come first, so ".5" and "+5" are text, and so is "1e3" because of its letter;
    // "-0.25" and "5." are numbers.
    if (!isDigit(*text)) {
        return false;
    }
    bool seenDot = false;
    for (++text; *text != '\0'; ++text) {
        if (*text == '.') {
            if (seenDot) {
                return false;
            }
            seenDot = true;
        } else if (!isDigit(*text)) {
            return false;
        }
    }
    return true;
}

}  // namespace

Properties::Properties()
    : _dataIdx(nullptr),
      _data(nullptr),
      _propertiesItr(kBeforeFirst),
      _namespacesItr(kBeforeFirst),
      _parent(nullptr) {}

// The parent is a plain back pointer that variable lookups climb; ownership runs the other way,
// through the parent's _namespaces.
Properties::Properties(const std::string& name, const std::string& id, const std::string& parentID,
                       Properties* parent)
    : _dataIdx(nullptr),
      _data(nullptr),
      _namespace(name),
      _id(id),
      _parentID(parentID),
      _propertiesItr(kBeforeFirst),
      _namespacesItr(kBeforeFirst),
      _parent(parent) {}

Properties::~Properties() = default;

bool Properties::variableReference(const char* text, char (&name)[kVariableNameCapacity]) {
    if (text == nullptr) {
        return false;
    }
    const size_t length = std::strlen(text);
    // "${a}" is the shortest reference; "${}" has no name and stays plain text.
    if (length < 4 || text[0] != '$' || text[1] != '{' || text[length - 1] != '}') {
        return false;
    }
    // The three characters around the name are dropped: "${size}" is 7 long and its name 4. Names
    // of up to 255 characters fit, which leaves one place for the terminator.
    const size_t nameLength = length - 3;
    if (nameLength >= kVariableNameCapacity) {
        return false;
    }
    std::memcpy(name, text + 2, nameLength);
    name[nameLength] = '\0';
    return true;
}

// ---------------------------------------------------------------------------
// Walking

void Properties::rewind() {
    _propertiesItr = kBeforeFirst;
    _namespacesItr = kBeforeFirst;
}

// With two children, the calls give the first, the second, null, then the first again. A child
// comes back with its own cursors wherever an earlier walk left them, so rewind it before relying
// on a full walk.
Properties* Properties::getNextNamespace() {
    _namespacesItr = _namespacesItr == kBeforeFirst ? 0 : _namespacesItr + 1;
    if (_namespacesItr >= _namespaces.size()) {
        _namespacesItr = kBeforeFirst;
        return nullptr;
    }
    return _namespaces[_namespacesItr].get();
}

// Leaves the cursor on the property it names, which is the one that a null name in the getters and
// in setString then means.
const char* Properties::getNextProperty() {
    _propertiesItr = _propertiesItr == kBeforeFirst ? 0 : _propertiesItr + 1;
    if (_propertiesItr >= _properties.size()) {
        _propertiesItr = kBeforeFirst;
        return nullptr;
    }
    return _properties[_propertiesItr].name.c_str();
}

// The namespace itself is not tested, and no cursor moves, so a lookup may be made in the middle
// of a walk.
Properties* Properties::getNamespace(const char* id, bool searchNames, bool recurse) const {
    if (id == nullptr) {
        return nullptr;
    }
    for (const auto& child : _namespaces) {
        const std::string& key = searchNames ? child->_namespace : child->_id;
        if (key == id) {
            return child.get();
        }
        if (recurse) {
            if (Properties* found = child->getNamespace(id, searchNames, true)) {
                return found;
            }
        }
    }
    return nullptr;
}

// Null before a walk starts and again once it has run out, since reaching the end puts the cursor
// back to kBeforeFirst.
const Properties::Property* Properties::currentProperty() const {
    if (_propertiesItr == kBeforeFirst || _propertiesItr >= _properties.size()) {
        return nullptr;
    }
    return &_properties[_propertiesItr];
}

// ---------------------------------------------------------------------------
// Properties

bool Properties::exists(const char* name) const {
    // Unlike in getString, a null name does not mean the current property here, and "${size}" is
    // compared literally.
    if (name == nullptr) {
        return false;
    }
    for (const Property& property : _properties) {
        if (property.name == name) {
            return true;
        }
    }
    return false;
}

// A reference is replaced at two points, in the name asked for and in the value found, but one
// step deep: a variable whose own text is "${other}" comes back as that text. The result points
// into the stored string, so it must not be kept across a change of that property or variable, or
// past the tree's deletion.
const char* Properties::getString(const char* name, const char* defaultValue) const {
    char variable[kVariableNameCapacity];
    if (variableReference(name, variable)) {
        return getVariable(variable, defaultValue);
    }

    const char* value = nullptr;
    if (name != nullptr) {
        for (const Property& property : _properties) {
            if (property.name == name) {
                value = property.value.c_str();
                // Of several properties with the same name the first wins, as it does in
                // setString.
                break;
            }
        }
    } else if (const Property* current = currentProperty()) {
        value = current->value.c_str();
    }
    if (value == nullptr) {
        return defaultValue;
    }
    // With size set to 4, a stored "${size}" returns "4"; with no such variable the caller's
    // default comes back, not the raw text.
    if (variableReference(value, variable)) {
        return getVariable(variable, defaultValue);
    }
    return value;
}

bool Properties::setString(const char* name, const char* value) {
    const char* text = value != nullptr ? value : "";
    if (name == nullptr) {
        if (_propertiesItr == kBeforeFirst || _propertiesItr >= _properties.size()) {
            return false;
        }
        _properties[_propertiesItr].value = text;
        return true;
    }
    for (Property& property : _properties) {
        if (property.name == name) {
            property.value = text;
            return true;
        }
    }
    // Appending keeps the cursor's index right, and a walk in progress still reaches the new
    // property.
    _properties.push_back(Property{name, text});
    return true;
}

// Judges by the number of commas, after variables are replaced, and not by the parts between them:
// "a,b" is VEC2 although parseVec2 refuses it.
Properties::ValueKind Properties::getType(const char* name) const {
    const char* value = getString(name);
    if (value == nullptr) {
        return ValueKind::ABSENT;
    }
    int commas = 0;
    for (const char* p = value; *p != '\0'; ++p) {
        if (*p == ',') {
            ++commas;
        }
    }
    switch (commas) {
        case 0:
            return isNumber(value) ? ValueKind::NUMBER : ValueKind::TEXT;
        case 1:
            return ValueKind::VEC2;
        case 2:
            return ValueKind::VEC3;
        case 3:
            return ValueKind::VEC4;
        // Fifteen commas separate the sixteen numbers of a matrix.
        case 15:
            return ValueKind::MAT4;
        default:
            return ValueKind::TEXT;
    }
}

// ---------------------------------------------------------------------------
// Typed getters

bool Properties::getBool(const char* name, bool defaultValue) const {
    const char* value = getString(name);
    if (value == nullptr) {
        return defaultValue;
    }
    // The match is exact, so "True" and "1" are false; the default serves only when there is no
    // value.
    return std::strcmp(value, "true") == 0;
}

int Properties::getInt(const char* name) const {
    return scanInteger<int>(getString(name), name);
}

long Properties::getLong(const char* name) const {
    return scanInteger<long>(getString(name), name);
}

// As a "%f" scan, except that a number too large for a float gives 0 with
// a log line rather than an infinity.
float Properties::getFloat(const char* name) const {
    const char* value = getString(name);
    if (value == nullptr) {
        return 0.0f;
    }
    char* end = nullptr;
    errno = 0;
    const float scanned = std::strtof(value, &end);
    if (end == value) {
        return 0.0f;
    }
    // strtof may set ERANGE for tiny results too. Testing for infinity as well lets those through,
    // so 1e-50 is not logged while 1e39 gives 0.
    if (errno == ERANGE && std::isinf(scanned)) {
        log("Properties: '%s' = '%s' is out of range; 0 is used", nameForLog(name).c_str(),
            printableName(value).c_str());
        return 0.0f;
    }
    return scanned;
}

bool Properties::getMat4(const char* name, Mat4* out) const {
    if (out == nullptr) {
        log("Properties::getMat4: no matrix to write '%s' into", name != nullptr ? name : "(current)");
        return false;
    }
    const char* value = getString(name);
    if (value != nullptr) {
        // Scanned into a local array first, so a text that fails at the tenth number leaves no
        // half-written matrix in out.
        float m[16];
        const int scanned = std::sscanf(value, "%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f,%f", &m[0],
                                        &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7], &m[8], &m[9], &m[10],
                                        &m[11], &m[12], &m[13], &m[14], &m[15]);
        if (scanned == 16) {
            std::memcpy(out->m, m, sizeof(m));
            return true;
        }
    }
    *out = Mat4::IDENTITY;
    return false;
}

// A missing property reaches the parser as null, so out is zeroed and the answer is false; the
// getters below pass it on likewise.
bool Properties::getVec2(const char* name, Vec2* out) const {
    return parseVec2(getString(name), out);
}

bool Properties::getVec3(const char* name, Vec3* out) const {
    return parseVec3(getString(name), out);
}

bool Properties::getVec4(const char* name, Vec4* out) const {
    return parseVec4(getString(name), out);
}

bool Properties::getQuaternionFromAxisAngle(const char* name, Quaternion* out) const {
    return parseAxisAngle(getString(name), out);
}

bool Properties::getColor(const char* name, Vec3* out) const {
    return parseColor(getString(name), out);
}

bool Properties::getColor(const char* name, Vec4* out) const {
    return parseColor(getString(name), out);
}

// ---------------------------------------------------------------------------
// Variables

const char* Properties::getVariable(const char* name, const char* defaultValue) const {
    if (name == nullptr) {
        return defaultValue;
    }
    for (const Properties* level = this; level != nullptr; level = level->_parent) {
        if (level->_variables) {
            for (const Property& variable : *level->_variables) {
                if (variable.name == name) {
                    return variable.value.c_str();
                }
            }
        }
    }
    return defaultValue;
}

void Properties::setVariable(const char* name, const char* value) {
    if (name == nullptr) {
        return;
    }
    const char* text = value != nullptr ? value : "";
    Property* outermost = nullptr;
    // The climb continues to the root after a match, and each outer match replaces the inner one.
    // If both this namespace and its grandparent define size, the grandparent's changes, and
    // getVariable here still returns the nearer, unchanged value.
    for (Properties* level = this; level != nullptr; level = level->_parent) {
        if (level->_variables) {
            for (Property& variable : *level->_variables) {
                if (variable.name == name) {
                    outermost = &variable;
                    break;
                }
            }
        }
    }
    if (outermost != nullptr) {
        outermost->value = text;
        return;
    }
    // The list is made at the first definition, which is why the searches test the pointer before
    // they walk it.
    if (!_variables) {
        _variables = std::make_unique<PropertyList>();
    }
    _variables->push_back(Property{name, text});
}

// ---------------------------------------------------------------------------
// Parsers

bool Properties::parseVec2(const char* str, Vec2* out) {
    float x = 0.0f;
    float y = 0.0f;
    // The scan skips white space before a number but not before a comma: "1, 2" is accepted, "1
    // ,2" stops after one number.
    if (str != nullptr && std::sscanf(str, "%f,%f", &x, &y) == 2) {
        if (out != nullptr) {
            out->set(x, y);
        }
        return true;
    }
    if (out != nullptr) {
        out->set(0.0f, 0.0f);
    }
    return false;
}

bool Properties::parseVec3(const char* str, Vec3* out) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    if (str != nullptr && std::sscanf(str, "%f,%f,%f", &x, &y, &z) == 3) {
        if (out != nullptr) {
            out->set(x, y, z);
        }
        return true;
    }
    // A partial match is dropped whole: "1,2" leaves zeros in out, not 1 and 2.
    if (out != nullptr) {
        out->set(0.0f, 0.0f, 0.0f);
    }
    return false;
}

bool Properties::parseVec4(const char* str, Vec4* out) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
    if (str != nullptr && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &w) == 4) {
        if (out != nullptr) {
            out->set(x, y, z, w);
        }
        return true;
    }
    if (out != nullptr) {
        out->set(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return false;
}

bool Properties::parseAxisAngle(const char* str, Quaternion* out) {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float degrees = 0.0f;
    if (str != nullptr && std::sscanf(str, "%f,%f,%f,%f", &x, &y, &z, &degrees) == 4) {
        if (out != nullptr) {
            // The text gives degrees and the quaternion takes radians: "0,1,0,90" is a quarter
            // turn about y, about 1.5708.
            out->set(Vec3(x, y, z), degrees * kDegreesToRadians);
        }
        return true;
    }
    if (out != nullptr) {
        // Falls back to the identity rotation, whose w is 1, so a caller that ignores the answer
        // gets no turn.
        out->set(0.0f, 0.0f, 0.0f, 1.0f);
    }
    return false;
}

bool Properties::parseColor(const char* str, Vec3* out) {
    unsigned int color = 0;
    // The length test keeps the two color forms apart: this one takes "#" and six characters, so
    // the form with alpha is refused.
    if (str != nullptr && std::strlen(str) == 7 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1) {
        if (out != nullptr) {
            // "#FF8000" scans to 0xFF8000, whose bytes 255, 128 and 0 become 1, about 0.502, and
            // 0.
            out->set(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f);
        }
        return true;
    }
    if (out != nullptr) {
        out->set(0.0f, 0.0f, 0.0f);
    }
    return false;
}

bool Properties::parseColor(const char* str, Vec4* out) {
    unsigned int color = 0;
    if (str != nullptr && std::strlen(str) == 9 && str[0] == '#' && std::sscanf(str + 1, "%x", &color) == 1) {
        if (out != nullptr) {
            // Alpha takes the lowest byte here, so red moves up to bit 24: "#FF000080" is red with
            // an alpha of about 0.502.
            out->set(static_cast<float>((color >> 24) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(color & 0xFF) / 255.0f);
        }
        return true;
    }
    if (out != nullptr) {
        // The fallback has zero alpha too, unlike a parsed "#000000FF".
        out->set(0.0f, 0.0f, 0.0f, 0.0f);
    }
    return false;
}

}  // namespace lark
