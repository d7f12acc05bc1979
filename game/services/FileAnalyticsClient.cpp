#include "services/FileAnalyticsClient.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include "foundation/AppPaths.h"
#include "foundation/Clock.h"
#include "foundation/Log.h"

FileAnalyticsClient::FileAnalyticsClient(std::string path, uint64_t capBytes)
    : path_(std::move(path)), capBytes_(capBytes) {}

std::string FileAnalyticsClient::path() const {
    return path_.empty() ? ns::cachesPath() + "/" + kFileName : path_;
}

// Only a non-empty key marks the session as started.
void FileAnalyticsClient::startSession(const std::string& apiKey) { sessionStarted_ = !apiKey.empty(); }

void FileAnalyticsClient::logEvent(const std::string& name) {
    nlohmann::json record = {{"event", name}, {"time", ns::Clock::current().now()}, {"session", sessionStarted_}};
    // Invalid UTF-8 in a name is replaced rather than thrown on.
    const std::string line = record.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const std::string file = path();

    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(file, ec);
    // With a 262,144-byte cap, a 262,100-byte file and a 100-byte line, the file is rotated first.
    // A missing file sets ec, so nothing is rotated.
    if (!ec && size + line.size() > capBytes_) {
        std::filesystem::rename(file, file + ".1", ec);
        // If the rename fails, the file is deleted so it cannot grow past the cap. If that also
        // fails, the write still appends.
        if (ec) std::filesystem::remove(file, ec);
    }
    // Append mode creates the file when it is missing.
    std::ofstream out(file, std::ios::app | std::ios::binary);
    if (!out) {
        NSLog("FileAnalyticsClient: cannot write %s", file.c_str());
        return;
    }
    out << line;
}
