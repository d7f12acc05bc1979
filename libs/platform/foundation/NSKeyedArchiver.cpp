/*
 * Builds a keyed archive by flattening values into the $objects array and referring to them by
 * index (UID). Each encode call writes into the innermost frame: $top for direct calls, or the
 * dictionary of the object whose encodeWithCoder is running. uidForObject, uidForString and
 * uidForClass deduplicate through their maps, so a repeated object, string or class is stored
 * once. finishEncoding assembles the root dictionary and clears the working state, after which
 * encodedData serializes it.
 */
#include "foundation/NSKeyedArchiver.h"

#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSObject.h"

namespace {
}

// Index 0 is the "$null" placeholder, so UID 0 means null everywhere; this first frame becomes
// "$top".
NSKeyedArchiver::NSKeyedArchiver() {
    objects_.push_back(PlistValue("$null"));
    frames_.emplace_back();
}

void NSKeyedArchiver::set(const std::string& key, PlistValue value) {
    // After finishEncoding frames_ is empty, so this guard also keeps back() from being called on
    // it.
    if (finished_) return;
    frames_.back()[key] = std::move(value);
}

uint64_t NSKeyedArchiver::addObject(PlistValue value) {
    objects_.push_back(std::move(value));
    // UIDs are indices into objects_: the first entry added after "$null" gets 1.
    return objects_.size() - 1;
}

uint64_t NSKeyedArchiver::uidForClass(const std::string& className) {
    auto it = classUIDs_.find(className);
    if (it != classUIDs_.end()) return it->second;
    // A class entry lists the class and NSObject as its ancestry; the first use adds it and later
    // uses reuse its UID.
    PlistValue::Dict entry{{"$classname", className},
                           {"$classes", PlistValue::Array{className, "NSObject"}}};
    uint64_t uid = addObject(std::move(entry));
    classUIDs_[className] = uid;
    return uid;
}

uint64_t NSKeyedArchiver::uidForString(const std::string& value) {
    auto it = stringUIDs_.find(value);
    if (it != stringUIDs_.end()) return it->second;
    uint64_t uid = addObject(value);
    stringUIDs_[value] = uid;
    return uid;
}

uint64_t NSKeyedArchiver::uidForObject(const NSObject* object) {
    // A null object encodes as UID 0, the "$null" entry.
    if (!object) return 0;
    auto it = objectUIDs_.find(object);
    if (it != objectUIDs_.end()) return it->second;
    // Reserve the slot first so that an object reached again while it encodes
    // (a cycle) refers to this same entry.
    uint64_t uid = addObject(PlistValue("$null"));
    objectUIDs_[object] = uid;
    // A fresh frame collects this object's keys; Pop removes it even if encodeWithCoder throws,
    // and never pops the $top frame.
    frames_.emplace_back();
    struct Pop {
        std::vector<PlistValue::Dict>& frames;
        ~Pop() { if (frames.size() > 1) frames.pop_back(); }
    };
    PlistValue::Dict keys;
    {
        Pop pop{frames_};
        object->encodeWithCoder(this);
        // Taken inside the scope, before Pop discards the frame.
        keys = std::move(frames_.back());
    }
    // Set after encoding, so this overrides any "$class" key the object wrote; the reserved
    // placeholder is then replaced by the finished dictionary.
    keys["$class"] = PlistValue::uid(uidForClass(object->className()));
    objects_[uid] = std::move(keys);
    return uid;
}

uint64_t NSKeyedArchiver::uidForPlist(const PlistValue& value, int depth) {
    // UID 0 is left out of collections and reads as null at the top.
    if (depth > PlistValue::kMaxDepth) return 0;
    switch (value.type()) {
    case PlistValue::Type::Null:
    case PlistValue::Type::UID:
        return 0;
    case PlistValue::Type::String:
        return uidForString(value.asString());
    case PlistValue::Type::Bool:
    case PlistValue::Type::Integer:
    case PlistValue::Type::Real:
    case PlistValue::Type::Data:
        // Scalars and data are stored inline and not deduplicated: each occurrence gets its own
        // entry.
        return addObject(value);
    case PlistValue::Type::Date: {
        // NS.time is stored relative to kReferenceDateOffset; the unarchiver adds it back.
        PlistValue::Dict d{{"NS.time", value.asDate() - kReferenceDateOffset}};
        d["$class"] = PlistValue::uid(uidForClass("NSDate"));
        return addObject(std::move(d));
    }
    case PlistValue::Type::Array: {
        // The collection's slot is reserved before its elements, so it gets a lower UID than they
        // do.
        uint64_t uid = addObject(PlistValue("$null"));
        PlistValue::Array refs;
        for (const auto& e : value.asArray())
            if (uint64_t r = uidForPlist(e, depth + 1)) refs.push_back(PlistValue::uid(r));
        PlistValue::Dict d{{"NS.objects", std::move(refs)}};
        d["$class"] = PlistValue::uid(uidForClass("NSArray"));
        objects_[uid] = std::move(d);
        return uid;
    }
    case PlistValue::Type::Dict: {
        uint64_t uid = addObject(PlistValue("$null"));
        PlistValue::Array keys, values;
        for (const auto& [k, e] : value.asDict()) {
            uint64_t r = uidForPlist(e, depth + 1);
            // A value that cannot be encoded is dropped with its key, keeping NS.keys and
            // NS.objects the same length.
            if (!r) continue;
            keys.push_back(PlistValue::uid(uidForString(k)));
            values.push_back(PlistValue::uid(r));
        }
        PlistValue::Dict d{{"NS.keys", std::move(keys)}, {"NS.objects", std::move(values)}};
        d["$class"] = PlistValue::uid(uidForClass("NSDictionary"));
        objects_[uid] = std::move(d);
        return uid;
    }
    }
    return 0;
}

void NSKeyedArchiver::encodeObject(const NSObject* object, const std::string& key) {
    if (finished_) return;
    set(key, PlistValue::uid(uidForObject(object)));
}

void NSKeyedArchiver::encodeObjectArray(const std::vector<NSObject*>& objects, const std::string& key) {
    if (finished_) return;
    PlistValue::Array refs;
    refs.reserve(objects.size());
    // Arrays cannot hold null; such entries are left out.
    for (NSObject* o : objects)
        if (o) refs.push_back(PlistValue::uid(uidForObject(o)));
    PlistValue::Dict d{{"NS.objects", std::move(refs)}};
    // Each call adds a new NSArray entry; only the elements are shared, not the array.
    d["$class"] = PlistValue::uid(uidForClass("NSArray"));
    set(key, PlistValue::uid(addObject(std::move(d))));
}

void NSKeyedArchiver::encodeString(const std::string& value, const std::string& key) {
    if (finished_) return;
    set(key, PlistValue::uid(uidForString(value)));
}

// Stored inline in the current frame; set ignores them once encoding has finished.
void NSKeyedArchiver::encodeBool(bool value, const std::string& key) { set(key, value); }
void NSKeyedArchiver::encodeInt(int64_t value, const std::string& key) { set(key, value); }
void NSKeyedArchiver::encodeFloat(float value, const std::string& key) { set(key, value); }
void NSKeyedArchiver::encodeDouble(double value, const std::string& key) { set(key, value); }

void NSKeyedArchiver::encodePlist(const PlistValue& value, const std::string& key) {
    if (finished_) return;
    set(key, PlistValue::uid(uidForPlist(value, 1)));
}

bool NSKeyedArchiver::containsValueForKey(const std::string& key) const {
    // While an object encodes, this sees only its own keys so far, not those of $top.
    return !frames_.empty() && frames_.back().count(key) > 0;
}

void NSKeyedArchiver::finishEncoding() {
    if (finished_) return;
    finished_ = true;
    PlistValue::Dict root;
    root["$archiver"] = "NSKeyedArchiver";
    root["$version"] = 100000;
    // Every nested frame has been popped by now, so the first frame is $top.
    root["$top"] = std::move(frames_.front());
    root["$objects"] = std::move(objects_);
    archive_ = std::move(root);
    frames_.clear();
    objects_.clear();
    objectUIDs_.clear();
    stringUIDs_.clear();
    classUIDs_.clear();
}

PlistValue::Bytes NSKeyedArchiver::encodedData(PlistValue::Format format) const {
    // Any format other than Binary is written as XML.
    if (format == PlistValue::Format::Binary) return archive_.toBinary();
    std::string xml = archive_.toXML();
    return PlistValue::Bytes(xml.begin(), xml.end());
}

PlistValue::Bytes NSKeyedArchiver::archivedDataWithRootObject(const NSObject* root) {
    NSKeyedArchiver archiver;
    // The root goes under "root", the key unarchiveObjectWithData reads back.
    archiver.encodeObject(root, "root");
    archiver.finishEncoding();
    return archiver.encodedData();
}

bool NSKeyedArchiver::archiveRootObjectToFile(const NSObject* root, const std::string& path) {
    PlistValue::Bytes bytes = archivedDataWithRootObject(root);
    // An empty byte array counts as a failure, as does a failed write; either way the file at path
    // is left unchanged.
    if (bytes.empty() || !ns::writeFileAtomically(path, bytes)) {
        NSLog("NSKeyedArchiver: cannot write archive %s", path.c_str());
        return false;
    }
    return true;
}
