// One file, one name: the lexical normal form of a path, so that the names a
// file can be given ("img/z.png", "img/./z.png", "img//z.png",
// "img/x/../z.png") key one cache entry and read one file.
//
// Lexical only: ".." takes back the component before it without asking the
// file system, so a link followed by ".." names what the name says rather
// than where the link leads. Callers read the file by the normal form too, so
// an entry and its content always agree.
#pragma once

#include <string>

namespace lark {

// Drops empty and "." components, lets ".." take back the component before
// it (".." stays at the front of a relative path, and goes at the root of an
// absolute one), and keeps a leading "/". A trailing "/" goes. "" stays "";
// a path of nothing but "." components gives ".".
std::string lexicallyNormalPath(const std::string& path);

}  // namespace lark
