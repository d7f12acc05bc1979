/*
 * Looks up one object group's objects and properties by name; each lookup is a linear scan or map
 * search that gives null or nullopt on a miss.
 */
#include "CCTMXObjectGroup.h"

const CCTMXObject* CCTMXObjectGroup::objectNamed(const std::string& name) const {
    for (const CCTMXObject& object : objects_) {
        auto it = object.find("name");
        // Only a "name" entry holding a string can match.
        if (it != object.end() && it->second.isString() && it->second.asString() == name) return &object;
    }
    return nullptr;
}

std::optional<std::string> CCTMXObjectGroup::propertyNamed(const std::string& name) const {
    auto it = properties_.find(name);
    if (it == properties_.end()) return std::nullopt;
    return it->second;
}
