#pragma once
// Reads the keyed-archive property list written by NSKeyedArchiver and
// recreates the objects through the factories registered with NSCoder.
//
// Nothing in an archive is trusted: references out of range, entries of the
// wrong shape, cycles, unknown classes and absurd nesting are logged and mark
// the archive as broken (`hasError`), and the convenience functions then
// answer null. A key that is merely missing or of another type decodes softly
// (null, 0, false, "").
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "foundation/NSCoder.h"
#include "foundation/PlistValue.h"

class NSKeyedUnarchiver : public NSCoder {
public:
    // Keys decoded directly on the unarchiver are read from "$top".
    explicit NSKeyedUnarchiver(PlistValue archive);
    explicit NSKeyedUnarchiver(const PlistValue::Bytes& data);
    // Releases the unarchiver's hold on the decoded objects.
    ~NSKeyedUnarchiver() override;
    NSKeyedUnarchiver(const NSKeyedUnarchiver&) = delete;
    NSKeyedUnarchiver& operator=(const NSKeyedUnarchiver&) = delete;

    // False when the data is no keyed archive at all.
    bool isValid() const { return valid_; }
    // True once anything malformed was met (also when not valid).
    bool hasError() const { return error_; }

    void encodeObject(const NSObject*, const std::string&) override {}
    void encodeObjectArray(const std::vector<NSObject*>&, const std::string&) override {}
    void encodeString(const std::string&, const std::string&) override {}
    void encodeBool(bool, const std::string&) override {}
    void encodeInt(int64_t, const std::string&) override {}
    void encodeFloat(float, const std::string&) override {}
    void encodeDouble(double, const std::string&) override {}

    bool containsValueForKey(const std::string& key) const override;
    NSObject* decodeObjectForKey(const std::string& key) override;
    std::vector<NSObject*> decodeObjectArrayForKey(const std::string& key) override;
    std::string decodeStringForKey(const std::string& key) override;
    bool decodeBoolForKey(const std::string& key) override;
    int64_t decodeIntForKey(const std::string& key) override;
    float decodeFloatForKey(const std::string& key) override;
    double decodeDoubleForKey(const std::string& key) override;
    // Like decodeObjectArrayForKey, but an item that is malformed anywhere is
    // logged and left out instead of marking the archive broken; `damaged`
    // counts those items. Damage in the array itself (a value that is no
    // array) is logged and answered through `listDamaged`, the archive stays
    // readable and the list reads empty.
    std::vector<NSObject*> decodeObjectArrayForKeyKeepingGoodItems(const std::string& key, size_t* damaged,
                                                                  bool* listDamaged = nullptr);
    // The counterpart of NSKeyedArchiver::encodePlist; also reads inline values.
    PlistValue decodePlistForKey(const std::string& key) override;
    void failDecoding(const std::string& reason) override { fail(reason); }

    // The root object (autoreleased), or null with a log line when the archive
    // is malformed anywhere.
    static NSObject* unarchiveObjectWithData(const PlistValue::Bytes& data);
    static NSObject* unarchiveObjectWithFile(const std::string& path);

private:
    const PlistValue& valueForKey(const std::string& key) const;
    // The entry a reference names, or null (and an error) when out of range.
    const PlistValue* entry(const PlistValue& ref, const char* key);
    // The items of the array stored under the key: null when there is none or
    // (with an error) when the entry is not an array.
    const PlistValue* arrayItemsForKey(const std::string& key);
    std::string classNameOf(const PlistValue& entry);
    NSObject* objectForUID(uint64_t uid);
    PlistValue plistForRef(const PlistValue& ref, int depth);
    void fail(const std::string& reason);

    PlistValue archive_;
    const PlistValue::Array* objects_ = nullptr;
    std::vector<const PlistValue::Dict*> frames_;
    std::unordered_map<uint64_t, NSObject*> decoded_;  // one reference held each
    std::unordered_set<uint64_t> inProgress_;
    size_t plistNodes_ = 0;
    std::vector<uint64_t> plistPath_;  // collections being decoded
    bool valid_ = false;
    bool error_ = false;
};
