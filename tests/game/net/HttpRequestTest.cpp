// The HTTP requests against the loopback platform server: what reaches the
// server, what the callbacks are given, how each kind of failure is reported,
// cancellation, downloads and the concurrency cap of a queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "FakePlatformServer.h"
#include "ProcessMemory.h"
#include "RunLoopPump.h"
#include "ScopedHttpDeadline.h"
#include "TempDir.h"
#include "foundation/Assert.h"
#include "foundation/BackgroundWork.h"
#include "foundation/NSRunLoop.h"
#include "net/HttpQueue.h"
#include "net/HttpRequest.h"

namespace {

// A copy taken inside the callback, so tests can still check it after the request has been
// released.
struct Outcome {
    bool finished = false;
    bool onMainThread = false;
    int status = 0;
    std::string text;
    std::vector<uint8_t> bytes;
    HttpErrorCode error = kHttpNoError;
    PlistValue userInfo;
};

class RecordingDelegate : public HttpRequestDelegate {
public:
    void requestFinished(HttpRequest* r) override { record(r, true); }
    void requestFailed(HttpRequest* r) override { record(r, false); }
    std::vector<Outcome> outcomes;

private:
    // ns::isMainThread is read here, at callback time, so it tells which thread actually delivered
    // the callback.
    void record(HttpRequest* r, bool finished) {
        outcomes.push_back({finished, ns::isMainThread(), r->responseStatusCode(), r->responseString(),
                            r->responseData(), r->error(), r->userInfo()});
    }
};

// An owned request (count 1), so a test can watch the references in flight go.
HttpRequest* ownedRequest(const std::string& url) {
    // Plain new plus initWithURL gives a request that is not autoreleased and has exactly one
    // reference. A retainCount of 1 then means the worker has let go of it, and the caller must
    // release it.
    auto* r = new HttpRequest;
    r->initWithURL(url);
    return r;
}

class HttpRequestTest : public ::testing::Test {
protected:
    // Starts the request and pumps the main loop until its one callback came.
    Outcome run(HttpRequest* request) {
        // run stops pumping at the first recorded outcome and returns the last one. Tests that run
        // several requests clear outcomes first; otherwise a later run would return at once with
        // the old outcome.
        request->setDelegate(&delegate);
        request->startAsynchronous();
        bool arrived = pumpUntil([&] { return !delegate.outcomes.empty(); });
        EXPECT_TRUE(arrived) << request->url();
        return arrived ? delegate.outcomes.back() : Outcome{};
    }
    // The request is autoreleased and lives on through the worker's reference until its callback.
    Outcome get(const std::string& url, double timeOut = 10.0) {
        HttpRequest* r = HttpRequest::requestWithURL(url);
        r->setTimeOutSeconds(timeOut);
        return run(r);
    }

    FakePlatformServer server;
    RecordingDelegate delegate;
};

TEST_F(HttpRequestTest, AGetReachesTheScriptWithItsQueryInOrderAndFinishesWithTheReply) {
    Outcome o = get(server.scriptURL("v2getGeneralConfig.php") + "?appName=com.zc.cookie&uid=ABC-1");
    EXPECT_TRUE(o.finished);
    EXPECT_TRUE(o.onMainThread);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.text, "status=ok;;;\n");
    EXPECT_EQ(o.error, kHttpNoError);

    auto seen = server.requestsTo("/varnelPlatform/v2getGeneralConfig.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    // rawQuery keeps the bytes exactly as sent, and query is the decoded pair list in the same
    // order.
    EXPECT_EQ(seen[0].rawQuery, "appName=com.zc.cookie&uid=ABC-1");
    EXPECT_EQ(seen[0].query, (FakeFieldList{{"appName", "com.zc.cookie"}, {"uid", "ABC-1"}}));
}

TEST_F(HttpRequestTest, AFormPostIsUrlEncodedInFieldOrderAndDecodesBackToTheValues) {
    const std::string awkward = "a&b c+d=\xC3\xA9";  // é in UTF-8
    HttpRequest* r = HttpRequest::requestWithURL(server.scriptURL("submitCrashLog.php"));
    // The arguments are value first, then key, which is why "last" is sent under the key "z".
    r->setPostValue("com.zc.cookie", "appName");
    r->setPostValue(awkward, "crashLog");
    r->setPostValue("last", "z");
    Outcome o = run(r);
    EXPECT_TRUE(o.finished);

    auto seen = server.requestsTo("/varnelPlatform/submitCrashLog.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    // The form encoding gives '&' as %26, space as '+', '+' as %2B and '=' as %3D, and the two
    // UTF-8 bytes as %C3%A9. The fields keep the order of the setPostValue calls.
    EXPECT_EQ(seen[0].body, "appName=com.zc.cookie&crashLog=a%26b+c%2Bd%3D%C3%A9&z=last");
    EXPECT_EQ(seen[0].form, (FakeFieldList{{"appName", "com.zc.cookie"}, {"crashLog", awkward}, {"z", "last"}}));
    EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(HttpRequestTest, PercentEscapedQueryValuesArriveIntact) {
    const std::string value = "a&b c+d=\xC3\xA9@x.y/?#%";
    Outcome o = get(server.scriptURL("submitErrorLog.php") + "?errorDescription=" + HttpRequest::percentEscape(value));
    EXPECT_TRUE(o.finished);
    auto seen = server.requestsTo("/varnelPlatform/submitErrorLog.php");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].queryValue("errorDescription"), value);
    // A single raw field shows that the escaped '&', '=', '?' and '#' neither split the query nor
    // started a fragment.
    EXPECT_EQ(seen[0].queryRaw.size(), 1u);
}

TEST_F(HttpRequestTest, HeadersGoOutAndComeBackAndUserInfoTravelsToTheCallback) {
    server.setRoute("/headers", [] {
        FakeReply reply = FakeReply::text("hi");
        reply.headers.emplace_back("X-Reply-Tag", "seven");
        return reply;
    }());
    HttpRequest* r = HttpRequest::requestWithURL(server.url("/headers"));
    r->addRequestHeader("User-Agent", "vnService 1.0");
    r->addRequestHeader("X-Extra", "first");
    r->addRequestHeader("x-extra", "second");  // replaces the earlier value
    r->setUserInfo(PlistValue::Dict{{"crashLog", PlistValue("text")}});
    r->setDelegate(&delegate);
    // The extra reference keeps the request alive past its callback so its response headers can
    // still be read below.
    r->retain();
    r->startAsynchronous();
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty(); }));

    auto seen = server.requestsTo("/headers");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].header("User-Agent"), "vnService 1.0");
    EXPECT_EQ(seen[0].header("X-Extra"), "second");
    EXPECT_EQ(r->responseHeader("x-reply-tag"), "seven");
    EXPECT_EQ(r->responseHeader("X-Absent"), "");
    EXPECT_EQ(delegate.outcomes[0].userInfo["crashLog"].asString(), "text");
    r->release();
}

struct DecodeCase {
    std::string name;
    std::string body;     // bytes as sent
    std::string charset;  // "" for none declared
    std::string text;     // UTF-8 expected
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class HttpDecodeTest : public HttpRequestTest, public ::testing::WithParamInterface<DecodeCase> {};

TEST_P(HttpDecodeTest, TheReplyTextIsDecodedFromItsDeclaredCharsetElseLatin1) {
    const DecodeCase& c = GetParam();
    // The declared charset only changes how text is decoded; bytes must always hold the body
    // unchanged.
    server.setScriptReply("getGameConfig.php", FakeReply::withCharset(c.body, c.charset));
    Outcome o = get(server.scriptURL("getGameConfig.php"));
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.text, c.text);
    EXPECT_EQ(std::string(o.bytes.begin(), o.bytes.end()), c.body);
}

INSTANTIATE_TEST_SUITE_P(Charsets, HttpDecodeTest, ::testing::Values(
    DecodeCase{"Utf8", "caf\xC3\xA9", "utf-8", "caf\xC3\xA9"},
    DecodeCase{"Utf8UpperCaseQuoted", "caf\xC3\xA9", "\"UTF-8\"", "caf\xC3\xA9"},
    DecodeCase{"Latin1", "caf\xE9", "iso-8859-1", "caf\xC3\xA9"},
    DecodeCase{"NoneDeclaredIsLatin1", "caf\xE9", "", "caf\xC3\xA9"},
    DecodeCase{"Windows1252ThroughIconv", "\x80 5", "windows-1252", "\xE2\x82\xAC 5"},
    DecodeCase{"UnknownCharsetFallsBackToLatin1", "caf\xE9", "x-no-such-set", "caf\xC3\xA9"},
    DecodeCase{"BrokenUtf8FallsBackToLatin1", "caf\xE9", "utf-8", "caf\xC3\xA9"},
    DecodeCase{"Empty", "", "utf-8", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpRequestTest, AnHttpErrorStatusStillFinishesWithItsStatusAndText) {
    // An HTTP error status is not a transport failure, so it still reaches requestFinished.
    server.setScriptReply("logEvent.php", FakeReply::text("Error::0000005\n", 500));
    Outcome o = get(server.scriptURL("logEvent.php"));
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.status, 500);
    EXPECT_EQ(o.text, "Error::0000005\n");
}

TEST_F(HttpRequestTest, ARedirectToAnotherHttpPathIsFollowed) {
    server.setRoute("/moved", FakeReply::redirect(server.url("/varnelPlatform/getGameConfig.php")));
    Outcome o = get(server.url("/moved"));
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(o.text, "status=ok;;;\n");
    EXPECT_EQ(server.requestsTo("/varnelPlatform/getGameConfig.php").size(), 1u);
}

TEST_F(HttpRequestTest, ARequestThatMustNotFollowGetsTheRedirectItselfAndItsBodyGoesNowhereElse) {
    server.setRoute("/moved", FakeReply::redirect(server.url("/varnelPlatform/getGameConfig.php")));
    HttpRequest* r = HttpRequest::requestWithURL(server.url("/moved"));
    // The post body is the secret that must not reach the redirect target.
    r->setPostValue("secret", "password");
    r->setFollowRedirects(false);
    Outcome o = run(r);
    EXPECT_TRUE(o.finished);
    EXPECT_GE(o.status, 300);
    EXPECT_LT(o.status, 400);
    // With following off, the 3xx reply is the outcome itself, and the target script never sees a
    // request.
    EXPECT_TRUE(server.requestsTo("/varnelPlatform/getGameConfig.php").empty());
}

struct HttpFailureCase {
    std::string name;
    // Each case prepares the server and returns the address to fetch, which may be one the server
    // can no longer answer.
    std::function<std::string(FakePlatformServer&)> setUp;  // answers the address to fetch
    HttpErrorCode error;
    double timeOut = 10.0;  // short only where the time-out is what is tested
};
void PrintTo(const HttpFailureCase& c, std::ostream* os) { *os << c.name; }

class HttpFailureTest : public HttpRequestTest, public ::testing::WithParamInterface<HttpFailureCase> {};

TEST_P(HttpFailureTest, EachKindOfFailureReachesTheFailureCallbackWithItsCode) {
    const HttpFailureCase& c = GetParam();
    Outcome o = get(c.setUp(server), c.timeOut);
    EXPECT_FALSE(o.finished);
    EXPECT_TRUE(o.onMainThread);
    EXPECT_EQ(o.error, c.error);
    // Every failure reports status 0 and empty text, whatever the server sent before failing.
    EXPECT_EQ(o.status, 0);
    EXPECT_TRUE(o.text.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, HttpFailureTest, ::testing::Values(
    HttpFailureCase{"StalledServerTimesOut", [](FakePlatformServer& s) {
        // The server never answers, so the 0.3 s time-out of this case decides the outcome.
        s.setScriptReply("logEvent.php", FakeReply::stall());
        return s.scriptURL("logEvent.php");
    }, kHttpTimedOut, 0.3},
    HttpFailureCase{"DroppedConnection", [](FakePlatformServer& s) {
        s.setScriptReply("logEvent.php", FakeReply::drop());
        return s.scriptURL("logEvent.php");
    }, kHttpConnectionFailure},
    HttpFailureCase{"RefusedConnection", [](FakePlatformServer& s) {
        // The URL is taken while the server listens. Stopping the server then makes its port
        // refuse the connection.
        std::string url = s.scriptURL("logEvent.php");
        s.stop();
        return url;
    }, kHttpConnectionFailure},
    HttpFailureCase{"FileScheme", [](FakePlatformServer&) { return std::string("file:///etc/hostname"); }, kHttpBadURL},
    HttpFailureCase{"OtherScheme", [](FakePlatformServer&) { return std::string("ftp://127.0.0.1/x"); }, kHttpBadURL},
    HttpFailureCase{"NoAddress", [](FakePlatformServer&) { return std::string(""); }, kHttpBadURL},
    HttpFailureCase{"RedirectToFile", [](FakePlatformServer& s) {
        // A redirect may not lead to another scheme. A file target is rejected like a direct file
        // URL, not followed.
        s.setRoute("/to-file", FakeReply::redirect("file:///etc/hostname"));
        return s.url("/to-file");
    }, kHttpBadURL}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpRequestTest, FailTheNextRequestsThenTheRouteAnswersAgain) {
    // The next two requests to this path get the 503 reply, and the third gets the normal one,
    // giving 503, 503, 200.
    server.failNext("/varnelPlatform/logEvent.php", 2, FakeReply::text("down", 503));
    std::vector<int> statuses;
    for (int i = 0; i < 3; ++i) {
        // This is cleared every time round, since run stops at the first recorded outcome.
        delegate.outcomes.clear();
        statuses.push_back(get(server.scriptURL("logEvent.php")).status);
    }
    EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));
}

TEST_F(HttpRequestTest, CancelBeforeTheReplyGivesOnlyTheCancelFailure) {
    server.setScriptReply("getGameConfig.php", FakeReply::stall());
    HttpRequest* r = ownedRequest(server.scriptURL("getGameConfig.php"));
    r->setDelegate(&delegate);
    r->startAsynchronous();
    // Waiting for the server makes the cancel land while the worker is blocked on the stalled
    // reply.
    ASSERT_TRUE(server.waitForRequests(1));
    r->cancel();
    r->cancel();  // a second cancel changes nothing
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty(); }));
    // Releasing the stall lets the worker wake up. Any reply it got then must not add a callback.
    server.releaseStalled();
    // Once the worker has let go of the request nothing more can arrive for it.
    ASSERT_TRUE(pumpUntil([&] { return r->retainCount() == 1; }));
    // Draining the loop after the worker lets go flushes anything it posted late, so a size of 1
    // proves the cancel callback was the only one.
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_EQ(delegate.outcomes.size(), 1u);
    EXPECT_FALSE(delegate.outcomes[0].finished);
    EXPECT_EQ(delegate.outcomes[0].error, kHttpCancelled);
    r->release();
}

TEST_F(HttpRequestTest, CancelAfterTheReplyChangesNothing) {
    HttpRequest* r = ownedRequest(server.scriptURL("getGameConfig.php"));
    Outcome o = run(r);
    // The request has already finished, so this cancel neither changes its error nor adds a
    // callback.
    r->cancel();
    ASSERT_TRUE(pumpUntil([&] { return r->retainCount() == 1; }));
    ASSERT_TRUE(pumpUntilIdle());
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(delegate.outcomes.size(), 1u);
    EXPECT_EQ(r->error(), kHttpNoError);
    r->release();
}

TEST_F(HttpRequestTest, ARequestStartedOnAnotherThreadCallsBackOnTheMainThread) {
    std::string url = server.scriptURL("v2getFeaturedApp.php");
    // The worker thread needs its own pool for the autoreleased request. It is joined before
    // pumping, so only the main loop can deliver the callback.
    std::thread worker([&] {
        NSAutoreleasePool pool;
        HttpRequest* r = HttpRequest::requestWithURL(url);
        r->setDelegate(&delegate);
        r->startAsynchronous();
    });
    worker.join();
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty(); }));
    EXPECT_TRUE(delegate.outcomes[0].onMainThread);
    EXPECT_TRUE(delegate.outcomes[0].finished);
}

TEST_F(HttpRequestTest, TheRequestLivesUntilItsCallbackAndIsReleasedAfter) {
    HttpRequest* r = ownedRequest(server.scriptURL("getGameConfig.php"));
    r->setDelegate(&delegate);
    r->startAsynchronous();
    // While in flight, the worker holds a reference of its own beyond the owner's one.
    EXPECT_GT(r->retainCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty() && r->retainCount() == 1; }));
    r->release();
}

TEST_F(HttpRequestTest, StartingTwiceIsAPreconditionFailure) {
    HttpRequest* r = HttpRequest::requestWithURL(server.scriptURL("getGameConfig.php"));
    r->setDelegate(&delegate);
    r->startAsynchronous();
    // The second start throws at once. The first transfer is not disturbed and still gives exactly
    // one callback.
    EXPECT_THROW(r->startAsynchronous(), ns::PreconditionFailure);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty(); }));
    EXPECT_EQ(delegate.outcomes.size(), 1u);
}

// Reads the whole file as bytes. A missing file gives "".
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(HttpRequestTest, ADownloadGoesThroughTheTemporaryFileWithProgressAndGzip) {
    std::string body;
    // This builds a little over 300000 bytes of text lines, so the body arrives in several chunks
    // and reports progress more than once.
    for (int i = 0; body.size() < 300000; ++i) body += "line " + std::to_string(i) + " of the package list\n";
    server.setRoute("/files/package.txt", FakeReply::text(body));
    TempDir dir;
    auto dest = dir.path() / "Asset" / "package.txt";
    auto temp = dir.path() / "Temp" / "package.txt.part";

    std::vector<float> progress;
    HttpRequest* r = HttpRequest::requestWithURL(server.url("/files/package.txt"));
    r->retain();
    r->setDownloadDestinationPath(dest.string());
    r->setTemporaryFileDownloadPath(temp.string());
    r->setAllowCompressedResponse(true);
    r->setDownloadProgress([&](float f) {
        EXPECT_TRUE(ns::isMainThread());
        progress.push_back(f);
    });
    Outcome o = run(r);

    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.status, 200);
    EXPECT_EQ(readFile(dest), body);
    // The body is written to the temporary path and then moved to the destination, so the part
    // file is gone afterwards and responseData stays empty.
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_TRUE(o.bytes.empty());
    EXPECT_EQ(r->responseHeader("Content-Encoding"), "gzip");
    auto seen = server.requestsTo("/files/package.txt");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].header("Accept-Encoding").find("gzip"), std::string::npos);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0f);
    // Progress is reported on the main thread, never goes down, and its last value is exactly 1.0.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    r->release();
}

TEST_F(HttpRequestTest, ADownloadThatFailsOrIsRefusedLeavesNoFileBehind) {
    TempDir dir;
    auto dest = dir.path() / "missing.bin";
    auto temp = dir.path() / "missing.bin.part";
    HttpRequest* r = HttpRequest::requestWithURL(server.url("/files/missing.bin"));
    r->setDownloadDestinationPath(dest.string());
    r->setTemporaryFileDownloadPath(temp.string());
    Outcome o = run(r);
    EXPECT_TRUE(o.finished);
    EXPECT_EQ(o.status, 404);
    // A 404 still finishes with its status, but neither the destination nor the part file is left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(dest));
    EXPECT_FALSE(std::filesystem::exists(temp));

    delegate.outcomes.clear();
    server.setRoute("/files/cut.bin", FakeReply::drop());
    HttpRequest* cut = HttpRequest::requestWithURL(server.url("/files/cut.bin"));
    cut->setDownloadDestinationPath(dest.string());
    cut->setTemporaryFileDownloadPath(temp.string());
    // A dropped connection mid-download fails, and the partial part file is removed as well.
    o = run(cut);
    EXPECT_EQ(o.error, kHttpConnectionFailure);
    EXPECT_FALSE(std::filesystem::exists(dest));
    EXPECT_FALSE(std::filesystem::exists(temp));
}

TEST_F(HttpRequestTest, ADownloadIntoAnUnwritableFolderFailsWithAFileError) {
    TempDir dir;
    std::ofstream(dir.path() / "plain-file") << "x";
    HttpRequest* r = HttpRequest::requestWithURL(server.scriptURL("getGameConfig.php"));
    // The destination's parent is a plain file, so no folder can be created there and the request
    // fails with a file error.
    r->setDownloadDestinationPath((dir.path() / "plain-file" / "dest.bin").string());
    Outcome o = run(r);
    EXPECT_FALSE(o.finished);
    EXPECT_EQ(o.error, kHttpFileError);
}

TEST_F(HttpRequestTest, AQueueRunsAtMostItsCapAndStartsTheRestInOrderAsPlacesFree) {
    const std::string path = "/varnelPlatform/getGameConfig.php";
    // The first three requests to this path stall. With a cap of 3 the other two must wait, which
    // the counts below check.
    server.failNext(path, 3, FakeReply::stall());
    HttpQueue* queue = new HttpQueue;
    queue->initWithMaxConcurrentRequests(3);
    for (int i = 0; i < 5; ++i) {
        HttpRequest* r = HttpRequest::requestWithURL(server.scriptURL("getGameConfig.php") + "?n=" + std::to_string(i));
        r->setDelegate(&delegate);
        queue->addRequest(r);
    }
    ASSERT_TRUE(server.waitForRequests(3));
    pumpUntilIdle();
    EXPECT_EQ(queue->runningCount(), 3u);
    EXPECT_EQ(queue->waitingCount(), 2u);
    EXPECT_EQ(server.requestCount(), 3u);

    server.releaseStalled();
    ASSERT_TRUE(pumpUntil([&] { return delegate.outcomes.size() == 5; }));
    std::vector<std::string> order;
    for (const auto& seen : server.requestsTo(path)) order.push_back(seen.queryValue("n"));
    ASSERT_EQ(order.size(), 5u);
    // The two that waited start together once places free, so they may reach the server in either order.
    std::sort(order.begin(), order.begin() + 3);
    std::sort(order.begin() + 3, order.end());
    EXPECT_EQ(order, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(queue->runningCount(), 0u);
    queue->release();
}

TEST_F(HttpRequestTest, CancellingAQueueFailsTheRunningRequestsAndDropsTheWaitingOnes) {
    server.setScriptReply("getGameConfig.php", FakeReply::stall());
    HttpQueue* queue = new HttpQueue;
    // With a cap of 1, one request stalls on the server and two are left waiting.
    queue->initWithMaxConcurrentRequests(1);
    for (int i = 0; i < 3; ++i) {
        HttpRequest* r = HttpRequest::requestWithURL(server.scriptURL("getGameConfig.php"));
        r->setDelegate(&delegate);
        queue->addRequest(r);
    }
    ASSERT_TRUE(server.waitForRequests(1));
    // The running request gets a cancel failure. The waiting ones are dropped without any
    // callback, so exactly one outcome arrives.
    queue->cancelAllRequests();
    ASSERT_TRUE(pumpUntil([&] { return queue->runningCount() == 0; }));
    pumpUntilIdle();
    ASSERT_EQ(delegate.outcomes.size(), 1u);
    EXPECT_EQ(delegate.outcomes[0].error, kHttpCancelled);
    EXPECT_EQ(queue->waitingCount(), 0u);
    queue->release();
}

// Hostile replies are streamed by the server as the client reads, so each case
// costs only what the client takes before it stops.
struct OversizeCase {
    std::string name;
    FakeReply reply;
    // With 0 the limit setter is not called, so the request's default limit applies.
    uint64_t limit;       // 0: the default
    bool toFile = false;  // a download through the temporary file
};
void PrintTo(const OversizeCase& c, std::ostream* os) { *os << c.name; }

class HttpOversizeTest : public HttpRequestTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P(HttpOversizeTest, AReplyPastItsLimitFailsEarlyAndNothingOfItIsKept) {
    const OversizeCase& c = GetParam();
    server.setRoute("/hostile", c.reply);
    TempDir dir;
    auto dest = dir.path() / "Asset" / "package.zip";
    auto temp = dir.path() / "Temp" / "package.zip";
    // The peak memory growth must stay under 32 MiB even for a 1 GiB gzip bomb. That is only
    // possible if the body is refused as it streams rather than inflated in full and then
    // rejected.
    PeakMemoryWatch memory;
    ASSERT_TRUE(memory.usable());

    HttpRequest* r = HttpRequest::requestWithURL(server.url("/hostile"));
    if (c.limit) r->setMaxResponseBytes(c.limit);
    if (c.toFile) {
        r->setDownloadDestinationPath(dest.string());
        r->setTemporaryFileDownloadPath(temp.string());
    }
    Outcome o = run(r);

    EXPECT_FALSE(o.finished);
    EXPECT_EQ(o.error, kHttpTooLarge);
    EXPECT_TRUE(o.bytes.empty());
    EXPECT_TRUE(o.text.empty());
    EXPECT_FALSE(std::filesystem::exists(dest));
    EXPECT_FALSE(std::filesystem::exists(temp));
    EXPECT_LT(memory.growth(), 32u << 20) << "the reply was held, not refused";
    // What the loopback's socket buffers took before the client hung up, at most.
    EXPECT_LT(server.streamedBytes(), 40u << 20) << "the transfer ran on past the limit";
}

// That is 1048576 bytes.
constexpr uint64_t kMiB = 1 << 20;

INSTANTIATE_TEST_SUITE_P(Replies, HttpOversizeTest, ::testing::Values(
    OversizeCase{"FiftyMegabytesOfText", FakeHostile::randomText(50 * kMiB), 0},
    OversizeCase{"FiftyMegabytesDeclaredUpFront", FakeHostile::randomText(50 * kMiB, true), 0},
    OversizeCase{"GzipBombOfOneGigabyte", FakeHostile::gzipBomb(1024 * kMiB), 0},
    OversizeCase{"EndlessDownload", FakeHostile::endless(), 2 * kMiB, true},
    OversizeCase{"GzipBombDownload", FakeHostile::gzipBomb(1024 * kMiB, "application/zip"), 2 * kMiB, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpRequestTest, TheLimitCountsTheInflatedBodyAndAReplyOfExactlyTheLimitArrivesWhole) {
    const std::string body(4000, 'x');
    // 4000 bytes of 'x', gzipped, so the bytes on the wire are far fewer than the 4000 the limit
    // is measured against.
    server.setRoute("/exact", FakeReply::gzipped(FakeReply::bytes(body, "application/octet-stream")));
    struct Case {
        uint64_t limit;
        bool finished;
    } cases[] = {{4000, true}, {3999, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        delegate.outcomes.clear();
        HttpRequest* r = HttpRequest::requestWithURL(server.url("/exact"));
        r->setMaxResponseBytes(c.limit);
        Outcome o = run(r);
        EXPECT_EQ(o.finished, c.finished);
        EXPECT_EQ(o.error, c.finished ? kHttpNoError : kHttpTooLarge);
        EXPECT_EQ(o.text, c.finished ? body : "");
    }
}

// Replies that never go idle yet never end: only the deadline or the rate
// floor stops them (at one byte a tick, the declared length would take hours).
struct HttpDripCase {
    std::string name;
    uint64_t declaredLength;  // 0: no length, the body ends at close
    double deadline;          // < 0: the default, shortened for the case
    double minimumBytesPerSecond;
    double timeOut;
    bool finishes;  // the reply is short enough to arrive whole within its limits
};
void PrintTo(const HttpDripCase& c, std::ostream* os) { *os << c.name; }

class HttpDripTest : public HttpRequestTest, public ::testing::WithParamInterface<HttpDripCase> {};

TEST_P(HttpDripTest, ATricklingReplyEndsAtItsDeadlineOrRateFloor) {
    const HttpDripCase& c = GetParam();
    // One byte every 0.01 s, so the connection never goes idle long enough to trip the time-out.
    server.setRoute("/drip", FakeReply::drip(0.01, c.declaredLength));
    HttpRequest* r = HttpRequest::requestWithURL(server.url("/drip"));
    r->setTimeOutSeconds(c.timeOut);
    // This shortens the default deadline for the scope of the test. It only matters where the case
    // leaves deadline below 0.
    ScopedHttpDeadline shortDefault(0.3);
    if (c.deadline >= 0) r->setDeadlineSeconds(c.deadline);
    r->setMinimumBytesPerSecond(c.minimumBytesPerSecond);
    r->setDelegate(&delegate);
    r->startAsynchronous();
    // A generous pump limit, so the outcome comes from the request's own limits, not from the test
    // giving up.
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty(); }, 60.0));
    const Outcome& o = delegate.outcomes.back();
    if (c.finishes) {
        EXPECT_TRUE(o.finished);
        EXPECT_EQ(o.text, std::string(c.declaredLength, 'x'));
    } else {
        EXPECT_FALSE(o.finished);
        EXPECT_EQ(o.error, kHttpTimedOut);
        EXPECT_TRUE(o.text.empty());
    }
    EXPECT_GT(server.streamedBytes(), 0u);  // bytes kept coming: no idle time-out was tripped
}

// Worked check of the last case: the deadline of 0.1 s plus 150 bytes at a floor of 10 per second
// allows 15.1 s. At about 100 bytes a second the body needs about 1.5 s, so it arrives whole.
INSTANTIATE_TEST_SUITE_P(Drips, HttpDripTest, ::testing::Values(
    HttpDripCase{"OwnDeadline", 100000, 0.3, 0, 10.0, false},
    HttpDripCase{"DefaultDeadline", 100000, -1, 0, 10.0, false},
    // The floor's stretches are the time-out; the deadline leaves room for the size limit.
    HttpDripCase{"RateFloorWithoutLength", 0, 0.3, 1000, 0.3, false},
    // A declared length replaces the room for the size limit: 0.3 s + 100 bytes at 1000 a second.
    HttpDripCase{"RateFloorFitsTheDeclaredLength", 100, 0.3, 1000, 10.0, false},
    // About 100 bytes a second against a floor of 10: slower than the bare deadline, still whole.
    HttpDripCase{"AboveTheFloorArrivesWhole", 150, 0.1, 10, 0.5, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(HttpRequestTest, AHangingTransferStopsHoldingUpReplaysLongBeforeItEnds) {
    server.setRoute("/drip", FakeReply::drip(0.05));
    HttpRequest* r = ownedRequest(server.url("/drip"));
    // The 60 s deadline is far beyond the wait below, so the transfer is still running when the
    // background count is checked.
    r->setDeadlineSeconds(60);
    r->setDelegate(&delegate);
    r->startAsynchronous();
    ASSERT_TRUE(server.waitForRequests(1));
    // A replay waits on background work; a transfer on a hanging server must not count for long.
    EXPECT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }, 30.0));
    EXPECT_TRUE(delegate.outcomes.empty());
    r->cancel();
    ASSERT_TRUE(pumpUntil([&] { return !delegate.outcomes.empty(); }));
    EXPECT_EQ(delegate.outcomes[0].error, kHttpCancelled);
    r->release();
}

// A download behind its progress alert is waited for to its end: game time that
// ran on under a slow transfer would fire the watcher's retries and time-outs.
TEST_F(HttpRequestTest, ATransferThePlayerWatchesHoldsUpReplaysUntilItsOutcome) {
    server.setRoute("/drip", FakeReply::drip(0.05));
    HttpRequest* r = ownedRequest(server.url("/drip"));
    r->setDeadlineSeconds(3);
    // A transfer the player waits on stays counted as background work until its outcome. Here that
    // outcome is the 3 s deadline, since the drip never ends.
    r->setPlayerWaits(true);
    r->setDelegate(&delegate);
    r->startAsynchronous();
    ASSERT_TRUE(server.waitForRequests(1));
    // waitIdle returns only after the worker has posted the timed-out outcome.
    ASSERT_TRUE(ns::BackgroundWork::waitIdle(60.0));
    // Idle only once the worker has posted the outcome: here it is, not later.
    ASSERT_TRUE(pumpUntilIdle());
    ASSERT_EQ(delegate.outcomes.size(), 1u);
    EXPECT_EQ(delegate.outcomes[0].error, kHttpTimedOut);
    r->release();
}

TEST(HttpRequestExitTest, TheProcessExitsCleanlyWithARequestInFlight) {
    // The threadsafe style runs the body in a freshly started process, so the server and the
    // worker thread exist only in the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits while its worker is blocked on a stalled reply. The exit code must still be
    // 0, and any output is accepted.
    EXPECT_EXIT({
        FakePlatformServer server;
        server.setScriptReply("logEvent.php", FakeReply::stall());
        HttpRequest* r = HttpRequest::requestWithURL(server.scriptURL("logEvent.php"));
        r->startAsynchronous();
        server.waitForRequests(1);
        std::exit(0);
    }, ::testing::ExitedWithCode(0), "");
}

}  // namespace
