// The Twitter client's request signing against vectors computed outside this
// code (HMAC-SHA1 and RFC 3986 encoding by Python's hmac and urllib), and its
// requests against the loopback server: what is sent and signed, how each
// reply or transport failure reaches the delegate.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "FakePlatformServer.h"
#include "RunLoopPump.h"
#include "net/TwitterClient.h"
#include "net/TwitterOAuth.h"

namespace {

// Each row pairs an input with its expected encoding: letters, digits and "-._~" pass through,
// everything else becomes "%XX".
TEST(TwitterOAuthTest, PercentEncodingKeepsOnlyUnreservedBytes) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b+c", "a%20b%2Bc"},
        {"=&%/?:@", "%3D%26%25%2F%3F%3A%40"},
        {"\xE2\x98\x83", "%E2%98%83"},  // upper-case hex, byte by byte
        {"", ""},
    };
    // Streaming the input after the check puts the failing row's text into the failure message.
    for (const auto& c : cases) EXPECT_EQ(TwitterOAuth::percentEncode(c.in), c.out) << c.in;
}

TEST(TwitterOAuthTest, BaseStringOfTheRfcExample) {
    // RFC 5849's example request: query and body fields, a repeated name, empty values, "%3D%253D" decoded once.
    const TwitterOAuth::Fields fields{{"c2", ""},
                                      {"a3", "2 q"},
                                      {"oauth_consumer_key", "9djdj82h48djs9d2"},
                                      {"oauth_token", "kkg2d1bg8f75shh5"},
                                      {"oauth_signature_method", "HMAC-SHA1"},
                                      {"oauth_timestamp", "137131201"},
                                      {"oauth_nonce", "7d8f3e4a"}};
    // The method arrives in lower case and the host in upper case with ":80"; the expected text
    // shows the method upper-cased, scheme and host lower-cased, the default port dropped, the
    // query moved into the sorted field list, and the joined fields encoded again, so "r%20b"
    // becomes "r%2520b". Sorting compares encoded names, so "c%40" precedes "c2" because '%' sorts
    // below '2', and the two a3 fields are ordered by value, "2 q" before "a".
    const std::string base = TwitterOAuth::signatureBaseString(
        "post", "HTTP://Example.com:80/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b", fields);
    EXPECT_EQ(base,
              "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%3Da%26b5%3D%253D%25253D%26c%"
              "2540%3D%26c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%26oauth_signature_"
              "method%3DHMAC-SHA1%26oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5");
    // The key is the two secrets joined by "&"; the expected value is the base64 of the HMAC-SHA1
    // digest over the base string above.
    EXPECT_EQ(TwitterOAuth::hmacSha1Base64("j49sk3j29djd&dh893hdasih9", base), "r6/TJjbCOr97/+UU0NsvSne7s5g=");
}

TEST(TwitterOAuthTest, StatusUpdateSignatureMatchesAnIndependentComputation) {
    const TwitterOAuth::Credentials credentials{"cKey0123456789abc", "cSecret0123456789abcdefghijklmnopqrstuvwxyz0",
                                                "12345-TokenValue", "tokSecret/with+chars="};
    // The status holds spaces, an apostrophe, "?", "&", "=" and a three-byte character, each
    // needing encoding at both levels of the base string.
    const TwitterOAuth::Fields body{{"status", "I so love Zuli's Cookies 2! https://x.test/rate?a=1&b=2 \xE2\x98\x83"}};
    // Upper-case host, explicit default port and a query string put the same normalisation as the
    // previous test into a real request's signature.
    const std::string url = "https://API.Example.test:443/1.1/statuses/update.json?include_entities=true";
    const std::string nonce = "8d1f0c2b6a7e4f3d9c0b1a2e3f4d5c6b";
    // Nonce and timestamp are passed in rather than drawn, which is what makes the expected
    // signature fixed.
    EXPECT_EQ(TwitterOAuth::signature("POST", url, body, credentials, nonce, 1765760000),
              "MafqX8ZFU3K1QwbWtY3WqgYEnK4=");
    const std::string header = TwitterOAuth::authorizationHeader("POST", url, body, credentials, nonce, 1765760000);
    // rfind with position 0 only matches at the start, so this is a starts-with check.
    EXPECT_EQ(header.rfind("OAuth ", 0), 0u);
    // Header values are percent-encoded, so the base64 padding "=" appears as "%3D".
    EXPECT_NE(header.find("oauth_signature=\"MafqX8ZFU3K1QwbWtY3WqgYEnK4%3D\""), std::string::npos) << header;
    EXPECT_NE(header.find("oauth_token=\"12345-TokenValue\""), std::string::npos);
    // The secrets sign; they are never sent.
    EXPECT_EQ(header.find("tokSecret"), std::string::npos);
    EXPECT_EQ(header.find("cSecret"), std::string::npos);
}

// ---------------------------------------------------------------- against the server

struct Seen {
    // Each pair is the data handed to storeCachedTwitterOAuthData and the user name it was stored
    // under.
    std::vector<std::pair<std::string, std::string>> stored;  // data, user name
    // Overwritten on each call, so only the last exchange failure is kept.
    std::optional<TwitterError> exchangeError;
    std::vector<std::string> succeeded;
    std::vector<std::pair<std::string, TwitterError>> failed;
    // Returned for every user name; setting it before isAuthorized or sendUpdate decides which
    // token the client finds.
    std::string cached;
};

// Holds a reference, so the Seen it writes to must outlive both the recorder and any client still
// able to call it.
class RecordingTwitterDelegate : public TwitterClientDelegate {
public:
    explicit RecordingTwitterDelegate(Seen& seen) : seen_(seen) {}
    void storeCachedTwitterOAuthData(const std::string& data, const std::string& username) override {
        seen_.stored.emplace_back(data, username);
    }
    std::string cachedTwitterOAuthDataForUsername(const std::string&) override { return seen_.cached; }
    void twitterXAuthConnectionDidFailWithError(const TwitterError& error) override { seen_.exchangeError = error; }
    void requestSucceeded(const std::string& id) override { seen_.succeeded.push_back(id); }
    void requestFailed(const std::string& id, const TwitterError& error) override {
        seen_.failed.emplace_back(id, error);
    }

private:
    Seen& seen_;
};

// The value of one field of an OAuth header, percent-decoded (the loopback
// server may hand the header over decoded already; decoding twice is harmless
// for these values, which hold no "%").
std::string headerField(const std::string& header, const std::string& name) {
    // Returns "" when the field is missing, so a caller cannot tell a missing field from an empty
    // one.
    size_t at = header.find(name + "=\"");
    if (at == std::string::npos) return "";
    at += name.size() + 2;
    // If no closing quote follows, find gives npos and substr takes the rest of the header.
    const std::string raw = header.substr(at, header.find('"', at) - at);
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
        // A "%" needs two more characters to be decoded; one nearer the end is copied as it
        // stands.
        if (raw[i] == '%' && i + 2 < raw.size()) {
            // Two hex digits become one byte, and the index skips them; for example "%3D" yields
            // "=".
            out += char(std::stoi(raw.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += raw[i];
        }
    }
    return out;
}

// client is declared last, so it is built after the server and delegate and destroyed before them,
// while the pointer it holds is still good.
class TwitterClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        client.setBaseURL(server.baseURL());
        client.setConsumerKey("consumerKey012345");
        client.setConsumerSecret("consumerSecret0123456789abcdefghijklmnopqrs");
        // A fixed clock lets tests read oauth_timestamp back and recompute the signature.
        client.setTimestampSource([] { return int64_t(1765760000); });
    }
    // Waits until no request is outstanding, then until the run loop has drained callbacks queued
    // by the reply; short-circuits to false if the first wait gives up.
    bool pumpUntilAnswered() {
        return pumpUntil([&] { return client.pendingRequests() == 0; }) && pumpUntilIdle();
    }

    FakePlatformServer server;
    Seen seen;
    RecordingTwitterDelegate delegate{seen};
    TwitterClient client{&delegate};
    // Form-encoded token reply; the same text serves as cached data for tests that need an already
    // authorized client.
    const std::string tokenReply = "oauth_token=42-abc&oauth_token_secret=s3cr3t&user_id=42&screen_name=baker";
};

TEST_F(TwitterClientTest, ExchangeSendsSignedCredentialsAndHandsTheReplyToTheStore) {
    server.setRoute(TwitterClient::kAccessTokenPath, FakeReply::text(tokenReply));
    // The password holds a space, "&" and "=", so the form value round trip also checks form
    // encoding.
    client.exchangeAccessTokenForUsername("baker@example.test", "p@ss word&=");
    ASSERT_TRUE(pumpUntilAnswered());

    auto requests = server.requestsTo(TwitterClient::kAccessTokenPath);
    ASSERT_EQ(requests.size(), 1u);
    const RecordedRequest& r = requests[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.formValue("x_auth_username"), "baker@example.test");
    EXPECT_EQ(r.formValue("x_auth_password"), "p@ss word&=");
    EXPECT_EQ(r.formValue("x_auth_mode"), "client_auth");
    const std::string header = r.header("Authorization");
    EXPECT_EQ(headerField(header, "oauth_consumer_key"), "consumerKey012345");
    EXPECT_EQ(headerField(header, "oauth_timestamp"), "1765760000");
    // headerField gives "" for a missing or an empty field, so this holds either way.
    EXPECT_EQ(headerField(header, "oauth_token"), "");  // no token yet
    // The server can check the signature from what it received.
    TwitterOAuth::Credentials credentials{"consumerKey012345", "consumerSecret0123456789abcdefghijklmnopqrs", "", ""};
    // Recomputes from the path, form and nonce the server actually received; a match means the
    // client signed exactly what it sent.
    EXPECT_EQ(TwitterOAuth::signature("POST", server.url(r.path), r.form, credentials,
                                      headerField(header, "oauth_nonce"), 1765760000),
              headerField(header, "oauth_signature"));

    ASSERT_EQ(seen.stored.size(), 1u);
    EXPECT_EQ(seen.stored[0].first, tokenReply);
    EXPECT_EQ(seen.stored[0].second, "baker@example.test");
    EXPECT_FALSE(seen.exchangeError);
    EXPECT_TRUE(client.isAuthorized());
}

TEST_F(TwitterClientTest, StatusUpdateIsSignedWithTheStoredToken) {
    seen.cached = tokenReply;
    server.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("{\"id\":1}"));
    // Authorized only through the delegate's cached data; no exchange has run.
    ASSERT_TRUE(client.isAuthorized());
    const std::string id = client.sendUpdate("I so love cookies! https://rate.example.test/1");
    ASSERT_TRUE(pumpUntilAnswered());

    auto requests = server.requestsTo(TwitterClient::kStatusUpdatePath);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].formValue("status"), "I so love cookies! https://rate.example.test/1");
    const std::string header = requests[0].header("Authorization");
    EXPECT_EQ(headerField(header, "oauth_token"), "42-abc");
    // The token secret signs the request but never appears in its header.
    EXPECT_EQ(header.find("s3cr3t"), std::string::npos);
    // The id returned by sendUpdate is the one reported back.
    ASSERT_EQ(seen.succeeded, std::vector<std::string>{id});
    EXPECT_TRUE(seen.failed.empty());
}

// Each row gets its own server, record and client, so a stopped server or a leftover route cannot
// affect other rows or the fixture's objects.
TEST_F(TwitterClientTest, EachFailureReachesTheDelegateWithItsDomainAndCode) {
    struct Case {
        const char* name;
        std::function<void(FakePlatformServer&)> arrange;
        std::string domain;
        int code;
    };
    const Case cases[] = {
        {"401", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 401)); },
         TwitterError::kHTTPDomain, 401},
        {"403", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 403)); },
         TwitterError::kHTTPDomain, 403},
        {"500", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::text("", 500)); },
         TwitterError::kHTTPDomain, 500},
        {"no route (404)", [](FakePlatformServer&) {}, TwitterError::kHTTPDomain, 404},
        {"dropped reply", [](FakePlatformServer& s) { s.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::drop()); },
         TwitterError::kURLDomain, TwitterError::kConnectionLost},
        {"refused", [](FakePlatformServer& s) { s.stop(); }, TwitterError::kURLDomain,
         TwitterError::kCannotConnectToHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatformServer own;
        Seen result;
        result.cached = tokenReply;
        RecordingTwitterDelegate recorder(result);
        TwitterClient one(&recorder);
        one.setBaseURL(own.baseURL());
        one.setConsumerKey("k");
        one.setConsumerSecret("s");
        c.arrange(own);
        const std::string id = one.sendUpdate("hello");
        // The same wait as pumpUntilAnswered, applied to this row's client.
        ASSERT_TRUE(pumpUntil([&] { return one.pendingRequests() == 0; }) && pumpUntilIdle());
        ASSERT_EQ(result.failed.size(), 1u);
        EXPECT_EQ(result.failed[0].first, id);
        EXPECT_EQ(result.failed[0].second.domain, c.domain);
        EXPECT_EQ(result.failed[0].second.code, c.code);
        // Every failure carries a description, whatever its domain.
        EXPECT_FALSE(result.failed[0].second.description.empty());
        EXPECT_TRUE(result.succeeded.empty());
    }
}

// The second reply cannot be parsed at all and the third holds a token without its secret; both
// count as unreadable and neither is stored.
TEST_F(TwitterClientTest, ExchangeFailuresAndUnreadableRepliesStoreNothing) {
    struct Case {
        FakeReply reply;
        std::string domain;
        int code;
    } cases[] = {
        {FakeReply::text("", 401), TwitterError::kHTTPDomain, 401},
        {FakeReply::text("<html>maintenance</html>"), TwitterError::kClientDomain, TwitterError::kUnreadableReply},
        {FakeReply::text("oauth_token=only-half"), TwitterError::kClientDomain, TwitterError::kUnreadableReply},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.body);
        // The fixture's client is reused, so clearing the record shows each row's error alone and
        // checks that repeated failures still leave the client unauthorized.
        seen = Seen{};
        server.setRoute(TwitterClient::kAccessTokenPath, c.reply);
        client.exchangeAccessTokenForUsername("baker", "secret");
        ASSERT_TRUE(pumpUntilAnswered());
        // Exchange failures go to the exchange callback, never to requestFailed.
        ASSERT_TRUE(seen.exchangeError);
        EXPECT_EQ(seen.exchangeError->domain, c.domain);
        EXPECT_EQ(seen.exchangeError->code, c.code);
        EXPECT_TRUE(seen.stored.empty());
        EXPECT_FALSE(client.isAuthorized());
    }
}

// An empty consumer key alone is enough to stop both the exchange and the status update.
TEST_F(TwitterClientTest, WithoutConsumerCredentialsNothingIsSentAndTheCallerHearsLater) {
    client.setConsumerKey("");
    seen.cached = tokenReply;
    client.exchangeAccessTokenForUsername("baker", "secret");
    const std::string id = client.sendUpdate("hello");
    // Not from inside the calls: the caller finishes its own steps first.
    EXPECT_FALSE(seen.exchangeError);
    EXPECT_TRUE(seen.failed.empty());
    // Once the run loop is idle both deferred failures have arrived.
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_TRUE(seen.exchangeError);
    EXPECT_EQ(seen.exchangeError->code, TwitterError::kNoConsumerCredentials);
    ASSERT_EQ(seen.failed.size(), 1u);
    EXPECT_EQ(seen.failed[0].first, id);
    // Neither call reached the server.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(TwitterClientTest, ClearingTheTokenStoresAnEmptyOneAndSignsOut) {
    seen.cached = tokenReply;
    ASSERT_TRUE(client.isAuthorized());
    // Cleared first, so isAuthorized cannot find the token again through the delegate afterwards.
    seen.cached = "";
    client.clearAccessToken();
    ASSERT_EQ(seen.stored.size(), 1u);
    EXPECT_EQ(seen.stored[0].first, "");
    EXPECT_FALSE(client.isAuthorized());
}

// A stalled route holds the reply back until the client is gone.
TEST_F(TwitterClientTest, DestroyingTheClientSilencesItsRequests) {
    server.setRoute(TwitterClient::kStatusUpdatePath, FakeReply::stall());
    Seen quiet;
    quiet.cached = tokenReply;
    RecordingTwitterDelegate recorder(quiet);
    {
        TwitterClient doomed(&recorder);
        doomed.setBaseURL(server.baseURL());
        doomed.setConsumerKey("k");
        doomed.setConsumerSecret("s");
        doomed.sendUpdate("hello");
        // Waits for the server to receive the request, so the client is destroyed with it truly in
        // flight.
        ASSERT_TRUE(server.waitForRequests(1));
    }
    // The stalled reply now completes; the recorder outlives the client, so any late callback
    // would show up in quiet.
    server.releaseStalled();
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_TRUE(quiet.failed.empty());
    EXPECT_TRUE(quiet.succeeded.empty());
}

}  // namespace
