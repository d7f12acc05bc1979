#pragma once
// The cache file of a logging client: an array of plain values in a keyed
// archive, written on the client's own operation queue one write at a time,
// with at most one more write waiting (it then archives the newest list).
//
// The list to write is asked for on the main thread when a write starts, so
// the worker only ever sees a snapshot. A file that cannot be read back is
// deleted and reads as an empty list.
#include <functional>
#include <memory>
#include <string>

#include "foundation/PlistValue.h"

class vnCacheFile {
public:
    // `logPrefix` begins the client's log lines ("vnEventLogs: ").
    vnCacheFile(std::string path, std::string logPrefix);
    // Later writes are dropped; a write under way still finishes on its worker.
    ~vnCacheFile();
    vnCacheFile(const vnCacheFile&) = delete;
    vnCacheFile& operator=(const vnCacheFile&) = delete;

    const std::string& path() const;

    // The archived array; empty when there is no file or it is unreadable
    // (and then deleted).
    PlistValue::Array load() const;

    // Main thread. Writes `snapshot()` off the main thread, or only notes
    // that another write is wanted while one runs.
    void save(std::function<PlistValue::Array()> snapshot);
    // Main thread: a write runs or waits.
    bool isSaving() const;

    // Deletes the file (main thread; a write under way may bring it back).
    void remove() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};
