#pragma once
// A property-list value: null, bool, integer, real, string, data, date, array,
// dictionary or UID (the reference type of keyed archives).
//
// Game tables are read softly: every accessor answers a default on a wrong type
// and `operator[]` answers a null value for a missing key or index, so lookups
// can be chained without checks:
//   int memory = PlistValue::readFile(path)["iPhone3,1"]["memory"].asInt();
// Numbers convert like the platform's number objects (an integer read as a
// float and a real read as an integer both work); strings holding numbers
// answer their leading number ("12" -> 12, "3.5kg" -> 3.5, "abc" -> 0).
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

// Property-list dates count seconds from 2001-01-01; ours from 1970.
inline constexpr double kReferenceDateOffset = 978307200.0;

class PlistValue {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dict, UID };
    enum class Format { XML, Binary };

    using Array = std::vector<PlistValue>;
    using Dict = std::map<std::string, PlistValue>;
    using Bytes = std::vector<uint8_t>;

    // Deeper nesting is refused when reading and writing, so that hostile files
    // cannot exhaust the stack of the recursive parsers.
    static constexpr int kMaxDepth = 512;

    PlistValue() = default;
    PlistValue(std::nullptr_t) {}
    PlistValue(bool v) : v_(v) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    PlistValue(T v) : v_(static_cast<int64_t>(v)) {}
    PlistValue(float v) : v_(static_cast<double>(v)) {}
    PlistValue(double v) : v_(v) {}
    PlistValue(const char* s) : v_(std::string(s ? s : "")) {}
    PlistValue(char* s) : PlistValue(static_cast<const char*>(s)) {}
    PlistValue(std::string s) : v_(std::move(s)) {}
    PlistValue(std::string_view s) : v_(std::string(s)) {}
    PlistValue(Array a) : v_(std::move(a)) {}
    PlistValue(Dict d) : v_(std::move(d)) {}
    // Any other pointer would silently become a bool.
    template <class T> PlistValue(T*) = delete;

    static PlistValue data(Bytes bytes);
    static PlistValue data(const void* bytes, size_t length);
    // Seconds since 1970-01-01 UTC.
    static PlistValue date(double secondsSince1970);
    static PlistValue uid(uint64_t value);

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDict() const { return type() == Type::Dict; }
    bool isUID() const { return type() == Type::UID; }

    // Soft accessors: a wrong type answers the default.
    bool asBool(bool def = false) const;          // numbers: != 0; strings: "YES", "true", "1".. like boolValue
    int64_t asInt(int64_t def = 0) const;         // reals truncate; strings: leading integer
    float asFloat(float def = 0) const;           // strings: leading decimal number
    double asDouble(double def = 0) const;
    std::string asString(const std::string& def = "") const;  // numbers answer their decimal text
    const Bytes& asData() const;                  // empty unless data
    double asDate(double def = 0) const;          // seconds since 1970
    uint64_t asUID(uint64_t def = 0) const;
    const Array& asArray() const;                 // empty unless an array
    const Dict& asDict() const;                   // empty unless a dictionary

    // A null value for a missing key, a missing index or a wrong type.
    const PlistValue& operator[](const std::string& key) const;
    const PlistValue& operator[](const char* key) const { return (*this)[std::string(key ? key : "")]; }
    const PlistValue& operator[](size_t index) const;
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, size_t>)
    const PlistValue& operator[](T index) const {
        if constexpr (std::is_signed_v<T>)
            if (index < 0) return nullValue();
        return (*this)[static_cast<size_t>(index)];
    }
    // The shared null value that failed lookups answer.
    static const PlistValue& nullValue();
    bool hasKey(const std::string& key) const;
    // Elements of an array or entries of a dictionary; 0 for anything else.
    size_t count() const;

    // Mutation. mutableArray / mutableDict turn any other value into an empty one first.
    Array& mutableArray();
    Dict& mutableDict();
    void set(const std::string& key, PlistValue value) { mutableDict()[key] = std::move(value); }
    void append(PlistValue value) { mutableArray().push_back(std::move(value)); }
    void remove(const std::string& key);

    // Reading. Every failure answers a null value; nothing ever throws or crashes.
    // readFile logs one line naming the file and the reason.
    static PlistValue readFile(const std::string& path);
    // XML or binary, told apart by the binary header.
    static PlistValue fromData(const uint8_t* bytes, size_t length, std::string* error = nullptr);
    static PlistValue fromData(const Bytes& bytes, std::string* error = nullptr) {
        return fromData(bytes.data(), bytes.size(), error);
    }
    static PlistValue fromXML(std::string_view xml, std::string* error = nullptr);
    static PlistValue fromBinary(const Bytes& bytes, std::string* error = nullptr);

    // Writing. A null root (or one nested too deeply) cannot be written: the
    // result is empty / false. Null members of arrays and dictionaries are left out.
    std::string toXML() const;
    Bytes toBinary() const;
    // Through a temporary file and a rename: a failed write leaves the old file intact.
    bool writeFile(const std::string& path, Format format = Format::XML) const;

    bool operator==(const PlistValue& other) const = default;

private:
    struct DateValue {
        double seconds = 0;
        bool operator==(const DateValue&) const = default;
    };
    struct UIDValue {
        uint64_t value = 0;
        bool operator==(const UIDValue&) const = default;
    };
    // Order matches Type.
    std::variant<std::monostate, bool, int64_t, double, std::string, Bytes, DateValue, Array, Dict, UIDValue> v_;

    friend struct PlistConverter;
};
