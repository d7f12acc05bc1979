/*
 * Runs an HTTP server for tests on a loopback port, in a background thread. Each GET or POST is
 * parsed into a RecordedRequest (raw and decoded query, headers, urlencoded or multipart form) and
 * stored. It is answered from a pending failNext failure, else the route for its exact path, else
 * a 404. The FakeReply's kind decides how the answer goes out: at once, stalled or half-sent until
 * releaseStalled, broken off, streamed in pieces, or dripped a byte at a time. One mutex guards
 * the shared state; stop wakes every waiter before stopping the server and joining its thread.
 */
#include "FakePlatformServer.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <strings.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "RunLoopPump.h"

namespace {

// Each script is routed from construction with a default FakeReply, so these paths answer without
// a setRoute.
const char* const kScripts[] = {
    "v2getGeneralConfig.php", "getGameConfig.php", "logEvent.php",
    "submitErrorLog.php", "submitCrashLog.php", "v2getFeaturedApp.php",
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // -1 marks a non-hex character, which makes decode keep the "%" sequence as literal text.
    return -1;
}

// Form decoding as a PHP server does it: "+" is a space, "%XX" a byte.
std::string decode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Splits on "&" and keeps order and duplicates. Empty parts are skipped, a part with no "=" gets
// an empty value, and only the first "=" splits. Example: "a=1&&b&x=1=2" gives (a,1), (b,""),
// (x,1=2). Nothing is decoded here, so queryRaw keeps the bytes as sent.
FakeFieldList splitPairs(const std::string& text) {
    FakeFieldList pairs;
    size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        size_t amp = text.find('&', start);
        std::string part = text.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        if (!part.empty()) {
            size_t eq = part.find('=');
            if (eq == std::string::npos) {
                pairs.emplace_back(part, "");
            } else {
                pairs.emplace_back(part.substr(0, eq), part.substr(eq + 1));
            }
        }
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return pairs;
}

FakeFieldList decodedPairs(const FakeFieldList& raw) {
    FakeFieldList out;
    for (const auto& [k, v] : raw) out.emplace_back(decode(k), decode(v));
    return out;
}

// The first pair with that name wins. A missing name and an empty value both give "".
std::string valueIn(const FakeFieldList& list, const std::string& name) {
    for (const auto& [k, v] : list) {
        if (k == name) return v;
    }
    return "";
}

std::string md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Writes the raw digest into digest and its size into length; the loop below turns each byte
    // into two lowercase hex characters.
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

// The event log's signature: md5(md5(uid) + appName + eventName + uid + value) over the decoded values.
bool eventHashMatches(const FakeFieldList& query) {
    // Works on decoded values, so a signature over the unescaped text matches even when the client
    // percent-encoded the query.
    std::string uid = valueIn(query, "uid");
    std::string expected = md5Hex(md5Hex(uid) + valueIn(query, "appName") + valueIn(query, "eventName") + uid +
                                  valueIn(query, "value"));
    return valueIn(query, "hash") == expected;
}

// A body made as it is sent, with the reply's declared length or none.
void provideBody(httplib::Response& res, const FakeReply& reply, std::function<bool(httplib::DataSink&)> provide) {
    // With a declared length the reply carries a fixed Content-Length, and the client can see the
    // body end short. Otherwise the reply is sent without a declared length. Either way each
    // provider call produces the next stretch of bytes.
    if (reply.declaredLength > 0) {
        res.set_content_provider(size_t(reply.declaredLength), reply.contentType,
                                 [provide](size_t, size_t, httplib::DataSink& sink) { return provide(sink); });
    } else {
        res.set_content_provider(reply.contentType, [provide](size_t, httplib::DataSink& sink) { return provide(sink); });
    }
}

}  // namespace

std::string RecordedRequest::queryValue(const std::string& name) const { return valueIn(query, name); }
std::string RecordedRequest::formValue(const std::string& name) const { return valueIn(form, name); }
std::string RecordedRequest::header(const std::string& name) const {
    for (const auto& [k, v] : headers) {
        // Names are compared without regard to case, as HTTP header names are; the first match
        // wins.
        if (strcasecmp(k.c_str(), name.c_str()) == 0) return v;
    }
    return "";
}

FakeReply FakeReply::text(std::string body, int status) {
    FakeReply r;
    r.body = std::move(body);
    r.status = status;
    return r;
}

FakeReply FakeReply::withCharset(std::string body, std::string charset) {
    FakeReply r;
    r.body = std::move(body);
    r.charset = std::move(charset);
    return r;
}

FakeReply FakeReply::redirect(std::string location, int status) {
    FakeReply r;
    r.status = status;
    // A redirect carries no body, only the Location header.
    r.body = "";
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

FakeReply FakeReply::stall() {
    FakeReply r;
    r.kind = Kind::Stall;
    return r;
}

FakeReply FakeReply::drop() {
    FakeReply r;
    r.kind = Kind::Drop;
    return r;
}

FakeReply FakeReply::file(std::string bytes, std::string contentType) {
    FakeReply r;
    r.body = std::move(bytes);
    r.contentType = std::move(contentType);
    // An empty charset keeps "; charset=" out of the Content-Type, so binary files get only their
    // given type.
    r.charset = "";
    return r;
}

FakeReply FakeReply::slowFile(std::string bytes, std::string contentType) {
    FakeReply r = file(std::move(bytes), std::move(contentType));
    // Same bytes and headers as file, but the handler sends only the first half until
    // releaseStalled or stop.
    r.kind = Kind::Slow;
    return r;
}

struct FakePlatformServer::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Guarded by mutex. Once set, stall and drip waits return at once and stop returns early.
    bool stopped = false;

    mutable std::mutex mutex;
    std::condition_variable stallReleased;
    // Bumped by releaseStalled. A waiter keeps the value it saw when it began and waits for any
    // change, so one release frees every request stalled so far but not later ones.
    uint64_t stallGeneration = 0;
    std::map<std::string, FakeReply> routes;
    // Path to (remaining count, reply); while the count is above zero this reply replaces the
    // route.
    std::map<std::string, std::pair<int, FakeReply>> failures;
    std::vector<RecordedRequest> recorded;
    // Atomic because stream and drip providers add to it outside the mutex.
    std::atomic<uint64_t> streamed{0};

    void handle(const httplib::Request& req, httplib::Response& res);
};

void FakePlatformServer::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    RecordedRequest rec;
    rec.method = req.method;
    size_t question = req.target.find('?');
    rec.path = req.path;
    // Taken from the raw target, since req.path excludes the query and routing matches on the path
    // alone.
    if (question != std::string::npos) rec.rawQuery = req.target.substr(question + 1);
    rec.queryRaw = splitPairs(rec.rawQuery);
    rec.query = decodedPairs(rec.queryRaw);
    for (const auto& [k, v] : req.headers) rec.headers.emplace_back(k, v);
    rec.body = req.body;
    // A prefix test, so a Content-Type such as "application/x-www-form-urlencoded; charset=UTF-8"
    // still counts.
    if (rec.header("Content-Type").rfind("application/x-www-form-urlencoded", 0) == 0) {
        rec.form = decodedPairs(splitPairs(req.body));
    }
    if (req.is_multipart_form_data()) {
        for (const auto& [name, part] : req.files) {
            rec.parts.push_back({part.name, part.filename, part.content_type, part.content});
            // Multipart parts also land in form, so formValue works for either kind of POST.
            rec.form.emplace_back(part.name, part.content);
        }
    }
    bool isLogEvent = rec.path == std::string(kScriptFolder) + "logEvent.php";
    if (isLogEvent) rec.hashMatched = eventHashMatches(rec.query);

    FakeReply reply;
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Recorded before routing, so requests answered with 404 still count for requests() and
        // waitForRequests.
        recorded.push_back(rec);
        auto failure = failures.find(rec.path);
        // A path set with failNext(path, 2, reply) gets that reply twice; from the third request
        // on, the count is 0 and the route answers again.
        if (failure != failures.end() && failure->second.first > 0) {
            --failure->second.first;
            reply = failure->second.second;
            found = true;
        } else if (auto route = routes.find(rec.path); route != routes.end()) {
            reply = route->second;
            found = true;
        }
    }
    if (!found) {
        res.status = 404;
        res.set_content("not found", "text/plain");
        return;
    }
    // Only a plain 200 reply to a bad signature is changed; stalls, drops, streams and explicit
    // error statuses stay as set.
    if (isLogEvent && reply.kind == FakeReply::Kind::Reply && reply.status == 200 && !rec.hashMatched) {
        reply.body = kHashMismatchReply;
    }

    switch (reply.kind) {
    case FakeReply::Kind::Stall: {
        std::unique_lock<std::mutex> lock(mutex);
        // Blocks this server thread before any header is sent, so the client sees nothing until
        // release, stop or 30 seconds.
        uint64_t generation = stallGeneration;
        // Bounded so that a forgotten stall cannot hold a server thread for ever.
        stallReleased.wait_for(lock, std::chrono::seconds(30),
                               [&] { return stopped || stallGeneration != generation; });
        res.status = 200;
        // After waking, the reply declares one byte and the provider fails at once, so the body
        // never arrives.
        res.set_content_provider(1, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    case FakeReply::Kind::Drop:
        res.status = reply.status;
        // Headers go out declaring 64 bytes, then the provider fails, so the connection breaks
        // with no body.
        res.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    case FakeReply::Kind::Slow: {
        res.status = reply.status;
        std::string body = reply.body;
        size_t half = body.size() / 2;
        // Taken when the request arrives, not when the middle is reached, so a release in between
        // lets the second half go at once.
        uint64_t generation = 0;
        {
            std::lock_guard<std::mutex> lock(mutex);
            generation = stallGeneration;
        }
        res.set_content_provider(body.size(), reply.contentType,
                                 [this, body, half, generation](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The first call writes up to the midpoint; the next call, at
                                     // offset half, waits for release and then writes the rest.
                                     if (offset < half) return sink.write(body.data() + offset, half - offset);
                                     std::unique_lock<std::mutex> lock(mutex);
                                     stallReleased.wait_for(lock, std::chrono::seconds(30), [&] {
                                         return stopped || stallGeneration != generation;
                                     });
                                     lock.unlock();
                                     return sink.write(body.data() + offset, body.size() - offset);
                                 });
        return;
    }
    case FakeReply::Kind::Stream: {
        res.status = reply.status;
        for (const auto& [k, v] : reply.headers) res.set_header(k, v);
        // reply.stream is called per request, so each client gets a fresh stream from the start.
        auto next = std::make_shared<FakeBodyStream>(reply.stream());
        auto pending = std::make_shared<std::string>();
        // Sends what is left of the last piece first; false once the client has gone.
        auto provide = [this, next, pending](httplib::DataSink& sink) {
            // An empty piece from the stream means the body is complete.
            if (pending->empty()) *pending = (*next)();
            if (pending->empty()) {
                sink.done();
                return true;
            }
            // streamed counts only bytes the sink accepted.
            if (!sink.write(pending->data(), pending->size())) return false;
            streamed += pending->size();
            pending->clear();
            return true;
        };
        // No chunked or compressed encoding of the server's own: the bytes go out as made.
        provideBody(res, reply, provide);
        return;
    }
    case FakeReply::Kind::Drip: {
        res.status = reply.status;
        // Converts the interval in seconds to the clock's own unit; 0.25 waits a quarter second
        // before each byte.
        auto interval = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(reply.dripInterval));
        auto dripOne = [this, interval](httplib::DataSink& sink) {
            std::unique_lock<std::mutex> lock(mutex);
            // Wakes at once when the server stops, so teardown never waits out a drip.
            if (stallReleased.wait_for(lock, interval, [&] { return stopped; })) return false;
            lock.unlock();
            // The provider never calls done. With a declared length the body ends after that many
            // bytes; without one it drips until the client leaves or the server stops.
            if (!sink.write("x", 1)) return false;
            ++streamed;
            return true;
        };
        provideBody(res, reply, dripOne);
        return;
    }
    case FakeReply::Kind::Reply:
        break;
    }
    res.status = reply.status;
    for (const auto& [k, v] : reply.headers) res.set_header(k, v);
    std::string type = reply.contentType;
    // Example: type "text/plain" with charset "utf-8" gives "text/plain; charset=utf-8".
    if (!reply.charset.empty()) type += "; charset=" + reply.charset;
    res.set_content(reply.body, type);
}

FakePlatformServer::FakePlatformServer() : impl_(std::make_unique<Impl>()) {
    for (const char* script : kScripts) impl_->routes[std::string(kScriptFolder) + script] = FakeReply{};
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { impl_->handle(req, res); };
    // Every path goes to handle, which answers unknown paths itself with 404.
    impl_->server.Get(".*", handler);
    impl_->server.Post(".*", handler);
    // Sixteen worker threads, so a few stalled or slow requests do not block the others.
    impl_->server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    // One request per connection, so that stopping never waits out an idle keep-alive.
    impl_->server.set_keep_alive_max_count(1);
    // Binding to any free port lets tests run in parallel; bind_to_any_port returns the port
    // chosen.
    impl_->port = impl_->server.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) throw std::runtime_error("FakePlatformServer: cannot bind a loopback port");
    // Captures this, so the object must not move while the thread runs; stop joins it before
    // destruction.
    impl_->thread = std::thread([this] { impl_->server.listen_after_bind(); });
    // stop() only works once the accept loop runs.
    while (!impl_->server.is_running()) std::this_thread::yield();
}

FakePlatformServer::~FakePlatformServer() { stop(); }

void FakePlatformServer::stop() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        // A second stop, such as the destructor after an explicit stop, returns here.
        if (impl_->stopped) return;
        impl_->stopped = true;
    }
    // Wakes stalled, slow and dripping handlers first, so server.stop and the join below do not
    // wait up to 30 seconds for them.
    impl_->stallReleased.notify_all();
    impl_->server.stop();
    if (impl_->thread.joinable()) impl_->thread.join();
}

int FakePlatformServer::port() const { return impl_->port; }
std::string FakePlatformServer::baseURL() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }
std::string FakePlatformServer::url(const std::string& path) const { return baseURL() + path; }
std::string FakePlatformServer::scriptURL(const std::string& script) const {
    return baseURL() + kScriptFolder + script;
}

void FakePlatformServer::setRoute(const std::string& path, FakeReply reply) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Replaces any earlier reply for the path; failures set with failNext still take precedence.
    impl_->routes[path] = std::move(reply);
}

void FakePlatformServer::setScriptReply(const std::string& script, FakeReply reply) {
    setRoute(std::string(kScriptFolder) + script, std::move(reply));
}

void FakePlatformServer::failNext(const std::string& path, int count, FakeReply failure) {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Overwrites any failure left for the path, including its remaining count.
    impl_->failures[path] = {count, std::move(failure)};
}

void FakePlatformServer::releaseStalled() {
    {
        std::lock_guard<std::mutex> lock(impl_->mutex);
        ++impl_->stallGeneration;
    }
    impl_->stallReleased.notify_all();
}

// Bytes sent by stream and drip replies, summed over all requests.
uint64_t FakePlatformServer::streamedBytes() const { return impl_->streamed.load(); }

std::vector<RecordedRequest> FakePlatformServer::requests() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    // Returns a copy, so the caller can read it while the server keeps recording.
    return impl_->recorded;
}

std::vector<RecordedRequest> FakePlatformServer::requestsTo(const std::string& path) const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& r : impl_->recorded) {
        if (r.path == path) out.push_back(r);
    }
    return out;
}

size_t FakePlatformServer::requestCount() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->recorded.size();
}

void FakePlatformServer::clearRequests() {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->recorded.clear();
}

bool FakePlatformServer::waitForRequests(size_t count, double seconds) const {
    // Counts every recorded request, 404s included, since the last clearRequests.
    return pumpUntil([&] { return requestCount() >= count; }, seconds);
}

FakeReply FakeReply::drip(double interval, uint64_t declaredLength, std::string contentType) {
    FakeReply r;
    r.kind = Kind::Drip;
    r.dripInterval = interval;
    r.declaredLength = declaredLength;
    r.contentType = std::move(contentType);
    r.charset = "";
    // A drip reply sends no body of its own; every byte comes from the provider.
    r.body.clear();
    return r;
}

// --- cross-promotion replies

FakeReply FakeReply::bytes(std::string body, std::string contentType) {
    FakeReply r;
    r.body = std::move(body);
    r.contentType = std::move(contentType);
    r.charset = "";
    return r;
}

FakeReply FakeReply::gzipped(FakeReply reply) {
    // The body is wrapped in gzip without being compressed, and the header tells the client to
    // inflate it.
    reply.body = FakePromo::gzip(reply.body);
    reply.headers.emplace_back("Content-Encoding", "gzip");
    return reply;
}

FakeReply FakeReply::streamed(FakeBodySource source, std::string contentType, uint64_t declaredLength) {
    FakeReply r;
    r.kind = Kind::Stream;
    r.stream = std::move(source);
    r.contentType = std::move(contentType);
    r.charset = "";
    r.body.clear();
    // 0 leaves the length undeclared, so the body ends only when the stream returns an empty
    // piece.
    r.declaredLength = declaredLength;
    return r;
}

namespace FakeHostile {

// Size of each streamed piece: 65536 bytes.
constexpr size_t kPiece = 64 * 1024;

FakeReply randomText(uint64_t bytes, bool declareLength) {
    return FakeReply::streamed(
        [bytes] {
            // Made fresh on each request, so every request gets the same sequence from the same
            // seed.
            auto left = std::make_shared<uint64_t>(bytes);
            auto state = std::make_shared<uint64_t>(0x9E3779B97F4A7C15ull);
            return FakeBodyStream([left, state] {
                std::string piece(size_t(std::min<uint64_t>(*left, kPiece)), ' ');
                for (char& c : piece) {
                    uint64_t x = *state;  // xorshift64
                    x ^= x << 13;
                    x ^= x >> 7;
                    x ^= x << 17;
                    *state = x;
                    // x % 95 puts each character between space and "~", so the text is printable.
                    c = char(' ' + x % 95);
                }
                *left -= piece.size();
                return piece;
            });
        },
        "text/plain", declareLength ? bytes : 0);
}

FakeReply gzipBomb(uint64_t inflatedBytes, std::string contentType) {
    FakeReply r = FakeReply::streamed(
        [inflatedBytes] {
            struct Deflater {
                z_stream z{};
                uint64_t left;
                bool finished = false;
                // A window of 15 + 16 makes zlib write a gzip header and trailer around the
                // deflate data.
                explicit Deflater(uint64_t n) : left(n) { deflateInit2(&z, 9, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY); }
                ~Deflater() { deflateEnd(&z); }
            };
            auto d = std::make_shared<Deflater>(inflatedBytes);
            return FakeBodyStream([d] {
                static const std::string zeros(1 << 20, '\0');
                std::string out;
                char buffer[16 * 1024];
                // Zeros go in a megabyte at a time until something comes out.
                while (!d->finished && out.empty()) {
                    uInt n = uInt(std::min<uint64_t>(d->left, zeros.size()));
                    d->z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
                    d->z.avail_in = n;
                    d->left -= n;
                    // The last input is passed with Z_FINISH so that deflate writes the trailer.
                    int flush = d->left == 0 ? Z_FINISH : Z_NO_FLUSH;
                    int status = Z_OK;
                    do {
                        d->z.next_out = reinterpret_cast<Bytef*>(buffer);
                        d->z.avail_out = sizeof buffer;
                        status = deflate(&d->z, flush);
                        out.append(buffer, sizeof buffer - d->z.avail_out);
                    } while (d->z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
                    if (status == Z_STREAM_END) d->finished = true;
                }
                return out;
            });
        },
        std::move(contentType));
    // Declared so that a client inflating per Content-Encoding grows the body to inflatedBytes
    // zeros.
    r.headers.emplace_back("Content-Encoding", "gzip");
    return r;
}

FakeReply endless(std::string contentType) {
    // The stream never returns an empty piece, so the body ends only when a write fails.
    return FakeReply::streamed([] { return FakeBodyStream([] { return std::string(kPiece, '\0'); }); },
                               std::move(contentType));
}

}  // namespace FakeHostile

namespace {
uint32_t crc32Of(const std::string& data, uint32_t crc = 0) {
    crc = ~crc;
    for (unsigned char c : data) {
        crc ^= c;
        // A bitwise CRC-32 as PNG chunks and the gzip trailer need it. The inversions at both ends
        // let an earlier result passed as crc continue the sum over more data.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Deflate data as stored blocks, no compression.
std::string storedDeflate(const std::string& data) {
    std::string out;
    size_t at = 0;
    do {
        // A stored block holds at most 65535 bytes. Example: 70000 bytes give one block of 65535
        // and a last block of 4465. The do loop still writes one empty last block for empty data.
        const size_t n = std::min<size_t>(65535, data.size() - at);
        const bool last = at + n == data.size();
        // Header byte: bit 0 marks the last block and type 0 means stored. The rest of the byte
        // pads to the byte boundary that stored blocks need, so whole bytes can be written.
        out.push_back(char(last ? 1 : 0));
        out.push_back(char(n & 0xff));
        out.push_back(char(n >> 8));
        // The length follows little-endian, then its ones' complement, which a decoder checks
        // against it.
        out.push_back(char(~n & 0xff));
        out.push_back(char((~n >> 8) & 0xff));
        out.append(data, at, n);
        at += n;
    } while (at < data.size());
    return out;
}

void putBE32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xff));
}
void putLE32(std::string& out, uint32_t v) {
    for (int shift = 0; shift <= 24; shift += 8) out.push_back(char((v >> shift) & 0xff));
}

void pngChunk(std::string& out, const char* type, const std::string& data) {
    // A PNG chunk is length, type, data and then a CRC over type and data, all big-endian.
    putBE32(out, uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    putBE32(out, crc32Of(typed));
}
}  // namespace

namespace FakePromo {

FakeFieldList featuredFields() {
    return {
        {"appname", "Zuli Pets"},
        {"bundleid", "com.varnel.zulipets"},
        {"clickurl", "http://127.0.0.1:9/zulipets"},
        {"description", "Feed, wash and dress your own pet."},
        {"iconurl", "http://127.0.0.1:9/icon.png"},
        {"notificationintervalhour", "24"},
        {"notificationschedule", "true"},
        {"notificationtext", "Zuli Pets is free today!"},
        {"onlynewinstalls", "false"},
        {"popupinitial", "1"},
        {"popupinterval", "1"},
        {"popupmax", "3"},
        {"title", "Try our newest game"},
        {"trackappname", "true"},
        {"isFree", "true"},
    };
}

std::string featuredReply(const FakeFieldList& fields) {
    std::string reply = "status=ok;;;";
    // Keys keep their order. Example: {(a,1)} gives "status=ok;;;a=1;;;" and a newline.
    for (const auto& [key, value] : fields) reply += key + "=" + value + ";;;";
    return reply + "\n";
}

FakeFieldList without(FakeFieldList fields, const std::string& key) {
    // Removes every entry with that key, so a test can check how a missing field is handled.
    std::erase_if(fields, [&](const auto& f) { return f.first == key; });
    return fields;
}

// Replaces the first entry with the key, or appends one when there is none.
FakeFieldList with(FakeFieldList fields, const std::string& key, const std::string& value) {
    for (auto& f : fields)
        if (f.first == key) {
            f.second = value;
            return fields;
        }
    fields.emplace_back(key, value);
    return fields;
}

FakeReply priceLookup(double price) {
    char text[128];
    // %g drops trailing zeros: 0.99 gives "0.99" and 0 gives "0".
    std::snprintf(text, sizeof text, "{\"resultCount\":1,\"results\":[{\"trackId\":1,\"price\":%g}]}", price);
    return FakeReply::bytes(text, "application/json");
}

std::string pngBytes(int width, int height, uint32_t rgba) {
    std::string raw;
    for (int y = 0; y < height; ++y) {
        // Each scanline starts with its filter byte, then one RGBA pixel per column, high byte
        // first. A 2×1 image gives 1 + 8 = 9 raw bytes.
        raw.push_back(0);  // no filter
        for (int x = 0; x < width; ++x)
            for (int shift = 24; shift >= 0; shift -= 8) raw.push_back(char((rgba >> shift) & 0xff));
    }
    // Adler-32 of the raw data, which the zlib stream appends big-endian after its deflate blocks.
    uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    std::string zlib = "\x78\x01" + storedDeflate(raw);
    putBE32(zlib, (b << 16) | a);

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    putBE32(header, uint32_t(width));
    putBE32(header, uint32_t(height));
    header += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA
    pngChunk(png, "IHDR", header);
    pngChunk(png, "IDAT", zlib);
    pngChunk(png, "IEND", "");
    return png;
}

std::string gzip(const std::string& data) {
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\xff", 10);
    out += storedDeflate(data);
    // The gzip trailer is the CRC, then the input size modulo 2^32, both little-endian.
    putLE32(out, crc32Of(data));
    putLE32(out, uint32_t(data.size()));
    return out;
}

}  // namespace FakePromo

// ---------------------------------------------------------------- Facebook

FakeReply FakeFacebook::json(const std::string& body, int status) {
    FakeReply r = FakeReply::bytes(body, "application/json");
    r.status = status;
    return r;
}

FakeReply FakeFacebook::deviceLogin(double interval, double expiresIn, const std::string& verificationURI) {
    nlohmann::json j{{"code", kDeviceCode},
                     {"user_code", kUserCode},
                     {"verification_uri", verificationURI},
                     {"expires_in", expiresIn},
                     {"interval", interval}};
    return json(j.dump());
}

FakeReply FakeFacebook::loginStatusError(const std::string& error) {
    return json(nlohmann::json{{"error", error}}.dump(), 400);
}

FakeReply FakeFacebook::token(const std::string& accessToken, double expiresIn) {
    return json(nlohmann::json{{"access_token", accessToken}, {"expires_in", expiresIn}}.dump());
}

FakeReply FakeFacebook::me(const std::string& id, const std::string& firstName, const std::string& lastName) {
    return json(nlohmann::json{{"id", id},
                               {"first_name", firstName},
                               {"last_name", lastName},
                               {"name", firstName + " " + lastName}}
                    .dump());
}

FakeReply FakeFacebook::graphError(int status, const std::string& message) {
    // A Graph-style error object with the message under "error", sent with the given HTTP status.
    return json(nlohmann::json{{"error", {{"message", message}, {"code", 190}}}}.dump(), status);
}

// Routes the device-login and login-status paths plus /me and /me/photos, so a whole login and a
// photo post succeed with the given token.
void FakeFacebook::install(FakePlatformServer& server, const std::string& accessToken) {
    server.setRoute(kDeviceLoginPath, deviceLogin());
    server.setRoute(kLoginStatusPath, token(accessToken));
    server.setRoute("/me", me("4", "Zuli", "Baker"));
    server.setRoute("/me/photos", json(R"({"id":"photo-1","post_id":"4_1"})"));
}
