// Property files: nested, named blocks of name/value properties.
//
// A file is a tree of namespaces, each written as
//
//     material m1 : base {        // namespace name, id, optional parent id
//         ${size} = 4             // a variable, looked up when values are read
//         diffuse = 1, 0, 0, 1
//         pass p1 { ... }
//     }
//
// A namespace with a parent id starts as a copy of that base and its own
// properties and children are merged over it. Values are text; the typed
// getters scan them on demand. createNonRefCounted hands the caller a tree
// it deletes itself (deleting a namespace deletes its subtree); material
// files are read through it. Main thread only.
//
// Three guards keep hostile files finite: namespaces nest at most
// kMaxNamespaceDepth levels (deeper files are refused as a whole); an
// inheritance that refers back to itself, directly or through a chain of
// bases or a base that contains it, is skipped with a log line; and a file
// whose inheritance would take more than kMaxInheritanceSteps steps (bases
// resolved and namespaces copied: every base is resolved again each time it
// is met, so a small file can ask for exponential work) is refused as a
// whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace lark {

class Data;
class Mat4;
class Quaternion;
class Vec2;
class Vec3;
class Vec4;

class Properties {
public:
    enum class ValueKind : int32_t {
        ABSENT = 0,
        TEXT = 1,
        NUMBER = 2,
        VEC2 = 3,
        VEC3 = 4,
        VEC4 = 5,
        MAT4 = 6,
    };

    // Deepest nesting of namespaces a file may have (top-level namespaces
    // are at level 1), also after inheritance has copied bases in.
    static constexpr int kMaxNamespaceDepth = 64;

    // Far above what a material file with dozens of inheriting namespaces
    // takes (a few hundred steps).
    static constexpr size_t kMaxInheritanceSteps = 50000;

    // url is a file name, optionally followed by "#" and a path of ids
    // ("file#m1/t1"); with a path, the result is a copy of the namespace it
    // names. Null for an empty url, a path that names nothing or a file
    // nested too deeply; a missing or empty file gives an empty tree. The
    // file is read through the installed FileLoader; without one it reads
    // as missing.
    static Properties* createNonRefCounted(const std::string& url);

    ~Properties();
    Properties(const Properties&) = delete;
    Properties& operator=(const Properties&) = delete;

    // Walking: both cursors start before the first element; a walk that
    // passes the end returns null once and then starts over.
    void rewind();
    Properties* getNextNamespace();
    const char* getNextProperty();

    const char* getNamespace() const { return _namespace.c_str(); }
    const char* getId() const { return _id.c_str(); }
    // Depth-first, pre-order search of the children by id (or by namespace
    // name when searchNames); a child's subtree is searched before the next
    // sibling when recurse.
    Properties* getNamespace(const char* id, bool searchNames = false, bool recurse = true) const;

    // A null name means the property under the cursor throughout.
    bool exists(const char* name) const;
    // Values and names of the form ${name} are replaced by the variable.
    const char* getString(const char* name = nullptr, const char* defaultValue = nullptr) const;
    // Replaces the first property of that name or appends one; with a null
    // name replaces the current one (false when there is none). A null
    // value is stored as the empty text.
    bool setString(const char* name, const char* value);
    ValueKind getType(const char* name = nullptr) const;

    bool getBool(const char* name = nullptr, bool defaultValue = false) const;
    int getInt(const char* name = nullptr) const;
    long getLong(const char* name = nullptr) const;
    float getFloat(const char* name = nullptr) const;
    // Sixteen comma-separated numbers, column by column; identity and false
    // otherwise. out is required.
    bool getMat4(const char* name, Mat4* out) const;
    bool getVec2(const char* name, Vec2* out) const;
    bool getVec3(const char* name, Vec3* out) const;
    bool getVec4(const char* name, Vec4* out) const;
    // "x, y, z, degrees": the rotation about that axis.
    bool getQuaternionFromAxisAngle(const char* name, Quaternion* out) const;
    // "#RRGGBB" into a Vec3, "#RRGGBBAA" into a Vec4, components in 0..1.
    bool getColor(const char* name, Vec3* out) const;
    bool getColor(const char* name, Vec4* out) const;

    // Reading finds the nearest definition (this namespace, then its
    // parents); setting changes the outermost existing one, or defines the
    // variable here.
    const char* getVariable(const char* name, const char* defaultValue = nullptr) const;
    void setVariable(const char* name, const char* value);

    // Each accepts a null text (not accepted) and a null out (only the
    // answer is given). Scans stop at the first character that does not
    // fit, so trailing text is ignored.
    static bool parseVec2(const char* str, Vec2* out);
    static bool parseVec3(const char* str, Vec3* out);
    static bool parseVec4(const char* str, Vec4* out);
    static bool parseAxisAngle(const char* str, Quaternion* out);
    static bool parseColor(const char* str, Vec3* out);
    static bool parseColor(const char* str, Vec4* out);

private:
    struct Property {
        std::string name;
        std::string value;
    };
    // Deques, so that texts handed out by getString stay put while other
    // properties are appended.
    using PropertyList = std::deque<Property>;

    // Cursor value for "before the first element".
    static constexpr size_t kBeforeFirst = static_cast<size_t>(-1);
    // Variable names are copied into a buffer of this size.
    static constexpr size_t kVariableNameCapacity = 256;

    // True when the whole text is "${name}"; the name goes into the buffer.
    // A name that does not fit makes the text a plain one.
    static bool variableReference(const char* text, char (&name)[kVariableNameCapacity]);

    // Shared by the steps of one inheritance pass.
    struct Inheritance;

    Properties();
    Properties(const std::string& name, const std::string& id, const std::string& parentID,
               Properties* parent);

    // Reading the file (PropertiesFile.cpp).
    bool readProperties(int depth);
    void skipWhiteSpace();
    void readLine(char* line, size_t capacity);
    bool eof() const;
    bool readChildBody(Properties* child, int depth);
    void finishParsing();

    // Inheritance, copies and clones (PropertiesFile.cpp).
    void resolveInheritance(Inheritance* pass);
    void resolveBase(Inheritance* pass, Properties* derived);
    void mergeWith(Properties* overrides);
    std::unique_ptr<Properties> deepCopy(Properties* parent) const;
    Properties* clone() const;
    int level() const;
    int heightBelow() const;
    // This namespace and all below it.
    size_t subtreeSize() const;
    bool contains(const Properties* node) const;

    const Property* currentProperty() const;

    // The cursor into the text and the text itself, shared by every
    // namespace of one parse; null once parsing is over.
    int64_t* _dataIdx;
    Data* _data;
    std::string _namespace;
    std::string _id;
    std::string _parentID;
    PropertyList _properties;
    size_t _propertiesItr;
    std::vector<std::unique_ptr<Properties>> _namespaces;
    size_t _namespacesItr;
    std::unique_ptr<PropertyList> _variables;
    Properties* _parent;
};

}  // namespace lark
