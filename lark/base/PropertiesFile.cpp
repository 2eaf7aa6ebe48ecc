// Reading property files: the URL, the line parser, inheritance between
// namespaces and the copies it makes.
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "lark/base/Data.h"
#include "lark/base/FileLoader.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/Properties.h"

namespace lark {

namespace {

// One line of the file (longer lines are read in pieces of this less one).
constexpr size_t kLineCapacity = 2048;
// Bases being resolved for bases at once (a : b, b : c, ... counts one per
// colon). Real files use two or three; the cap bounds both the recursion
// and the work, since every base is resolved again each time it is met.
constexpr int kMaxBaseChain = 32;

bool isWhiteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

void trimTrailing(char* text) {
    size_t length = std::strlen(text);
    while (length > 0 && isWhiteSpace(text[length - 1])) {
        text[--length] = '\0';
    }
}

char* trim(char* text) {
    while (isWhiteSpace(*text)) {
        ++text;
    }
    trimTrailing(text);
    return text;
}

bool startsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// A line inside a block comment closes it when it begins with "*/" or,
// trailing white space aside, ends with it.
bool closesComment(const char* line) {
    if (startsWith(line, "*/")) {
        return true;
    }
    size_t length = std::strlen(line);
    while (length > 0 && isWhiteSpace(line[length - 1])) {
        --length;
    }
    return length >= 2 && line[length - 2] == '*' && line[length - 1] == '/';
}

}  // namespace

// Every node currently having its base resolved, outermost first. A node
// met again while on this stack is part of a cycle.
struct Properties::Inheritance {
    std::vector<Properties*> resolving;
    // How many of them are there as the base of another.
    int baseChain = 0;
    // Bases resolved and namespaces copied so far; past the limit nothing
    // more is resolved and the file is refused.
    size_t steps = 0;
    bool exhausted = false;
    std::string url;
    // Each reason a namespace's inheritance was skipped, by its id: a base
    // met again and again (and every copy of it) is reported once.
    std::unordered_set<std::string> reported;

    bool firstReport(const char* reason, const Properties* node) {
        return reported.insert(std::string(reason) + '\n' + node->_id).second;
    }

    // Counts `count` more steps; false (once with a log line) past the limit.
    bool take(size_t count) {
        if (!exhausted && count <= kMaxInheritanceSteps - steps) {
            steps += count;
            return true;
        }
        if (!exhausted) {
            log("Properties: the inheritance in '%s' takes more than %zu steps; the file is refused",
                printableName(url).c_str(), kMaxInheritanceSteps);
        }
        exhausted = true;
        return false;
    }
};

// ---------------------------------------------------------------------------
// Creation

Properties* Properties::createNonRefCounted(const std::string& url) {
    if (url.empty()) {
        return nullptr;
    }

    std::string fileName = url;
    std::vector<std::string> namespacePath;
    const size_t hash = url.rfind('#');
    if (hash != std::string::npos) {
        fileName = url.substr(0, hash);
        const std::string path = url.substr(hash + 1);
        size_t start = 0;
        while (true) {
            const size_t slash = path.find('/', start);
            namespacePath.push_back(
                path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
            if (slash == std::string::npos) {
                break;
            }
            start = slash + 1;
        }
    }

    // Without a loader the file reads as missing: an empty text.
    Data data;
    if (FileLoader* loader = FileLoader::getInstalled()) {
        data = loader->getDataFromFile(fileName);
    } else {
        log("Properties: no file loader is installed to read '%s'", printableName(fileName).c_str());
    }

    auto* root = new Properties();
    int64_t readPosition = 0;
    root->_data = &data;
    root->_dataIdx = &readPosition;
    const bool parsed = root->readProperties(0);
    root->finishParsing();
    if (!parsed) {
        log("Properties: '%s' nests namespaces deeper than %d levels; the file is refused",
            printableName(fileName).c_str(), kMaxNamespaceDepth);
        delete root;
        return nullptr;
    }

    Inheritance pass;
    pass.url = url;
    root->resolveInheritance(&pass);
    if (pass.exhausted) {
        delete root;
        return nullptr;
    }

    if (namespacePath.empty()) {
        return root;
    }
    Properties* found = root;
    for (const std::string& segment : namespacePath) {
        Properties* match = nullptr;
        for (const auto& child : found->_namespaces) {
            if (child->_id == segment) {
                match = child.get();
                break;
            }
        }
        if (match == nullptr) {
            delete root;
            return nullptr;
        }
        found = match;
    }
    if (found == root) {
        return root;
    }
    Properties* result = found->clone();
    delete root;
    return result;
}

// ---------------------------------------------------------------------------
// Parsing

bool Properties::eof() const {
    return *_dataIdx >= _data->getSize();
}

void Properties::skipWhiteSpace() {
    const unsigned char* bytes = _data->getBytes();
    const int64_t size = _data->getSize();
    while (*_dataIdx < size && isWhiteSpace(static_cast<char>(bytes[*_dataIdx]))) {
        ++*_dataIdx;
    }
}

// Copies up to capacity - 1 bytes of the current line; the read position
// is left on the line feed (or wherever a long line was cut).
void Properties::readLine(char* line, size_t capacity) {
    const unsigned char* bytes = _data->getBytes();
    const int64_t size = _data->getSize();
    size_t length = 0;
    while (length + 1 < capacity && *_dataIdx < size && bytes[*_dataIdx] != '\n') {
        line[length++] = static_cast<char>(bytes[*_dataIdx]);
        ++*_dataIdx;
    }
    line[length] = '\0';
}

bool Properties::readChildBody(Properties* child, int depth) {
    child->_data = _data;
    child->_dataIdx = _dataIdx;
    const bool parsed = child->readProperties(depth);
    child->_data = nullptr;
    child->_dataIdx = nullptr;
    return parsed;
}

void Properties::finishParsing() {
    _data = nullptr;
    _dataIdx = nullptr;
}

// Parses one namespace body from the shared read position. Returns false
// only when namespaces nest too deeply; every other fault just ends the
// body, leaving the rest to the enclosing one.
bool Properties::readProperties(int depth) {
    char line[kLineCapacity];
    bool inComment = false;

    while (true) {
        skipWhiteSpace();
        if (eof()) {
            return true;
        }
        readLine(line, kLineCapacity);

        if (inComment) {
            if (closesComment(line)) {
                inComment = false;
            }
            continue;
        }
        if (startsWith(line, "/*")) {
            inComment = true;
            continue;
        }
        if (startsWith(line, "//")) {
            continue;
        }

        if (std::strchr(line, '=') != nullptr) {
            char* cursor = line;
            while (*cursor == '=') {
                ++cursor;
            }
            if (*cursor == '\0') {
                return true;  // no name
            }
            char* name = cursor;
            while (*cursor != '\0' && *cursor != '=') {
                ++cursor;
            }
            if (*cursor == '\0' || cursor[1] == '\0') {
                return true;  // nothing after the "="
            }
            *cursor = '\0';
            char* value = trim(cursor + 1);
            name = trim(name);
            char variable[kVariableNameCapacity];
            if (variableReference(name, variable)) {
                setVariable(variable, value);
            } else {
                _properties.push_back(Property{name, value});
            }
            continue;
        }

        // A namespace declaration, or a property written without "=".
        trimTrailing(line);
        const size_t length = std::strlen(line);
        const bool opensBlock = std::strchr(line, '{') != nullptr;
        const bool hasParent = std::strchr(line, ':') != nullptr;
        const char* firstClose = std::strchr(line, '}');
        const bool emptyBlock = firstClose != nullptr && length > 0 && firstClose == line + length - 1;

        char* save = nullptr;
        char* name = strtok_r(line, " \t\n{", &save);
        if (name == nullptr) {
            return true;
        }
        name = trim(name);
        if (name[0] == '}') {
            return true;  // end of this namespace
        }
        char* id = strtok_r(nullptr, ":{", &save);
        if (id != nullptr) {
            id = trim(id);
        }
        char* parentID = nullptr;
        if (hasParent) {
            parentID = strtok_r(nullptr, "{", &save);
            if (parentID != nullptr) {
                parentID = trim(parentID);
            }
        }

        bool childFollows = opensBlock;
        if (!opensBlock) {
            skipWhiteSpace();
            if (!eof()) {
                if (_data->getBytes()[*_dataIdx] == '{') {
                    ++*_dataIdx;
                    childFollows = true;
                }
            }
        }
        if (!childFollows) {
            _properties.push_back(Property{name, id != nullptr ? id : ""});
            continue;
        }

        if (depth + 1 > kMaxNamespaceDepth) {
            return false;
        }
        auto child = std::unique_ptr<Properties>(
            new Properties(name, id != nullptr ? id : "", parentID != nullptr ? parentID : "", this));
        // "name {}" on one line is an empty namespace: the rest of its
        // line is not read as a body.
        const bool readBody = !(opensBlock && emptyBlock);
        if (readBody && !readChildBody(child.get(), depth + 1)) {
            return false;
        }
        _namespaces.push_back(std::move(child));
    }
}

// ---------------------------------------------------------------------------
// Inheritance

int Properties::level() const {
    int level = 0;
    for (const Properties* node = _parent; node != nullptr; node = node->_parent) {
        ++level;
    }
    return level;
}

int Properties::heightBelow() const {
    int height = 0;
    for (const auto& child : _namespaces) {
        const int childHeight = 1 + child->heightBelow();
        if (childHeight > height) {
            height = childHeight;
        }
    }
    return height;
}

size_t Properties::subtreeSize() const {
    size_t size = 1;
    for (const auto& child : _namespaces) {
        size += child->subtreeSize();
    }
    return size;
}

bool Properties::contains(const Properties* node) const {
    for (const Properties* ancestor = node->_parent; ancestor != nullptr; ancestor = ancestor->_parent) {
        if (ancestor == this) {
            return true;
        }
    }
    return false;
}

// Resolves the bases of this container's children and, within each, of
// their children.
void Properties::resolveInheritance(Inheritance* pass) {
    // Resolution never adds or removes children of a container that is
    // being walked here (the guards in resolveBase see to that), but the
    // size is re-read each turn all the same.
    for (size_t i = 0; i < _namespaces.size(); ++i) {
        resolveBase(pass, _namespaces[i].get());
    }
}

void Properties::resolveBase(Inheritance* pass, Properties* derived) {
    if (!pass->take(1)) {
        return;
    }
    for (const Properties* node : pass->resolving) {
        if (node == derived) {
            if (pass->firstReport("cycle", derived)) {
                log("Properties: the bases of '%s' in '%s' lead back to it; the inheritance is skipped",
                    derived->_id.c_str(), printableName(pass->url).c_str());
            }
            return;
        }
    }

    pass->resolving.push_back(derived);
    Properties* base = derived->_parentID.empty() ? nullptr : getNamespace(derived->_parentID.c_str());
    if (base == derived) {
        if (pass->firstReport("self", derived)) {
            log("Properties: '%s' in '%s' names itself as its base; the inheritance is skipped",
                derived->_id.c_str(), printableName(pass->url).c_str());
        }
        base = nullptr;
    }
    if (base != nullptr && pass->baseChain >= kMaxBaseChain) {
        if (pass->firstReport("chain", derived)) {
            log("Properties: the chain of bases of '%s' in '%s' is longer than %d; "
                "the inheritance is skipped",
                derived->_id.c_str(), printableName(pass->url).c_str(), kMaxBaseChain);
        }
        base = nullptr;
    }
    if (base != nullptr) {
        ++pass->baseChain;
        resolveBase(pass, base);
        --pass->baseChain;

        bool refused = false;
        // Replacing the children deletes the old ones; none of them may be
        // a namespace whose own resolution is still under way.
        for (const Properties* node : pass->resolving) {
            if (node != derived && derived->contains(node)) {
                if (pass->firstReport("replace", derived)) {
                    log("Properties: '%s' in '%s' would replace a namespace that inherits from it; "
                        "the inheritance is skipped",
                        derived->_id.c_str(), printableName(pass->url).c_str());
                }
                refused = true;
                break;
            }
        }
        // The copies below: the derived namespace whole, and the base's
        // children (the depth check walks as much).
        if (!refused && !pass->take(derived->subtreeSize() + base->subtreeSize() - 1)) {
            refused = true;
        }
        if (!refused && derived->level() + base->heightBelow() > kMaxNamespaceDepth) {
            if (pass->firstReport("depth", derived)) {
                log("Properties: inheriting '%s' into '%s' in '%s' would nest namespaces deeper than "
                    "%d levels; the inheritance is skipped",
                    base->_id.c_str(), derived->_id.c_str(), printableName(pass->url).c_str(),
                    kMaxNamespaceDepth);
            }
            refused = true;
        }
        if (!refused) {
            std::unique_ptr<Properties> overrides = derived->deepCopy(derived->_parent);

            // The base may lie inside the derived namespace: copy it whole
            // before anything of the derived one is deleted.
            PropertyList properties = base->_properties;
            std::vector<std::unique_ptr<Properties>> children;
            children.reserve(base->_namespaces.size());
            for (const auto& child : base->_namespaces) {
                children.push_back(child->deepCopy(derived));
            }
            derived->_properties = std::move(properties);
            derived->_namespaces = std::move(children);
            derived->rewind();

            derived->mergeWith(overrides.get());
        }
    }

    derived->resolveInheritance(pass);
    pass->resolving.pop_back();
}

// Lays the overriding namespace's properties and children over this one.
void Properties::mergeWith(Properties* overrides) {
    overrides->_propertiesItr = kBeforeFirst;
    while (const char* name = overrides->getNextProperty()) {
        setString(name, overrides->getString());
    }
    overrides->_propertiesItr = kBeforeFirst;

    for (const auto& overriding : overrides->_namespaces) {
        bool merged = false;
        // Copies appended below join the list being searched on purpose:
        // a later overriding child of the same name and id merges into them.
        for (size_t i = 0; i < _namespaces.size(); ++i) {
            Properties* target = _namespaces[i].get();
            if (target->_namespace == overriding->_namespace && target->_id == overriding->_id) {
                target->mergeWith(overriding.get());
                merged = true;
            }
        }
        if (!merged) {
            _namespaces.push_back(overriding->deepCopy(this));
        }
    }
}

// ---------------------------------------------------------------------------
// Copies

std::unique_ptr<Properties> Properties::deepCopy(Properties* parent) const {
    auto copy = std::unique_ptr<Properties>(new Properties(_namespace, _id, _parentID, parent));
    copy->_properties = _properties;
    copy->_namespaces.reserve(_namespaces.size());
    for (const auto& child : _namespaces) {
        copy->_namespaces.push_back(child->deepCopy(copy.get()));
    }
    return copy;
}

Properties* Properties::clone() const {
    return deepCopy(nullptr).release();
}

}  // namespace lark
