/*
 * Writes a cache list on a serial operation queue. The state is shared through a shared_ptr
 * between the owner and each write in flight, so a write that finishes after the owner is gone
 * still has its path and flags. The snapshot is asked for on the main thread, when a write starts.
 * A save during a write only sets `queued`, and finishWrite, posted back to the main thread, then
 * starts the single follow-up write.
 */
#include "services/vnCacheFile.h"

#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"

namespace {
constexpr const char* kRootKey = "root";
}

// Touched on the main thread only, except `path` and `prefix`, which never change.
struct vnCacheFile::State {
    std::string path;
    std::string prefix;
    NSOperationQueue* queue = nullptr;
    std::function<PlistValue::Array()> snapshot;
    bool saving = false;
    // At most one waiting write: many saves during one write collapse into it, and it uses the
    // newest snapshot.
    bool queued = false;
    bool closed = false;
};

namespace {
void startWrite(const std::shared_ptr<vnCacheFile::State>& state);

// The saved step, back on the main thread.
void finishWrite(const std::shared_ptr<vnCacheFile::State>& state) {
    state->saving = false;
    if (state->queued && !state->closed) {
        state->queued = false;
        startWrite(state);
    }
}

void startWrite(const std::shared_ptr<vnCacheFile::State>& state) {
    state->saving = true;
    // The snapshot is taken now, on the main thread, and the list is moved into the block.
    PlistValue list(state->snapshot ? state->snapshot() : PlistValue::Array{});
    state->queue->addOperationWithBlock([state, list = std::move(list)] {
        NSKeyedArchiver archiver;
        archiver.encodePlist(list, kRootKey);
        archiver.finishEncoding();
        if (!ns::writeFileAtomically(state->path, archiver.encodedData()))
            NSLog("%sCould not write the cache file %s", state->prefix.c_str(), state->path.c_str());
        // Not waiting for the main thread: it may itself be waiting for this queue.
        ns::performBlockOnMainThread([state] { finishWrite(state); }, false);
    });
}
}  // namespace

vnCacheFile::vnCacheFile(std::string path, std::string logPrefix) : state_(std::make_shared<State>()) {
    state_->path = std::move(path);
    state_->prefix = std::move(logPrefix);
    state_->queue = new NSOperationQueue();
    // One operation at a time keeps the writes in order, so an older list never lands after a
    // newer one.
    state_->queue->setMaxConcurrentOperationCount(1);
}

vnCacheFile::~vnCacheFile() {
    state_->closed = true;
    // Dropping the snapshot means nothing the owner captured is called after it; `closed` stops a
    // queued write in finishWrite.
    state_->snapshot = nullptr;
    state_->queue->release();
}

const std::string& vnCacheFile::path() const { return state_->path; }

PlistValue::Array vnCacheFile::load() const {
    NSFileManager& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(state_->path)) return {};
    PlistValue::Bytes data;
    bool readable = ns::readFile(state_->path, data);
    PlistValue root;
    if (readable) {
        NSKeyedUnarchiver unarchiver(data);
        root = unarchiver.decodePlistForKey(kRootKey);
        // Any decoding error, or a root that is not an array, counts as unreadable.
        readable = unarchiver.isValid() && !unarchiver.hasError() && root.isArray();
    }
    if (!readable) {
        NSLog("%sThe cache file %s is unreadable; it is deleted", state_->prefix.c_str(), state_->path.c_str());
        files.removeItemAtPath(state_->path);
        return {};
    }
    return root.asArray();
}

void vnCacheFile::save(std::function<PlistValue::Array()> snapshot) {
    if (state_->closed) return;
    state_->snapshot = std::move(snapshot);
    if (state_->saving) {
        state_->queued = true;
        return;
    }
    startWrite(state_);
}

bool vnCacheFile::isSaving() const { return state_->saving; }

void vnCacheFile::remove() const { NSFileManager::defaultManager().removeItemAtPath(state_->path); }
