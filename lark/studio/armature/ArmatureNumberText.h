// Numbers stored as text in binary armature files. Every float of a file
// goes through here, so the common form (an optional sign, digits, an
// optional point and digits) is read directly; anything else goes to the
// engine's reader. Both give the float of lark::utils::atof's double (at
// most 7 digits after the point), held within the float range.
#pragma once

namespace larkstudio {

float armatureTextToFloat(const char* text);
// Decimal, held within the int range; 0 without digits.
int armatureTextToInt(const char* text);

}  // namespace larkstudio
