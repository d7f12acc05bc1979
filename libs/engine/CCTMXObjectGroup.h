#pragma once
// One object group of a TMX map: its name, its offset, its properties and its
// objects. An object is a dictionary: "name" and "type" (strings, only when the
// document has them), "x" and "y" (integers, pixels, y counted up from the
// bottom of the map, the group's offset already added), "width" and "height"
// (the attribute texts), and one string entry per property of the object.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

// Properties of a map, layer, group or tile: name -> value.
using CCTMXProperties = std::map<std::string, std::string>;
using CCTMXObject = PlistValue::Dict;

class CCTMXObjectGroup : public NSObject {
public:
    CCTMXObjectGroup() = default;

    const std::string& groupName() const { return groupName_; }
    void setGroupName(const std::string& name) { groupName_ = name; }
    // Pixels.
    CGPoint positionOffset() const { return positionOffset_; }
    void setPositionOffset(CGPoint offset) { positionOffset_ = offset; }

    std::vector<CCTMXObject>& objects() { return objects_; }
    const std::vector<CCTMXObject>& objects() const { return objects_; }
    CCTMXProperties& properties() { return properties_; }
    const CCTMXProperties& properties() const { return properties_; }

    // The first object whose "name" is this name; an object without a name never matches.
    const CCTMXObject* objectNamed(const std::string& name) const;
    std::optional<std::string> propertyNamed(const std::string& name) const;

private:
    std::string groupName_;
    CGPoint positionOffset_{};
    std::vector<CCTMXObject> objects_;
    CCTMXProperties properties_;
};
