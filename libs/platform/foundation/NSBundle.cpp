/*
 * Answers resource paths and bundle strings relative to the bundle folder, which is looked up
 * again on every call so an override set later takes effect. Info.plist and the .strings tables
 * are parsed once and cached in function-local maps. The Info.plist map is keyed by bundle folder;
 * the strings map is keyed by bundle folder, language and table. Each map has its own mutex. A
 * missing or unparsable file is cached as an empty value as well, so it is not read again.
 */
#include "foundation/NSBundle.h"

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "device/UIDevice.h"
#include "foundation/AppPaths.h"
#include "foundation/PlistValue.h"

namespace fs = std::filesystem;

NSBundle& NSBundle::mainBundle() {
    static NSBundle bundle;
    return bundle;
}

std::string NSBundle::bundlePath() const { return ns::bundlePath(); }

std::string NSBundle::pathForResource(const std::string& name, const std::string& type,
                                      const std::string& directory) const {
    // An empty name finds nothing, even when a type is given.
    if (name.empty()) return {};
    fs::path p = fs::path(bundlePath());
    if (!directory.empty()) p /= directory;
    p /= type.empty() ? name : name + "." + type;
    std::error_code ec;
    // Only regular files count; a directory of that name, or a filesystem error, answers "". For
    // example, name "Info" with type "plist" under bundle /b gives /b/Info.plist.
    return fs::is_regular_file(p, ec) ? p.lexically_normal().string() : std::string{};
}

std::string NSBundle::infoDictionaryString(const std::string& key) const {
    // Read once per bundle folder, as the string tables are: the reports ask
    // for the version at every report.
    static std::mutex mutex;
    static std::map<std::string, PlistValue> infos;
    const std::string bundle = bundlePath();
    std::lock_guard lock(mutex);
    auto it = infos.find(bundle);
    if (it == infos.end()) {
        const std::string path = pathForResource("Info", "plist");
        // A missing Info.plist is cached as an empty value, so every later key lookup skips the
        // file system.
        it = infos.emplace(bundle, path.empty() ? PlistValue() : PlistValue::readFile(path)).first;
    }
    return it->second[key].asString();
}

std::string NSBundle::localizedStringForKey(const std::string& key, const std::string& value,
                                            const std::string& table) const {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, std::string, std::string>, PlistValue> tables;
    if (key.empty()) return value;
    // No table name means the default table.
    const std::string tableName = table.empty() ? "Localizable" : table;

    std::string bundle = bundlePath();
    std::lock_guard lock(mutex);
    // The preferred language is tried before English. When the preferred language is "en", the
    // same cached table is simply looked up twice.
    for (const std::string& language : {ns::preferredLanguage(), std::string("en")}) {
        auto slot = std::make_tuple(bundle, language, tableName);
        auto it = tables.find(slot);
        if (it == tables.end()) {
            PlistValue read;
            std::string path = pathForResource(tableName, "strings", language + ".lproj");
            if (!path.empty()) read = PlistValue::readFile(path);
            // Text that does not parse to a dictionary is stored as an empty value, so the failure
            // is remembered.
            it = tables.emplace(slot, read.isDict() ? read : PlistValue()).first;
        }
        const PlistValue& text = it->second[key];
        // An empty translation counts as missing, so the lookup falls through to the next
        // language.
        if (text.isString() && !text.asString().empty()) return text.asString();
    }
    // With no translation, the given value is the answer, or the key itself when that value is
    // empty.
    return value.empty() ? key : value;
}
