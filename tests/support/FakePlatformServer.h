#pragma once
// A loopback stand-in for the platform server, for the online clients' tests.
//
// It listens on 127.0.0.1 on a port of the system's choosing from construction
// until stop() or destruction, answers the six platform scripts under
// "/varnelPlatform/" with "status=ok;;;\n" unless a test scripts another reply,
// and records every request it receives. Any other path answers 404 until a
// test gives it a route (redirects, downloads).
//
// The "logEvent.php" route checks the request's hash before anything else and
// answers kHashMismatchReply when it does not match.
//
// All accessors are thread-safe; the server's own threads fill the record.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using FakeFieldList = std::vector<std::pair<std::string, std::string>>;

// A body made at run time, a piece at a time as the client reads it, so a test
// can send hundreds of megabytes (or no end) without holding them: each
// request gets a fresh stream from the source; an empty piece ends the body.
using FakeBodyStream = std::function<std::string()>;
using FakeBodySource = std::function<FakeBodyStream()>;

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string rawQuery;    // as sent, without the "?"
    FakeFieldList queryRaw;  // name=value pairs in the order sent, still escaped
    FakeFieldList query;     // the same, decoded ("+" is a space)
    FakeFieldList headers;
    std::string body;
    FakeFieldList form;  // decoded fields of a URL-encoded or multipart body, in order
    struct Part {
        std::string name, filename, contentType, content;
    };
    std::vector<Part> parts;  // of a multipart body
    bool hashMatched = false;  // logEvent.php only

    // The first value of the name, "" when absent.
    std::string queryValue(const std::string& name) const;
    std::string formValue(const std::string& name) const;
    std::string header(const std::string& name) const;  // name case-insensitive
};

struct FakeReply {
    enum class Kind {
        Reply,  // status, headers and body
        Stall,  // sends nothing until the server stops or releaseStalled()
        Drop,   // sends the status line and headers, then closes the connection
        Slow,   // sends the first half of the body, the rest after releaseStalled() (or at stop)
        Stream, // sends the pieces of `stream` until it ends or the client goes away
        Drip,   // declares `declaredLength`, then sends one byte a `dripInterval` until the server stops
    };
    Kind kind = Kind::Reply;
    int status = 200;
    std::string body = "status=ok;;;\n";
    std::string contentType = "text/plain";
    std::string charset = "utf-8";  // "" leaves the charset out of the Content-Type
    FakeFieldList headers;          // extra reply headers ("Location", ...)
    FakeBodySource stream;          // Stream only
    uint64_t declaredLength = 0;    // Stream and Drip: the Content-Length sent; 0 sends none (the body ends at close)
    double dripInterval = 1.0;      // Drip only: seconds between two bytes

    static FakeReply text(std::string body, int status = 200);
    static FakeReply withCharset(std::string body, std::string charset);
    static FakeReply redirect(std::string location, int status = 302);
    static FakeReply stall();
    static FakeReply drop();
    // Binary content (a package, a picture) under a content type without charset.
    static FakeReply file(std::string bytes, std::string contentType = "application/octet-stream");
    // The same, as a slow transfer that stops half way until released.
    static FakeReply slowFile(std::string bytes, std::string contentType = "application/octet-stream");
    // Bytes of another type ("image/png", "application/json"), no charset.
    static FakeReply bytes(std::string body, std::string contentType);
    // The same reply sent with "Content-Encoding: gzip".
    static FakeReply gzipped(FakeReply reply);
    static FakeReply streamed(FakeBodySource source, std::string contentType, uint64_t declaredLength = 0);
    // A 200 that promises far more than it sends: one byte each `interval`
    // seconds, so the connection is never idle and never done. Ends when the
    // server stops or the client goes away.
    static FakeReply drip(double interval, uint64_t declaredLength = 100000, std::string contentType = "text/plain");
};

// Replies that would swamp a client that keeps whatever it is sent; all streamed.
namespace FakeHostile {
// `bytes` of random printable text, as a platform script's reply.
FakeReply randomText(uint64_t bytes, bool declareLength = false);
// A gzip-encoded reply that inflates to `inflatedBytes` of zeros (1 GiB from
// about 1 MB), deflated on the fly.
FakeReply gzipBomb(uint64_t inflatedBytes, std::string contentType = "text/plain");
// Zeros without end.
FakeReply endless(std::string contentType = "application/zip");
}  // namespace FakeHostile

// What the cross-promotion script and the store's lookup answer.
namespace FakePromo {
// Every field of a featured-app reply, with plain values.
FakeFieldList featuredFields();
// "status=ok;;;" then "key=value;;;" per field, then a final piece.
std::string featuredReply(const FakeFieldList& fields);
// The fields without the key.
FakeFieldList without(FakeFieldList fields, const std::string& key);
// The fields with the key's value replaced (or added).
FakeFieldList with(FakeFieldList fields, const std::string& key, const std::string& value);
// A store lookup reply with one result of that price.
FakeReply priceLookup(double price);
// A PNG of the size, one colour (RGBA).
std::string pngBytes(int width, int height, uint32_t rgba = 0x3366ccff);
// Data in a gzip stream (stored, uncompressed blocks).
std::string gzip(const std::string& data);
}  // namespace FakePromo

class FakePlatformServer {
public:
    static constexpr const char* kScriptFolder = "/varnelPlatform/";
    static constexpr const char* kHashMismatchReply = "Error::0000002\n";

    // Throws when no port can be bound.
    FakePlatformServer();
    ~FakePlatformServer();
    FakePlatformServer(const FakePlatformServer&) = delete;
    FakePlatformServer& operator=(const FakePlatformServer&) = delete;

    // Closes the port: later requests are refused. Releases stalled replies.
    void stop();

    int port() const;
    // "http://127.0.0.1:<port>", the base address the clients are pointed at.
    std::string baseURL() const;
    // baseURL() + path, e.g. url("/files/a.bin").
    std::string url(const std::string& path) const;
    // baseURL() + "/varnelPlatform/" + script.
    std::string scriptURL(const std::string& script) const;

    // Replaces the reply of a path ("/varnelPlatform/logEvent.php", "/files/a.bin").
    void setRoute(const std::string& path, FakeReply reply);
    void setScriptReply(const std::string& script, FakeReply reply);
    // The next `count` requests to the path get `failure` (a Drop, a Stall or
    // an error status); later ones get the route's reply again.
    void failNext(const std::string& path, int count, FakeReply failure);
    // Lets every stalled reply end (with nothing sent) and every slow one finish.
    void releaseStalled();

    // Body bytes handed to the connections by streamed replies so far.
    uint64_t streamedBytes() const;

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    size_t requestCount() const;
    void clearRequests();
    // Pumps the main run loop until `count` requests in all have arrived; false
    // when `seconds` pass first.
    bool waitForRequests(size_t count, double seconds = 10.0) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The Facebook service's routes (see HttpFacebookClient.h for the wire format).
namespace FakeFacebook {
inline constexpr const char* kDeviceLoginPath = "/device/login";
inline constexpr const char* kLoginStatusPath = "/device/login_status";
inline constexpr const char* kUserCode = "WDJB-MJHT";
inline constexpr const char* kDeviceCode = "device-code-0001";

FakeReply json(const std::string& body, int status = 200);
// The device-code reply.
FakeReply deviceLogin(double interval = 1, double expiresIn = 600, const std::string& verificationURI = "https://fb.zc.example/device");
// A log-in status error ("authorization_pending", "slow_down", "expired_token", "access_denied").
FakeReply loginStatusError(const std::string& error);
FakeReply token(const std::string& accessToken, double expiresIn = 5184000);
// A user record.
FakeReply me(const std::string& id, const std::string& firstName, const std::string& lastName);
// An error of the graph.
FakeReply graphError(int status, const std::string& message);
// The log-in that grants `accessToken` at the first poll, "me" and "me/photos".
void install(FakePlatformServer& server, const std::string& accessToken);
}  // namespace FakeFacebook
