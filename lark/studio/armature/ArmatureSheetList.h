// The sprite sheets an armature file lists ("config_file_path"): each entry
// names a sheet by its image; the plist and the PNG of the same base name
// lie beside the config file.
#pragma once

#include <string>

namespace larkstudio {

class ArmatureReadContext;

namespace armature_sheet {

// The entry without its extension: cut at the last '.' after the last '/';
// an entry without one is used whole.
std::string baseName(const std::string& entry);

// A request keeps the base name for the main thread; a read on the caller's
// thread adds the sheet at once. A sheet the read listed before (its path in
// the normal form) is passed over. With `onlyExistingSheets`, the sheet is
// added only when both files exist and the plist is not a particle
// definition (it has no "particleLifespan").
void addListedSheet(ArmatureReadContext* context, const std::string& entry, bool onlyExistingSheets);

}  // namespace armature_sheet
}  // namespace larkstudio
