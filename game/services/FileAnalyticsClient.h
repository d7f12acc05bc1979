#pragma once
// The analytics client on Linux: no analytics service is reached; each event
// is appended as one JSON line ({"event":..., "time":..., "session":...}) to
// a file in the caches folder. When the file would grow past the cap it is
// moved to "<name>.1" (replacing an older one), so at most twice the cap stays
// on disk. Main thread only.
#include <cstdint>
#include <string>

#include "services/AnalyticsClient.h"

class FileAnalyticsClient : public AnalyticsClient {
public:
    static constexpr const char* kFileName = "analytics.jsonl";
    static constexpr uint64_t kDefaultCapBytes = 256 * 1024;

    // An empty path means <caches>/analytics.jsonl, resolved at each write.
    explicit FileAnalyticsClient(std::string path = "", uint64_t capBytes = kDefaultCapBytes);

    // Marks the session as started; the key itself is kept only to know one was given.
    void startSession(const std::string& apiKey) override;
    void logEvent(const std::string& name) override;

    std::string path() const;
    bool sessionStarted() const { return sessionStarted_; }

private:
    std::string path_;
    uint64_t capBytes_;
    bool sessionStarted_ = false;
};
