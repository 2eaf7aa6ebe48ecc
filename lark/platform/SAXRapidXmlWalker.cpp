#include "lark/platform/SAXRapidXmlWalker.h"

#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <rapidxml/rapidxml.hpp>
#include <vector>

#include "lark/base/Log.h"
#include "lark/platform/RapidXmlSaxHander.h"

namespace lark {

namespace {

// Character classes of RapidXml's tokeniser; the depth scan must split the
// document exactly where the parser does, or it could miss a nesting level.
bool isMarkupSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isNodeNameChar(char c) {
    return c != '\0' && !isMarkupSpace(c) && c != '/' && c != '>' && c != '?';
}

bool isAttributeNameChar(char c) {
    return c != '\0' && !isMarkupSpace(c) && c != '/' && c != '<' && c != '>' && c != '=' && c != '?' &&
           c != '!';
}

const char* skipSpace(const char* p) {
    while (isMarkupSpace(*p)) {
        ++p;
    }
    return p;
}

// Position just after the first occurrence of terminator, or null when the
// text ends first.
const char* skipPast(const char* p, const char* terminator) {
    const char* found = std::strstr(p, terminator);
    return found != nullptr ? found + std::strlen(terminator) : nullptr;
}

// Skips the node whose "<" has just been consumed (p stands on the
// character after it). Returns the position after the node, or null where
// RapidXml stops with an error. openedElement tells whether an element
// with content was opened.
const char* skipNodeStart(const char* p, bool* openedElement) {
    *openedElement = false;
    if (*p == '?') {
        // Declaration or processing instruction: both run to "?>".
        return skipPast(p + 1, "?>");
    }
    if (*p == '!') {
        if (p[1] == '-' && p[2] == '-') {
            return skipPast(p + 3, "-->");
        }
        if (std::strncmp(p + 1, "[CDATA[", 7) == 0) {
            return skipPast(p + 8, "]]>");
        }
        if (std::strncmp(p + 1, "DOCTYPE", 7) == 0 && isMarkupSpace(p[8])) {
            p += 9;
            while (*p != '>') {
                if (*p == '\0') {
                    return nullptr;
                }
                if (*p == '[') {
                    ++p;
                    int brackets = 1;
                    while (brackets > 0) {
                        if (*p == '\0') {
                            return nullptr;
                        }
                        if (*p == '[') {
                            ++brackets;
                        } else if (*p == ']') {
                            --brackets;
                        }
                        ++p;
                    }
                } else {
                    ++p;
                }
            }
            return p + 1;
        }
        const char* end = std::strchr(p + 1, '>');
        return end != nullptr ? end + 1 : nullptr;
    }

    // Element: name, attributes, then ">" or "/>".
    const char* name = p;
    while (isNodeNameChar(*p)) {
        ++p;
    }
    if (p == name) {
        return nullptr;
    }
    p = skipSpace(p);
    while (isAttributeNameChar(*p)) {
        while (isAttributeNameChar(*p)) {
            ++p;
        }
        p = skipSpace(p);
        if (*p != '=') {
            return nullptr;
        }
        p = skipSpace(p + 1);
        const char quote = *p;
        if (quote != '"' && quote != '\'') {
            return nullptr;
        }
        p = std::strchr(p + 1, quote);
        if (p == nullptr) {
            return nullptr;
        }
        p = skipSpace(p + 1);
    }
    if (*p == '>') {
        *openedElement = true;
        return p + 1;
    }
    if (p[0] == '/' && p[1] == '>') {
        return p + 2;
    }
    return nullptr;
}

// True when no element opens deeper than maxDepth before the point where
// RapidXml would stop. Text and attribute values never hide a nesting
// level, because they end exactly where the parser ends them.
bool nestsWithin(const char* text, int maxDepth) {
    const char* p = text;
    if (static_cast<unsigned char>(p[0]) == 0xEF && static_cast<unsigned char>(p[1]) == 0xBB &&
        static_cast<unsigned char>(p[2]) == 0xBF) {
        p += 3;
    }
    int depth = 0;
    while (p != nullptr) {
        p = skipSpace(p);
        if (*p == '\0') {
            return true;
        }
        if (*p != '<') {
            if (depth == 0) {
                return true;  // text outside the root: the parser stops here
            }
            while (*p != '\0' && *p != '<') {
                ++p;
            }
            continue;
        }
        if (p[1] == '/') {
            if (depth == 0) {
                return true;  // a closing tag outside any element is an error
            }
            p += 2;
            while (isNodeNameChar(*p)) {
                ++p;
            }
            p = skipSpace(p);
            if (*p != '>') {
                return true;
            }
            ++p;
            --depth;
            continue;
        }
        bool opened = false;
        p = skipNodeStart(p + 1, &opened);
        if (opened && ++depth > maxDepth) {
            return false;
        }
    }
    return true;
}

void walkChildren(const rapidxml::xml_node<char>* parent, RapidXmlSaxHander* handler,
                  std::vector<const char*>* attributes) {
    for (const rapidxml::xml_node<char>* node = parent->first_node(); node != nullptr;
         node = node->next_sibling()) {
        switch (node->type()) {
            case rapidxml::node_element: {
                attributes->clear();
                size_t count = 0;
                for (const rapidxml::xml_attribute<char>* attribute = node->first_attribute();
                     attribute != nullptr; attribute = attribute->next_attribute()) {
                    attributes->push_back(attribute->name());
                    attributes->push_back(attribute->value());
                    ++count;
                }
                attributes->push_back(nullptr);
                handler->startElement(node->name(), node->name_size(), attributes->data(), count);
                walkChildren(node, handler, attributes);
                handler->endElement(node->name(), node->name_size());
                break;
            }
            case rapidxml::node_data:
            case rapidxml::node_cdata:
                handler->text(node->value(), node->value_size());
                break;
            default:
                break;
        }
    }
}

// XML reads every line end ("\r\n", or "\r" alone) as one "\n" before
// parsing; RapidXml leaves them as they are, so a file saved with Windows
// line ends would deliver other text than through the tinyxml2 front end.
void normalizeLineEnds(std::vector<char>& text) {
    size_t out = 0;
    for (size_t in = 0; in < text.size(); ++in) {
        if (text[in] == '\r') {
            text[out++] = '\n';
            if (in + 1 < text.size() && text[in + 1] == '\n') ++in;
        } else {
            text[out++] = text[in];
        }
    }
    text.resize(out);
}

}  // namespace

bool walkRapidXml(const char* bytes, size_t length, int maxDepth, RapidXmlSaxHander* handler) {
    // RapidXml writes terminators into what it parses and needs one at the
    // end; the copy leaves the caller's bytes alone and provides both.
    std::vector<char> text;
    std::unique_ptr<rapidxml::xml_document<char>> document;
    try {
        text.assign(bytes, bytes + length);
        normalizeLineEnds(text);
        text.push_back('\0');
        document.reset(new rapidxml::xml_document<char>());
    } catch (const std::bad_alloc&) {
        log("SAXParser: out of memory copying a document of %zu bytes", length);
        return false;
    }

    if (!nestsWithin(text.data(), maxDepth)) {
        log("SAXParser: elements nest deeper than %d levels; the document is refused", maxDepth);
        return false;
    }

    bool parsed = false;
    try {
        document->parse<rapidxml::parse_default>(text.data());
        parsed = true;
    } catch (const rapidxml::parse_error& error) {
        log("SAXParser: XML error at byte %td: %s", error.where<char>() - text.data(), error.what());
    } catch (const std::exception& error) {
        log("SAXParser: XML parse failed: %s", error.what());
    }

    // After an error the tree holds the top-level nodes finished before it;
    // their events are delivered like those of a complete document.
    std::vector<const char*> attributes;
    walkChildren(document.get(), handler, &attributes);
    return parsed;
}

}  // namespace lark
