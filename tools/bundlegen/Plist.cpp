/*
 * Converts the ordered Plist tree into a libplist node tree through the recursive build,
 * serialises that tree to XML and frees both, so no libplist handle outlives a call; writeXML then
 * stores the text through writeFile's temporary-and-rename path.
 */
#include "Plist.h"

#include <plist/plist.h>

#include <stdexcept>

#include "Output.h"

namespace bundlegen {

Plist& Plist::set(const std::string& key, Plist value) {
    // A linear scan, so setting a key twice keeps one entry, at its first place, holding the last
    // value.
    for (auto& [k, v] : entries_) {
        if (k == key) {
            v = std::move(value);
            return *this;
        }
    }
    entries_.emplace_back(key, std::move(value));
    return *this;
}

Plist& Plist::append(Plist value) {
    items_.push_back(std::move(value));
    return *this;
}

void* Plist::build() const {
    switch (kind_) {
        case Kind::String: return plist_new_string(str_.c_str());
        case Kind::Integer:
            // Integers are written as unsigned values, so a negative one is rejected rather than
            // wrapped.
            if (int_ < 0) throw std::runtime_error("negative integers are not written: " + std::to_string(int_));
            return plist_new_uint(static_cast<uint64_t>(int_));
        case Kind::Real: return plist_new_real(real_);
        case Kind::Bool: return plist_new_bool(int_ != 0);
        case Kind::Array: {
            plist_t a = plist_new_array();
            // Each child node built here is handed to its parent container, so freeing the root in
            // toXML frees the whole tree.
            for (const Plist& i : items_) plist_array_append_item(a, static_cast<plist_t>(i.build()));
            return a;
        }
        case Kind::Dict: {
            plist_t d = plist_new_dict();
            for (const auto& [k, v] : entries_) plist_dict_set_item(d, k.c_str(), static_cast<plist_t>(v.build()));
            return d;
        }
    }
    return nullptr;
}

std::string Plist::toXML() const {
    plist_t root = static_cast<plist_t>(build());
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    std::string out = xml ? std::string(xml, length) : std::string();
    if (xml) plist_to_xml_free(xml);
    plist_free(root);
    if (out.empty()) throw std::runtime_error("libplist wrote no XML");
    return out;
}

void Plist::writeXML(const std::string& path) const { writeFile(path, toXML()); }

}  // namespace bundlegen
