/*
 * Implements the reads that tell damage from absence. Each keyed read first checks that the key is
 * present, returning the default when it is not, then decodes the value and validates its type and
 * range. A key that is present but decodes to null is damage, while a null value checked on its
 * own reads as the default.
 */
#include "model/StoredValues.h"

#include <cmath>

#include "foundation/Format.h"
#include "foundation/NSCoder.h"

namespace stored {
namespace {
// A key that is there but decodes to nothing (an object where a value belongs,
// a broken reference) is damage as well.
bool missing(NSCoder* decoder, const std::string& key) { return !decoder->containsValueForKey(key); }
}  // namespace

// 3.0 reads 3. 3.5, 3e10, an infinity and any text are damage.
std::optional<int32_t> int32(const PlistValue& value) {
    if (value.isNull()) return 0;
    if (value.isInteger()) {
        const int64_t v = value.asInt();
        if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return int32_t(v);
    }
    if (value.isReal()) {
        const double v = value.asDouble();
        if (!std::isfinite(v) || v != std::trunc(v) || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
        return int32_t(v);
    }
    return std::nullopt;
}

std::optional<bool> flag(const PlistValue& value) {
    if (value.isNull()) return false;
    // Integers count as flags; text and reals are damage.
    if (value.isBool() || value.isInteger()) return value.asBool();
    return std::nullopt;
}

std::optional<int32_t> int32(NSCoder* decoder, const std::string& key) {
    if (missing(decoder, key)) return 0;
    PlistValue value = decoder->decodePlistForKey(key);
    // Unlike the value form, a key that is present but decodes to null is damage.
    if (value.isNull()) return std::nullopt;
    return int32(value);
}

std::optional<bool> flag(NSCoder* decoder, const std::string& key) {
    if (missing(decoder, key)) return false;
    PlistValue value = decoder->decodePlistForKey(key);
    if (value.isNull()) return std::nullopt;
    return flag(value);
}

std::optional<PlistValue::Array> list(NSCoder* decoder, const std::string& key) {
    if (missing(decoder, key)) return PlistValue::Array{};
    PlistValue value = decoder->decodePlistForKey(key);
    if (!value.isArray()) return std::nullopt;
    return value.asArray();
}

std::optional<PlistValue> records(NSCoder* decoder, const std::string& key, std::initializer_list<Field> required,
                                  std::initializer_list<Field> optional) {
    std::optional<PlistValue::Array> items = list(decoder, key);
    if (!items) return std::nullopt;
    for (const PlistValue& item : *items) {
        // The first bad item fails the whole list. An optional field is checked only when its key
        // is there.
        if (!item.isDict()) return std::nullopt;
        for (const Field& f : required)
            if (item[f.key].type() != f.type) return std::nullopt;
        for (const Field& f : optional)
            if (item.hasKey(f.key) && item[f.key].type() != f.type) return std::nullopt;
    }
    return PlistValue(std::move(*items));
}

bool damaged(NSCoder* decoder, const char* owner, const std::string& key) {
    decoder->failDecoding(ns::format("%s: \"%s\" cannot be read", owner, key.c_str()));
    return false;
}
}  // namespace stored
