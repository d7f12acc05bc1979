/*
 * Fetches the game's key-value configuration from a server script and keeps the most recent parsed
 * reply. The shared instance is created lazily under a mutex. downloadConfigFromServer retains
 * each asynchronous request into an in-flight list, and the request's callback removes it through
 * forget before the reply is parsed and stored. loading reports whether that list is non-empty.
 * The destructor detaches, cancels and releases whatever remains, so no callback reaches a
 * destroyed parser.
 */
#include "services/GameConfigParser.h"

#include <algorithm>

#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "net/ServerSettings.h"
#include "services/ReplyText.h"
#include "services/vnServerUtils.h"
#include "shell/GameConstants.h"

namespace {

// Guards both creation and purging of the shared instance, so two threads calling sharedInstance
// at once still create only one parser.
std::mutex gSharedMutex;
GameConfigParser* gSharedGameConfigParser = nullptr;

// The dictionary as the log shows it: one "key = value;" line per entry.
std::string describe(const PlistValue::Dict& dict) {
    std::string text = "{\n";
    for (const auto& [key, value] : dict) text += "    " + key + " = " + value.asString() + ";\n";
    return text + "}";
}

}  // namespace

GameConfigParser* GameConfigParser::sharedInstance() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    if (!gSharedGameConfigParser) {
        gSharedGameConfigParser = new GameConfigParser();
        // When init reports failure, the object is released and the pointer nulled, so the caller
        // gets null and the next call tries again.
        if (!gSharedGameConfigParser->init()) CC_SAFE_RELEASE_NULL(gSharedGameConfigParser);
    }
    return gSharedGameConfigParser;
}

void GameConfigParser::purgeSharedInstance() {
    std::lock_guard<std::mutex> lock(gSharedMutex);
    CC_SAFE_RELEASE_NULL(gSharedGameConfigParser);
}

GameConfigParser::~GameConfigParser() {
    std::lock_guard<std::mutex> lock(inFlightMutex_);
    // Each request's delegate is cleared before it is cancelled, so a cancelled request cannot
    // call back into the parser being destroyed; release gives up the reference taken when it was
    // started.
    for (HttpRequest* r : inFlight_) {
        r->setDelegate(nullptr);
        r->cancel();
        r->release();
    }
}

void GameConfigParser::downloadConfigFromServer() {
    // The bundle identifier written into the build, not read from the bundle.
    const std::string address =
        ServerSettings::scriptURL("getGameConfig.php") + "?appName=" + vnServerUtils::escapeQueryValue(kGameBundleIdentifier);
    HttpRequest* request = HttpRequest::requestWithURL(address);
    if (!request) {
        NSLogDebug("No Values Fetched we'll use the default");
        return;
    }
    request->setDelegate(this);
    {
        std::lock_guard<std::mutex> lock(inFlightMutex_);
        // This is the list's own reference; forget or the destructor gives it up.
        request->retain();
        inFlight_.push_back(request);
    }
    // Started only after it is in the list, so a callback arriving at once finds it there and
    // loading already reports true.
    request->startAsynchronous();
}

bool GameConfigParser::loading() {
    std::lock_guard<std::mutex> lock(inFlightMutex_);
    return !inFlight_.empty();
}

void GameConfigParser::forget(HttpRequest* request) {
    std::lock_guard<std::mutex> lock(inFlightMutex_);
    auto it = std::find(inFlight_.begin(), inFlight_.end(), request);
    // A request that is not in the list, such as one already forgotten, is ignored, so a second
    // callback for the same request does not release it twice.
    if (it == inFlight_.end()) return;
    inFlight_.erase(it);
    // Autoreleased rather than released, so the request stays valid until the pool drains while
    // its own callback is still running.
    request->autorelease();
}

void GameConfigParser::requestDone(HttpRequest* request) {
    // The reply text is copied before forget gives up the parser's reference.
    const std::string reply = request ? request->responseString() : std::string();
    forget(request);
    // Every finished reply replaces the stored dictionary, even with a null value when the status
    // line lacks "status=ok".
    setReponseDictionary(parseResponseString(reply));
}

void GameConfigParser::requestFailed(HttpRequest* request) {
    forget(request);
    NSLogDebug("No Values Fetched we'll use the default");
}

PlistValue GameConfigParser::parseResponseString(const std::string& text) {
    const std::vector<std::string> lines = replyComponents(text, "\n");
    std::string status = lines[0];
    // Only blanks and tabs are stripped, so "status = ok" still matches; the test is a substring
    // search, so "status=ok" anywhere on the first line passes.
    std::erase_if(status, [](char c) { return c == ' ' || c == '\t'; });
    if (status.find("status=ok") == std::string::npos) return PlistValue();

    PlistValue::Dict dict;
    std::string key;
    std::string value;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = replyComponents(lines[l], ";;;");
        // The piece after the final ";;;" is not read.
        for (size_t f = 0; f + 1 < fields.size(); ++f) {
            // Only the first two pieces are read: the name and the text after the first "=".
            const std::vector<std::string> parts = replyComponents(fields[f], "=");
            // A field with no "=" is skipped.
            if (parts.size() < 2) continue;
            if (parts[0] == "dataKey") key = parts[1];
            else if (parts[0] == "dataValue") value = parts[1];
        }
        // Key and value carry over: a line naming neither stores the last pair again.
        dict[key] = PlistValue(value);
    }
    // Once, and only its beginning: the whole dictionary after every line
    // grew with the square of a long reply.
    if (!dict.empty()) NSLogDebug("%s", vnServerUtils::excerptForLog(describe(dict)).c_str());
    return PlistValue(std::move(dict));
}
