// Numbers stored as text in armature files. Every float of a file goes
// through here, so the common form (an optional sign, digits, an optional
// point and digits) is read directly; anything else goes to the C library.
#pragma once

namespace larkstudio {

// Binary files: the float of lark::utils::atof's double (at most 7 digits
// after the point), held within the float range.
float armatureTextToFloat(const char* text);
// Decimal, held within the int range; 0 without digits.
int armatureTextToInt(const char* text);

// XML files: the float std::strtof reads from the start of `text` (the
// nearest one). False, leaving `value`, when the text does not start with a
// number.
bool armatureTextToNearestFloat(const char* text, float* value);

}  // namespace larkstudio
