/*
 * Fetches, caches and parses the remote configuration into per-section priority arrays and
 * retained ConfigValues. A download asks the server's general-config script, with the app name and
 * device id escaped into the query. Each callback first drops the request from the in-flight list.
 * It then either caches a new reply that parsed, or falls back on the cached text and, failing
 * that, the built-in one. configParser is the only writer of sections, and the pop-up rules read
 * them through the getters.
 */
#include "services/VarnelConfigs.h"

#include <algorithm>
#include <cstdint>

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSUserDefaults.h"
#include "net/ServerSettings.h"
#include "services/ConfigValue.h"
#include "services/ReplyText.h"
#include "services/vnServerUtils.h"
#include "services/vnUDID.h"

namespace {

// Null until first use and again after purgeSharedInstance.
VarnelConfigs* gSharedVarnelConfigs = nullptr;

// The leading integer of a text, as the server's numbers are read: spaces,
// a sign, digits; 0 when there is none; clamped to 32 bits.
int32_t leadingInteger(const std::string& text) {
    size_t i = text.find_first_not_of(" \t\n\r\f\v");
    if (i == std::string::npos) return 0;
    bool negative = false;
    // One sign is taken before the digits; only "-" makes the result negative.
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    int64_t n = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        n = n * 10 + (text[i] - '0');
        // The loop stops once past INT32_MAX + 1, so the 64-bit value cannot overflow.
        // "-2147483648" still reads whole and becomes INT32_MIN. "99999999999" stops at ten digits
        // and clamps to INT32_MAX. "12abc" gives 12 and "abc" gives 0.
        if (n > int64_t(INT32_MAX) + 1) break;
    }
    if (negative) n = -n;
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

}  // namespace

VarnelConfigs* VarnelConfigs::sharedInstance() {
    if (!gSharedVarnelConfigs) {
        gSharedVarnelConfigs = new VarnelConfigs();
        if (!gSharedVarnelConfigs->init()) CC_SAFE_RELEASE_NULL(gSharedVarnelConfigs);
    }
    return gSharedVarnelConfigs;
}

void VarnelConfigs::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gSharedVarnelConfigs); }

VarnelConfigs::~VarnelConfigs() {
    // The delegate is cleared before the cancel, so the request no longer points at this object.
    // Then the retain taken in downloadConfigsAsync is given back.
    for (HttpRequest* r : inFlight_) {
        r->setDelegate(nullptr);
        r->cancel();
        r->release();
    }
    for (auto& [section, entries] : values_)
        for (auto& [key, value] : entries) value->release();
}

void VarnelConfigs::downloadConfigsAsync(const std::string& appName) {
    const std::string address = ServerSettings::scriptURL("v2getGeneralConfig.php") + "?appName=" +
                                vnServerUtils::escapeQueryValue(appName) + "&uid=" +
                                vnServerUtils::escapeQueryValue(vnUDID::defaultUdid()->getUdid());
    NSLogDebug("%s", address.c_str());
    HttpRequest* request = HttpRequest::requestWithURL(address);
    if (!request) {
        // An address the HTTP layer cannot even hold: offline as far as the game knows.
        parseCachedOrBuiltIn();
        return;
    }
    request->setDelegate(this);
    // Kept alive while in flight; forget gives this retain back.
    request->retain();
    inFlight_.push_back(request);
    request->startAsynchronous();
}

// Only listed requests are given up, so a second callback for the same request, or one not started
// here, does nothing. autorelease instead of release keeps the request alive until the callback
// that called this returns.
void VarnelConfigs::forget(HttpRequest* request) {
    auto it = std::find(inFlight_.begin(), inFlight_.end(), request);
    if (it == inFlight_.end()) return;
    inFlight_.erase(it);
    request->autorelease();
}

void VarnelConfigs::didSucceedLoadRequest(HttpRequest* request) {
    // The reply is read before forget gives the request up.
    const std::string reply = request ? request->responseString() : std::string();
    forget(request);
    // An empty reply is handled as a failed one.
    if (reply.empty()) {
        parseCachedOrBuiltIn();
        return;
    }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    PlistValue cached = defaults.objectForKey(kDefaultsResultFromLink);
    if (cached.isString() && cached.asString() == reply) {
        NSLogDebug("nothing change");
        // An unchanged reply clears didReset, so the video-ad rule keeps its running count.
        defaults.removeObjectForKey(kDefaultsDidReset);
        defaults.synchronize();
        // An older game cached any reply, junk included.
        if (configParser(reply) == 0) parseBuiltIn();
        return;
    }
    // A new reply must yield a section before it may replace the cache.
    if (configParser(reply) == 0) {
        // The launch runs on what an offline one would.
        NSLog("VarnelConfigs: the reply holds no configuration; the cached one is kept");
        parseCachedOrBuiltIn();
        return;
    }
    // didReset makes the video-ad rule restart its count on its next check.
    defaults.setBool(true, kDefaultsDidReset);
    defaults.setString(reply, kDefaultsResultFromLink);
    defaults.synchronize();
}

void VarnelConfigs::didFailLoadRequest(HttpRequest* request) {
    forget(request);
    parseCachedOrBuiltIn();
}

void VarnelConfigs::parseCachedOrBuiltIn() {
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    PlistValue cached = defaults.objectForKey(kDefaultsResultFromLink);
    // A cache no reply could fill now (an older game kept any reply): dropped,
    // so the preferences are small again.
    if (cached.isString() && cached.asString().size() > HttpRequest::kDefaultMaxResponseBytes) {
        NSLog("VarnelConfigs: the cached configuration is too large; it is dropped");
        defaults.removeObjectForKey(kDefaultsResultFromLink);
        defaults.synchronize();
        cached = PlistValue();
    }
    // The cache is used only when it is a non-empty string that yields at least one section.
    // Otherwise the built-in text is parsed.
    if (cached.isString() && !cached.asString().empty() && configParser(cached.asString()) > 0) return;
    parseBuiltIn();
}

void VarnelConfigs::parseBuiltIn() {
    NSLogDebug("No Values Fetched we'll use the default");
    // The built-in text yields two sections, "rhythm" and "g6", each enabled with initial 1 and
    // max 0.
    configParser(kVarnelConfigsBuiltInText);
}

size_t VarnelConfigs::configParser(const std::string& text) {
    const std::vector<std::string> lines = replyComponents(text, "\n");
    // A text without any "\n" is a single piece, which is never read, so it yields 0 sections.
    if (lines.size() <= 1) return 0;
    size_t stored = 0;
    // The piece after the final "\n" is never read.
    for (size_t l = 0; l + 1 < lines.size(); ++l) {
        const std::vector<std::string> fields = replyComponents(lines[l], ";;;");
        // replyComponents always returns at least one piece, so indexing [0] is always in range. A
        // line whose first field's name is "status" is skipped.
        if (replyComponents(fields[0], "=")[0] == "status") continue;
        // A line needs a name: more than one field, the first of them name=value.
        if (fields.size() < 2) continue;
        const std::vector<std::string> first = replyComponents(fields[0], "=");
        // The first field must split into exactly two pieces: "name=a=b" gives three and the line
        // is skipped.
        if (first.size() != 2) continue;

        // The section key is the first field's value; the name before "=" is not checked.
        const std::string name = first[1];
        auto* value = new ConfigValue();
        value->init();
        PlistValue::Array priority;
        // The piece after the final ";;;" is never read; fields are taken by position.
        for (size_t f = 0; f + 1 < fields.size(); ++f) {
            const std::vector<std::string> parts = replyComponents(fields[f], "=");
            // A malformed field is skipped but keeps its index, so later fields still land in
            // their own slots.
            if (parts.size() != 2) continue;
            const std::string& v = parts[1];
            switch (f) {
            case 0:
            case 1: priority.emplace_back(v); break;
            case 2: value->setInitialNumber(leadingInteger(v)); break;
            case 3: value->setIntervalTime(leadingInteger(v)); break;
            case 4: value->setMaxValue(leadingInteger(v)); break;
            default: break;
            }
        }
        priorities_[name] = PlistValue(std::move(priority));
        std::map<std::string, ConfigValue*>& entries = values_[name];
        // The old values are released before the new one is stored. A section holds one entry,
        // under its own name, which is the key check asks for.
        for (auto& [key, old] : entries) old->release();
        entries.clear();
        entries[name] = value;
        ++stored;
    }
    return stored;
}

PlistValue VarnelConfigs::getPriorityForSection(const std::string& section) const {
    auto it = priorities_.find(section);
    // An unknown section gives a default-made PlistValue, whose array is read as empty by check.
    return it == priorities_.end() ? PlistValue() : it->second;
}

ConfigValue* VarnelConfigs::getConfigValue(const std::string& section, const std::string& key) const {
    auto it = values_.find(section);
    if (it == values_.end()) return nullptr;
    auto entry = it->second.find(key);
    return entry == it->second.end() ? nullptr : entry->second;
}

void VarnelConfigs::getConfigValue(const std::string& section) const {
    auto it = values_.find(section);
    if (it == values_.end()) return;
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    for (const auto& [key, value] : it->second) {
        // Each initial number is written under its key, which is the section's own name.
        defaults.setInteger(value->initialNumber(), key);
        defaults.synchronize();
    }
}
