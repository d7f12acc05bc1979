#pragma once
// Reads of a saved cookie's values that tell damage from absence: a key that is
// missing reads as its default, a value that cannot be read as its type is
// damage. A cookie with damage cannot be drawn as it was saved, so its decoder
// reports it (NSCoder::failDecoding) and the save file sets the cookie aside
// whole rather than showing something else under its name.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "foundation/PlistValue.h"

class NSCoder;

namespace stored {
// A 32-bit integer (an integral real in range counts); missing reads 0.
std::optional<int32_t> int32(NSCoder* decoder, const std::string& key);
// A bool (or an integer); missing reads false.
std::optional<bool> flag(NSCoder* decoder, const std::string& key);
// A list; missing reads as an empty one.
std::optional<PlistValue::Array> list(NSCoder* decoder, const std::string& key);

// A list of records: dictionaries holding each `required` field with its type,
// and each `optional` one that is there with its type; missing reads empty.
struct Field {
    const char* key;
    PlistValue::Type type;
};
std::optional<PlistValue> records(NSCoder* decoder, const std::string& key, std::initializer_list<Field> required,
                                  std::initializer_list<Field> optional = {});

// The same checks on a value already read (null counts as missing).
std::optional<int32_t> int32(const PlistValue& value);
std::optional<bool> flag(const PlistValue& value);

// Reports "<owner>: \"<key>\" cannot be read" to the decoder; answers false
// so that an initWithCoder can return it.
bool damaged(NSCoder* decoder, const char* owner, const std::string& key);
}  // namespace stored
