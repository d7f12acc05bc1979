#pragma once
// Collects log lines while alive (and keeps them off the terminal); lines may
// come from worker threads.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Log.h"

struct LogCapture {
    LogCapture() {
        previous = ns::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> lock(m);
            lines.push_back(line);
        });
    }
    ~LogCapture() { ns::setLogSink(previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Some line holds `part`.
    bool contains(const std::string& part) {
        std::lock_guard<std::mutex> lock(m);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Some line is exactly `line`.
    bool has(const std::string& line) {
        std::lock_guard<std::mutex> lock(m);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    std::mutex m;
    std::vector<std::string> lines;
    ns::LogSink previous;
};
