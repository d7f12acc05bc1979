#pragma once
// The coder that archivable objects write themselves to and read themselves from.
// NSKeyedArchiver / NSKeyedUnarchiver implement it over the keyed-archive plist.
//
// A class that can be archived overrides NSObject::encodeWithCoder and registers
// a decoding factory under its class name, so that an archive can recreate it:
//   NSCoder::registerClass("CCArray", [](NSCoder* c) -> NSObject* { ... });
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/PlistValue.h"

class NSObject;

class NSCoder {
public:
    virtual ~NSCoder() = default;

    virtual void encodeObject(const NSObject* object, const std::string& key) = 0;
    // Encoded as an array of objects (the platform's plain array).
    virtual void encodeObjectArray(const std::vector<NSObject*>& objects, const std::string& key) = 0;
    virtual void encodeString(const std::string& value, const std::string& key) = 0;
    virtual void encodeBool(bool value, const std::string& key) = 0;
    virtual void encodeInt(int64_t value, const std::string& key) = 0;
    virtual void encodeFloat(float value, const std::string& key) = 0;
    virtual void encodeDouble(double value, const std::string& key) = 0;
    // A property list of plain values (a dictionary or array of strings and numbers).
    virtual void encodePlist(const PlistValue& value, const std::string& key) {}

    virtual bool containsValueForKey(const std::string& key) const = 0;
    // Decoded objects are autoreleased; missing keys give null, 0, false or "".
    virtual NSObject* decodeObjectForKey(const std::string& key) = 0;
    virtual std::vector<NSObject*> decodeObjectArrayForKey(const std::string& key) = 0;
    virtual std::string decodeStringForKey(const std::string& key) = 0;
    virtual bool decodeBoolForKey(const std::string& key) = 0;
    virtual int64_t decodeIntForKey(const std::string& key) = 0;
    virtual float decodeFloatForKey(const std::string& key) = 0;
    virtual double decodeDoubleForKey(const std::string& key) = 0;
    virtual PlistValue decodePlistForKey(const std::string& key) { return {}; }
    // Called by an object being decoded that found a value it cannot read as
    // its type: the object is damaged. The keyed unarchiver logs the reason
    // and marks the archive (or the item being kept apart) broken.
    virtual void failDecoding(const std::string& reason) {}

    // A factory builds an object (count 1, owned by the caller) from the coder
    // positioned on that object's keys, or answers null.
    using Factory = std::function<NSObject*(NSCoder*)>;
    static void registerClass(const std::string& className, Factory factory);
    static const Factory* factoryForClass(const std::string& className);
};
