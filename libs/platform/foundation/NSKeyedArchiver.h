#pragma once
// Writes objects into the standard keyed-archive property list:
//   "$archiver" = "NSKeyedArchiver", "$version" = 100000,
//   "$top" = {"root": UID}, "$objects" = ["$null", ...]
// Objects become dictionaries of their keys plus "$class" (a UID of a class
// entry {"$classname", "$classes"}); strings are string objects, numbers and
// bools are stored inline. An object encoded twice is stored once, so the
// unarchiver hands back one shared object.
//
// Keys encoded directly on the archiver land in "$top".
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/NSCoder.h"
#include "foundation/PlistValue.h"

class NSKeyedArchiver : public NSCoder {
public:
    NSKeyedArchiver();

    void encodeObject(const NSObject* object, const std::string& key) override;
    void encodeObjectArray(const std::vector<NSObject*>& objects, const std::string& key) override;
    void encodeString(const std::string& value, const std::string& key) override;
    void encodeBool(bool value, const std::string& key) override;
    void encodeInt(int64_t value, const std::string& key) override;
    void encodeFloat(float value, const std::string& key) override;
    void encodeDouble(double value, const std::string& key) override;
    // Plain values as the platform's collection objects: a dictionary as
    // "NSDictionary" with "NS.keys"/"NS.objects", an array as "NSArray" with
    // "NS.objects", strings and numbers as objects, data and dates as "NSData"
    // and "NSDate". Null values and UIDs are left out of collections.
    void encodePlist(const PlistValue& value, const std::string& key) override;

    // The coder only answers these while decoding; here they see the keys of
    // the object being encoded.
    bool containsValueForKey(const std::string& key) const override;
    NSObject* decodeObjectForKey(const std::string&) override { return nullptr; }
    std::vector<NSObject*> decodeObjectArrayForKey(const std::string&) override { return {}; }
    std::string decodeStringForKey(const std::string&) override { return {}; }
    bool decodeBoolForKey(const std::string&) override { return false; }
    int64_t decodeIntForKey(const std::string&) override { return 0; }
    float decodeFloatForKey(const std::string&) override { return 0; }
    double decodeDoubleForKey(const std::string&) override { return 0; }

    // Ends encoding; later encode calls are ignored.
    void finishEncoding();
    // The archive property list (after finishEncoding).
    const PlistValue& archive() const { return archive_; }
    PlistValue::Bytes encodedData(PlistValue::Format format = PlistValue::Format::Binary) const;

    static PlistValue::Bytes archivedDataWithRootObject(const NSObject* root);
    // Binary, written atomically; false when nothing could be written.
    static bool archiveRootObjectToFile(const NSObject* root, const std::string& path);

private:
    uint64_t addObject(PlistValue value);
    uint64_t uidForObject(const NSObject* object);
    uint64_t uidForString(const std::string& value);
    uint64_t uidForClass(const std::string& className);
    uint64_t uidForPlist(const PlistValue& value, int depth);
    void set(const std::string& key, PlistValue value);

    PlistValue::Array objects_;
    // Keys of the objects being encoded, innermost last; the first is "$top".
    std::vector<PlistValue::Dict> frames_;
    std::unordered_map<const NSObject*, uint64_t> objectUIDs_;
    std::map<std::string, uint64_t> stringUIDs_;
    std::map<std::string, uint64_t> classUIDs_;
    PlistValue archive_;
    bool finished_ = false;
};
