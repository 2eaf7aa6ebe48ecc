// The text forms inside sprite-sheet entries, checked before they are read:
// braces of numbers ("{x,y}", "{{x,y},{w,h}}") and the space-separated
// integer lists of polygon meshes.
#pragma once

#include <string>
#include <vector>

namespace lark {
namespace spriteSheet {

// True when the text is "{a,b}" (pairs 1) or "{{a,b},{c,d}}" (pairs 2):
// numbers in decimal or exponent notation, spaces allowed around every
// number and brace, nothing else.
bool isBracedNumbers(const std::string& text, int pairs);

// True when the text is one such number, spaces allowed around it.
bool isNumber(const std::string& text);

// The integers of a list split at every single space, each piece read as C
// atoi reads it (so an empty piece is 0), clamped to the int range: a list
// has one more entry than it has spaces.
std::vector<int> integerList(const std::string& text);

}  // namespace spriteSheet
}  // namespace lark
