// The order of content versions such as "1.0.10": dotted segments compared
// one by one, as numbers where both are digits only ("9" < "10"), as bytes
// otherwise; with equal leading segments the shorter version is the older.
#pragma once

#include <string>

namespace lark {
namespace extension {

// Negative, 0 or positive as a is older than, the same as or newer than b.
int compareVersions(const std::string& a, const std::string& b);

}  // namespace extension
}  // namespace lark
