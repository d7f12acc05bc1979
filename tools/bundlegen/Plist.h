#pragma once
// A small ordered property-list tree, written out as XML through libplist.
// Dictionaries keep the order in which keys were added, so the files come out
// the same on every run.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace bundlegen {

class Plist {
public:
    enum class Kind { String, Integer, Real, Bool, Array, Dict };

    Plist() : kind_(Kind::Dict) {}
    Plist(const char* s) : kind_(Kind::String), str_(s) {}
    Plist(std::string s) : kind_(Kind::String), str_(std::move(s)) {}
    Plist(int v) : kind_(Kind::Integer), int_(v) {}
    Plist(int64_t v) : kind_(Kind::Integer), int_(v) {}
    Plist(double v) : kind_(Kind::Real), real_(v) {}
    Plist(bool v) : kind_(Kind::Bool), int_(v ? 1 : 0) {}

    static Plist dict() { return Plist(); }
    static Plist array() {
        Plist p;
        p.kind_ = Kind::Array;
        return p;
    }
    static Plist array(std::initializer_list<Plist> items) {
        Plist p = array();
        for (const Plist& i : items) p.items_.push_back(i);
        return p;
    }

    Kind kind() const { return kind_; }
    // Adds or replaces a key; replacing keeps the key's first position.
    Plist& set(const std::string& key, Plist value);
    Plist& append(Plist value);
    size_t size() const { return kind_ == Kind::Dict ? entries_.size() : items_.size(); }
    const std::vector<std::pair<std::string, Plist>>& entries() const { return entries_; }

    std::string toXML() const;
    // Throws std::runtime_error when the file cannot be written.
    void writeXML(const std::string& path) const;

private:
    void* build() const;  // a plist_t owned by the caller

    Kind kind_;
    std::string str_;
    int64_t int_ = 0;
    double real_ = 0;
    std::vector<Plist> items_;
    std::vector<std::pair<std::string, Plist>> entries_;
};

}  // namespace bundlegen
