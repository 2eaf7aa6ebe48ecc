// lark::Node: finding descendants by a path of name patterns.
//
// Each "/"-separated segment is an ECMAScript regular expression that must
// match a child's whole name. A pattern that does not compile matches
// nothing: std::regex reports it by exception, which never leaves here.
// GCC 12 reports a spurious maybe-uninitialized inside libstdc++'s regex
// compiler when optimising with sanitizers; the warning is not about this
// file's code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <regex>
#include <string>

#include "lark/base/Log.h"
#include "lark/scene/Node.h"

namespace lark {

// --- enumeration by path

void Node::enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const {
    if (!callback) {
        log("Node::enumerateChildren: the callback is empty");
        return;
    }
    std::string path = name;
    bool recursive = false;
    if (path.size() >= 3 && path.compare(0, 2, "//") == 0) {
        recursive = true;
        path.erase(0, 2);
    }
    if (path.size() >= 4 && path.compare(path.size() - 3, 3, "/..") == 0) {
        path.erase(path.size() - 3);
        path.insert(0, "[[:alnum:]]+/");
    }
    if (recursive) {
        doEnumerateRecursive(path, callback);
    } else {
        doEnumerate(path, callback);
    }
}

bool Node::doEnumerate(const std::string& path, const std::function<bool(Node*)>& callback) const {
    const std::size_t slash = path.find('/');
    const bool hasRest = slash != std::string::npos;
    const std::string segment = hasRest ? path.substr(0, slash) : path;
    const std::string rest = hasRest ? path.substr(slash + 1) : std::string();

    // One expression serves every child; an invalid one matches nothing.
    std::regex expression;
    try {
        expression.assign(segment, std::regex::ECMAScript);
    } catch (const std::regex_error&) {
        return false;
    }

    // The callback may change this node's children: walk a retained copy.
    const Vector<Node*> children(_children);
    for (Node* child : children) {
        bool matched = false;
        try {
            matched = std::regex_match(child->_name, expression);
        } catch (const std::regex_error&) {
            matched = false;
        }
        if (!matched) {
            continue;
        }
        if (hasRest) {
            if (child->doEnumerate(rest, callback)) {
                return true;
            }
        } else if (callback(child)) {
            return true;
        }
    }
    return false;
}

bool Node::doEnumerateRecursive(const std::string& path, const std::function<bool(Node*)>& callback) const {
    if (doEnumerate(path, callback)) {
        return true;
    }
    const Vector<Node*> children(_children);
    for (Node* child : children) {
        if (child->doEnumerateRecursive(path, callback)) {
            return true;
        }
    }
    return false;
}

}  // namespace lark
