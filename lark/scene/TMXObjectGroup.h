// One object group of a TMX map: named shapes as value maps, with the keys
// the TMX reader sets ("name", "type", "x", "y", "width", "height", "gid",
// "id", "points", "polylinePoints"), and the group's own properties.
#pragma once

#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/math/Vec2.h"

namespace lark {

class TMXObjectGroup : public Ref {
public:
    TMXObjectGroup() = default;
    ~TMXObjectGroup() override = default;

    const std::string& getGroupName() const { return _groupName; }
    void setGroupName(const std::string& name) { _groupName = name; }
    const Vec2& getPositionOffset() const { return _positionOffset; }
    void setPositionOffset(const Vec2& offset) { _positionOffset = offset; }
    ValueMap& getProperties() { return _properties; }
    const ValueMap& getProperties() const { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueVector& getObjects() { return _objects; }
    const ValueVector& getObjects() const { return _objects; }
    void setObjects(const ValueVector& objects) { _objects = objects; }

    // A copy of the property, or a null value.
    Value getProperty(const std::string& name) const;
    // A copy of the first object whose "name" is this text; an empty map
    // when none is.
    ValueMap getObject(const std::string& name) const;

private:
    std::string _groupName;
    Vec2 _positionOffset;
    ValueMap _properties;
    ValueVector _objects;
};

}  // namespace lark
