/*
 * Looks up a group's properties and objects by name and returns copies, so a caller's edits do not
 * reach the group.
 */
#include "lark/scene/TMXObjectGroup.h"

namespace lark {

Value TMXObjectGroup::getProperty(const std::string& name) const {
    const auto found = _properties.find(name);
    return found != _properties.end() ? found->second : Value();
}

ValueMap TMXObjectGroup::getObject(const std::string& name) const {
    for (const Value& object : _objects) {
        if (object.getType() != Value::Type::MAP) {
            continue;
        }
        const ValueMap& entries = object.asValueMap();
        const auto objectName = entries.find("name");
        // Objects without a name, or with a null one, are passed over even when the text sought is
        // empty.
        if (objectName != entries.end() && !objectName->second.isNull() &&
            objectName->second.asString() == name) {
            return entries;
        }
    }
    return ValueMap();
}

}  // namespace lark
