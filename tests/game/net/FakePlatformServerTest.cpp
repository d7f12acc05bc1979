// The loopback platform server's own promises that the clients' tests lean on:
// the six scripts answer by default and the event script checks its hash over
// the decoded values.
#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <ostream>
#include <string>

#include "FakePlatformServer.h"
#include "RunLoopPump.h"
#include "net/HttpRequest.h"

namespace {

// This gives the digest as lowercase hex, two characters per byte with the high nibble first. An
// MD5 digest of 16 bytes becomes 32 characters.
std::string expectedMd5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += "0123456789abcdef"[digest[i] >> 4];
        out += "0123456789abcdef"[digest[i] & 15];
    }
    return out;
}

// Both callbacks lead to done, so fetch returns as soon as either one arrives. A failure shows up
// as whatever responseString gives for it.
class TextDelegate : public HttpRequestDelegate {
public:
    void requestFinished(HttpRequest* r) override { done(r); }
    void requestFailed(HttpRequest* r) override { done(r); }
    bool arrived = false;
    std::string text;

private:
    void done(HttpRequest* r) {
        arrived = true;
        text = r->responseString();
    }
};

// If the pump gives up, the EXPECT records the URL and the text collected so far is returned
// anyway, so the calling test goes on and its own check fails.
std::string fetch(const std::string& url) {
    TextDelegate delegate;
    HttpRequest* r = HttpRequest::requestWithURL(url);
    r->setDelegate(&delegate);
    r->startAsynchronous();
    EXPECT_TRUE(pumpUntil([&] { return delegate.arrived; })) << url;
    return delegate.text;
}

TEST(FakePlatformServerTest, EveryScriptAnswersTheStatusLineByDefaultAndOtherPathsAreMissing) {
    FakePlatformServer server;
    for (const char* script : {"v2getGeneralConfig.php", "getGameConfig.php", "logEvent.php", "submitErrorLog.php",
                               "submitCrashLog.php", "v2getFeaturedApp.php"}) {
        const bool hashed = std::string(script) == "logEvent.php";
        std::string text = fetch(server.scriptURL(script) + (hashed ? "?hash=" + expectedMd5Hex(expectedMd5Hex("")) : ""));
        EXPECT_EQ(text, "status=ok;;;\n") << script;
    }
    // Any path outside the six scripts gets the plain "not found" body.
    EXPECT_EQ(fetch(server.url("/varnelPlatform/unknown.php")), "not found");
}

TEST(FakePlatformServerTest, StoppingTheServerEndsEveryDripAtOnceShortOfItsDeclaredLength) {
    class Watcher : public HttpRequestDelegate {
    public:
        void requestFinished(HttpRequest*) override { ended = true; }
        void requestFailed(HttpRequest* r) override {
            ended = true;
            error = r->error();
        }
        bool ended = false;
        HttpErrorCode error = kHttpNoError;
    } watcher;
    FakePlatformServer server;
    // The reply declares 100000 bytes and drips them at 0.02 s intervals, so it can't finish
    // during the test.
    server.setRoute("/drip", FakeReply::drip(0.02, 100000));
    HttpRequest* r = HttpRequest::requestWithURL(server.url("/drip"));
    r->setDeadlineSeconds(600);
    r->setDelegate(&watcher);
    r->startAsynchronous();
    // Seeing 3 streamed bytes proves the first transfer is mid-body before the route is changed.
    ASSERT_TRUE(pumpUntil([&] { return server.streamedBytes() >= 3; }));
    // A drip with an interval far past any test's patience still stops with the server.
    server.setRoute("/drip", FakeReply::drip(3600, 100000));
    HttpRequest* slow = HttpRequest::requestWithURL(server.url("/drip"));
    slow->setDeadlineSeconds(600);
    slow->startAsynchronous();
    // Both requests must be in flight when stop is called, so that the drip with the hour-long
    // interval is also cut by the stop.
    ASSERT_TRUE(server.waitForRequests(2));
    server.stop();
    ASSERT_TRUE(pumpUntil([&] { return watcher.ended; }));
    EXPECT_EQ(watcher.error, kHttpConnectionFailure);  // cut short of its declared length
}

struct HashCase {
    std::string name;
    std::string appName, eventName, uid, value;
    std::string tamper;  // appended to the hash
    bool matches;
};
void PrintTo(const HashCase& c, std::ostream* os) { *os << c.name; }

class FakeEventHashTest : public ::testing::TestWithParam<HashCase> {};

TEST_P(FakeEventHashTest, TheEventScriptAcceptsOnlyTheHashOfTheDecodedValues) {
    const HashCase& c = GetParam();
    FakePlatformServer server;
    // The hash is md5hex(md5hex(uid) + appName + eventName + uid + value), taken over the raw
    // values before escaping. In the WrongHash case, tamper appends "0" and makes a 33-character
    // hash.
    std::string hash = expectedMd5Hex(expectedMd5Hex(c.uid) + c.appName + c.eventName + c.uid + c.value) + c.tamper;
    auto e = HttpRequest::percentEscape;
    std::string text = fetch(server.scriptURL("logEvent.php") + "?hash=" + e(hash) + "&appName=" + e(c.appName) +
                             "&eventName=" + e(c.eventName) + "&uid=" + e(c.uid) + "&value=" + e(c.value));
    EXPECT_EQ(text, c.matches ? "status=ok;;;\n" : FakePlatformServer::kHashMismatchReply);
    auto seen = server.requestsTo("/varnelPlatform/logEvent.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].hashMatched, c.matches);
    // The server records the decoded value, the same string that was hashed.
    EXPECT_EQ(seen[0].queryValue("value"), c.value);
}

INSTANTIATE_TEST_SUITE_P(Events, FakeEventHashTest, ::testing::Values(
    HashCase{"NewUser", "com.zc.cookie", "new_user", "0A1B-2C", "null", "", true},
    HashCase{"EscapedAddress", "com.zc.cookie", "email", "0A1B-2C", "a&b c@d.e", "", true},
    HashCase{"WrongHash", "com.zc.cookie", "email", "0A1B-2C", "a@b.c", "0", false}),
    [](const auto& info) { return info.param.name; });

}  // namespace
