/*
 * Rebuilds objects from a keyed archive by following UIDs into $objects and calling the factory
 * registered for each entry's class. A stack of frames selects whose keys the decode calls read:
 * $top first, then each object while its factory runs. Each decoded object is cached by UID with
 * the factory's reference, so shared references yield one object, and the destructor releases them
 * all. Damage sets one broken flag that logs once; decodeObjectArrayForKeyKeepingGoodItems clears
 * it per item so damaged items are dropped without marking the archive.
 */
#include "foundation/NSKeyedUnarchiver.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSObject.h"

namespace {
// Shared collections in an archive would otherwise be copied without bound.
constexpr size_t kMaxPlistNodes = 1u << 20;

// A default PlistValue returned by reference for missing keys, so lookups never hand out a
// temporary.
const PlistValue& nullValue() {
    static const PlistValue v;
    return v;
}
}  // namespace

NSKeyedUnarchiver::NSKeyedUnarchiver(PlistValue archive) : archive_(std::move(archive)) {
    const PlistValue& objects = archive_["$objects"];
    const PlistValue& top = archive_["$top"];
    // When the archive is rejected valid_ stays false and no frame is pushed, so every key lookup
    // answers the null value.
    if (archive_["$archiver"].asString() != "NSKeyedArchiver" || !objects.isArray() || objects.count() == 0 ||
        !top.isDict()) {
        fail("not a keyed archive");
        return;
    }
    // objects_ and the $top frame point into archive_, so they stay valid only as long as this
    // unarchiver.
    objects_ = &objects.asArray();
    frames_.push_back(&top.asDict());
    valid_ = true;
}

NSKeyedUnarchiver::NSKeyedUnarchiver(const PlistValue::Bytes& data)
    : NSKeyedUnarchiver(PlistValue::fromData(data)) {}

NSKeyedUnarchiver::~NSKeyedUnarchiver() {
    // Objects handed out by decode calls were retained and autoreleased, so they outlive this
    // release.
    for (auto& [uid, object] : decoded_) ns_release(object);
}

void NSKeyedUnarchiver::fail(const std::string& reason) {
    // One line per archive: a broken one tends to be broken everywhere.
    if (!error_) NSLog("NSKeyedUnarchiver: %s", reason.c_str());
    error_ = true;
}

const PlistValue& NSKeyedUnarchiver::valueForKey(const std::string& key) const {
    if (frames_.empty()) return nullValue();
    // Only the innermost frame is searched: inside a factory, keys of outer objects and of $top
    // are not visible.
    auto it = frames_.back()->find(key);
    return it == frames_.back()->end() ? nullValue() : it->second;
}

bool NSKeyedUnarchiver::containsValueForKey(const std::string& key) const {
    return !frames_.empty() && frames_.back()->count(key) > 0;
}

const PlistValue* NSKeyedUnarchiver::entry(const PlistValue& ref, const char* key) {
    if (!objects_) return nullptr;
    // A plain value where a reference belongs is damage; callers check isNull first for absence.
    if (!ref.isUID()) {
        fail(ns::format("value for key \"%s\" is not an object reference", key));
        return nullptr;
    }
    uint64_t uid = ref.asUID();
    // UID 0 passes and yields the "$null" entry; callers treat it as null.
    if (uid >= objects_->size()) {
        fail(ns::format("object reference %llu out of range", (unsigned long long)uid));
        return nullptr;
    }
    return &(*objects_)[uid];
}

std::string NSKeyedUnarchiver::classNameOf(const PlistValue& e) {
    const PlistValue& cls = e["$class"];
    // Class UID 0 is "$null", never a class entry, so it yields no name.
    if (!cls.isUID() || cls.asUID() == 0 || cls.asUID() >= objects_->size()) return {};
    const PlistValue& name = (*objects_)[cls.asUID()]["$classname"];
    return name.isString() ? name.asString() : std::string{};
}

NSObject* NSKeyedUnarchiver::objectForUID(uint64_t uid) {
    // UID 0 answers null without marking damage.
    if (uid == 0 || !objects_ || uid >= objects_->size()) return nullptr;
    if (auto it = decoded_.find(uid); it != decoded_.end()) return it->second;
    // An object reached again while its own factory runs is refused and decodes as null.
    if (inProgress_.count(uid)) {
        fail(ns::format("object %llu refers back to itself", (unsigned long long)uid));
        return nullptr;
    }
    // Bounds recursion through nested factories at kMaxDepth objects in progress.
    if (inProgress_.size() >= size_t(PlistValue::kMaxDepth)) {
        fail("objects nested too deeply");
        return nullptr;
    }
    const PlistValue& e = (*objects_)[uid];
    std::string className = e.isDict() ? classNameOf(e) : std::string{};
    if (className.empty()) {
        fail(ns::format("entry %llu is not an object", (unsigned long long)uid));
        return nullptr;
    }
    const Factory* registered = NSCoder::factoryForClass(className);
    if (!registered) {
        fail(ns::format("no class registered for %s", className.c_str()));
        // The miss is cached, so later references to this entry answer null without consulting the
        // registry or logging again.
        decoded_[uid] = nullptr;
        return nullptr;
    }
    Factory factory = *registered;  // the registry may change while the factory runs
    struct Scope {
        NSKeyedUnarchiver* u;
        uint64_t uid;
        ~Scope() {
            // Runs even if the factory throws, keeping the frame stack and in-progress set
            // balanced.
            u->frames_.pop_back();
            u->inProgress_.erase(uid);
        }
    };
    frames_.push_back(&e.asDict());
    inProgress_.insert(uid);
    NSObject* object = nullptr;
    {
        Scope scope{this, uid};
        object = factory(this);
    }
    // The cache keeps the factory's reference (count 1); a null result is cached too.
    decoded_[uid] = object;
    return object;
}

NSObject* NSKeyedUnarchiver::decodeObjectForKey(const std::string& key) {
    const PlistValue& ref = valueForKey(key);
    if (ref.isNull() || !entry(ref, key.c_str())) return nullptr;
    // objectForUID gives no reference of its own; retain plus autorelease gives the caller one
    // that lasts until the pool drains.
    return ns_autorelease(ns_retain(objectForUID(ref.asUID())));
}

const PlistValue* NSKeyedUnarchiver::arrayItemsForKey(const std::string& key) {
    const PlistValue& ref = valueForKey(key);
    if (ref.isNull()) return nullptr;
    const PlistValue* e = entry(ref, key.c_str());
    // A reference to "$null" means no array, not damage.
    if (!e || ref.asUID() == 0) return nullptr;
    const PlistValue& items = (*e)["NS.objects"];
    if (!items.isArray()) {
        fail(ns::format("value for key \"%s\" is not an array", key.c_str()));
        return nullptr;
    }
    return &items;
}

std::vector<NSObject*> NSKeyedUnarchiver::decodeObjectArrayForKey(const std::string& key) {
    std::vector<NSObject*> out;
    const PlistValue* items = arrayItemsForKey(key);
    if (!items) return out;
    for (const PlistValue& item : items->asArray()) {
        // Invalid references are skipped after marking damage, and null results are left out, so
        // the vector can be shorter than the stored list.
        if (!entry(item, key.c_str())) continue;
        if (NSObject* o = objectForUID(item.asUID())) out.push_back(ns_autorelease(ns_retain(o)));
    }
    return out;
}

std::vector<NSObject*> NSKeyedUnarchiver::decodeObjectArrayForKeyKeepingGoodItems(const std::string& key,
                                                                                 size_t* damaged,
                                                                                 bool* listDamaged) {
    std::vector<NSObject*> out;
    if (damaged) *damaged = 0;
    if (listDamaged) *listDamaged = false;
    // Cleared so any failure seen from here is attributed to this list or item.
    const bool brokenBefore = error_;
    error_ = false;
    const PlistValue* items = arrayItemsForKey(key);
    if (!items) {
        // The list itself is damaged: with listDamaged given it is reported there and the earlier
        // flag restored; without it the damage stays set.
        if (error_ && listDamaged) {
            *listDamaged = true;
            error_ = brokenBefore;
        }
        error_ = error_ || brokenBefore;
        return out;
    }
    for (const PlistValue& item : items->asArray()) {
        error_ = false;  // so that each damaged item logs its own line
        std::vector<uint64_t> before;
        before.reserve(decoded_.size());
        // Snapshot of cached UIDs before the item, to find the entries its decoding adds.
        for (const auto& [uid, object] : decoded_) before.push_back(uid);
        NSObject* o = entry(item, key.c_str()) ? objectForUID(item.asUID()) : nullptr;
        // An item that decodes to null without failing, such as a reference to "$null", is skipped
        // but not counted as damaged.
        if (!error_) {
            if (o) out.push_back(ns_autorelease(ns_retain(o)));
            continue;
        }
        if (damaged) ++*damaged;
        // Objects half decoded for the damaged item must not reach a later one that shares them.
        std::sort(before.begin(), before.end());
        for (auto it = decoded_.begin(); it != decoded_.end();) {
            // Entries cached before the item stay; only new ones are released and forgotten, e.g.
            // with 3 and 5 cached before and 3, 5, 8 after, only 8 goes.
            if (std::binary_search(before.begin(), before.end(), it->first)) {
                ++it;
                continue;
            }
            ns_release(it->second);
            it = decoded_.erase(it);
        }
    }
    // Item damage does not leave the archive marked broken; only damage present before the call
    // survives.
    error_ = brokenBefore;
    return out;
}

std::string NSKeyedUnarchiver::decodeStringForKey(const std::string& key) {
    const PlistValue& v = valueForKey(key);
    // Strings may be inline or referenced; any other value reads as empty without marking damage.
    if (v.isString()) return v.asString();
    if (!v.isUID()) return {};
    const PlistValue* e = entry(v, key.c_str());
    if (!e || v.asUID() == 0) return {};
    if (e->isString()) return e->asString();
    // A mutable string is stored as an object holding its text.
    return (*e)["NS.string"].isString() ? (*e)["NS.string"].asString() : std::string{};
}

// Numbers are stored inline, or as objects when encoded as plain values.
bool NSKeyedUnarchiver::decodeBoolForKey(const std::string& key) {
    // decodePlistForKey also resolves a referenced number object; anything not a number reads as
    // false.
    PlistValue v = decodePlistForKey(key);
    return v.isNumber() && v.asBool();
}
int64_t NSKeyedUnarchiver::decodeIntForKey(const std::string& key) {
    PlistValue v = decodePlistForKey(key);
    return v.isNumber() ? v.asInt() : 0;
}
float NSKeyedUnarchiver::decodeFloatForKey(const std::string& key) {
    PlistValue v = decodePlistForKey(key);
    return v.isNumber() ? v.asFloat() : 0.0f;
}
double NSKeyedUnarchiver::decodeDoubleForKey(const std::string& key) {
    PlistValue v = decodePlistForKey(key);
    return v.isNumber() ? v.asDouble() : 0.0;
}

PlistValue NSKeyedUnarchiver::decodePlistForKey(const std::string& key) {
    const PlistValue& v = valueForKey(key);
    if (!v.isUID()) return v;
    // The node budget starts over for each top-level call.
    plistNodes_ = 0;
    return plistForRef(v, 1);
}

PlistValue NSKeyedUnarchiver::plistForRef(const PlistValue& ref, int depth) {
    // Either limit yields null and marks the archive broken before any work is done.
    if (depth > PlistValue::kMaxDepth || ++plistNodes_ > kMaxPlistNodes) {
        fail("collection nested too deeply or too large");
        return {};
    }
    // The key name here only feeds the error text.
    const PlistValue* e = entry(ref, "NS.objects");
    // A reference to "$null" yields null, which collections leave out.
    if (!e || ref.asUID() == 0) return {};
    if (!e->isDict()) return *e;  // strings, numbers and data are stored as they are
    uint64_t uid = ref.asUID();
    // plistPath_ holds only the collections on the current path, so a collection inside itself is
    // refused while one shared by two siblings is expanded twice.
    if (std::find(plistPath_.begin(), plistPath_.end(), uid) != plistPath_.end()) {
        fail(ns::format("collection %llu contains itself", (unsigned long long)uid));
        return {};
    }
    plistPath_.push_back(uid);
    struct Pop {
        std::vector<uint64_t>& path;
        ~Pop() { path.pop_back(); }
    } pop{plistPath_};
    std::string className = classNameOf(*e);
    const PlistValue& keys = (*e)["NS.keys"];
    const PlistValue& values = (*e)["NS.objects"];
    // NS.keys with NS.objects means a dictionary, NS.objects alone an array; the class name only
    // feeds the error text.
    if (keys.isArray() && values.isArray()) {
        // Unequal lengths mark damage but the shorter length is still used: 3 keys and 2 values
        // give at most 2 entries.
        if (keys.count() != values.count()) fail("dictionary with unequal keys and values");
        PlistValue out{PlistValue::Dict{}};
        size_t n = std::min(keys.count(), values.count());
        for (size_t i = 0; i < n; ++i) {
            PlistValue k = plistForRef(keys[i], depth + 1);
            PlistValue value = plistForRef(values[i], depth + 1);
            // Non-string keys and null values are dropped.
            if (k.isString() && !value.isNull()) out.set(k.asString(), std::move(value));
        }
        return out;
    }
    if (values.isArray()) {
        PlistValue out{PlistValue::Array{}};
        for (const PlistValue& item : values.asArray()) {
            PlistValue value = plistForRef(item, depth + 1);
            if (!value.isNull()) out.append(std::move(value));
        }
        return out;
    }
    // Adding the offset undoes the archiver's subtraction, giving the date's absolute time again.
    if ((*e)["NS.time"].isNumber()) return PlistValue::date((*e)["NS.time"].asDouble() + kReferenceDateOffset);
    if ((*e)["NS.data"].isData()) return (*e)["NS.data"];
    if ((*e)["NS.string"].isString()) return (*e)["NS.string"];
    fail(ns::format("%s is not a plain value", className.empty() ? "entry" : className.c_str()));
    return {};
}

NSObject* NSKeyedUnarchiver::unarchiveObjectWithData(const PlistValue::Bytes& data) {
    std::string error;
    PlistValue archive = PlistValue::fromData(data, &error);
    // A null result means the bytes could not be read as a property list; error holds the reason.
    if (archive.isNull()) {
        NSLog("NSKeyedUnarchiver: cannot read archive data: %s", error.c_str());
        return nullptr;
    }
    NSKeyedUnarchiver unarchiver(std::move(archive));
    if (!unarchiver.isValid()) return nullptr;
    NSObject* root = unarchiver.decodeObjectForKey("root");
    // Any damage discards the root rather than returning a partial object; it was autoreleased, so
    // dropping it needs no release.
    if (unarchiver.hasError()) return nullptr;
    // A missing root is only logged: the call still answers null.
    if (!root) NSLog("NSKeyedUnarchiver: archive has no root object");
    return root;
}

NSObject* NSKeyedUnarchiver::unarchiveObjectWithFile(const std::string& path) {
    PlistValue::Bytes data;
    if (!ns::readFile(path, data)) {
        NSLog("NSKeyedUnarchiver: cannot read %s", path.c_str());
        return nullptr;
    }
    return unarchiveObjectWithData(data);
}
