// A name as a log line prints it.
//
// File, frame, font and asset names reach log lines from scripts, from
// downloaded manifests and from the files that list them. Printed raw, a
// line feed in a name starts a log line of the name's choosing and an escape
// sequence drives the reader's terminal. So every control character (below
// U+0020, DEL, and U+0080 to U+009F) and every byte that is not part of
// well-formed UTF-8 is shown as an escape: \n, \r, \t, \xNN for a byte and
// \u00NN for a C1 character. The backslash is doubled, so a backslash in the
// output always starts an escape. Any other UTF-8 stays as it is: names in
// any script remain readable.
#pragma once

#include <string>
#include <string_view>

namespace lark {

std::string printableName(std::string_view name);

}  // namespace lark
