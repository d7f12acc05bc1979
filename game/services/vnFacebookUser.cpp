/*
 * Holds a Facebook user record as a property-list dictionary and copies four of its string fields
 * into members. save copies the record and archives it on the shared serial queue, keeping the
 * object retained until a main-thread block clears the saving flag. load reads that archive back
 * only into an empty record, and deletes an archive it cannot decode. removeArchive deletes the
 * file at once and again on the queue, so the deletion also outlasts a write already queued.
 */
#include "services/vnFacebookUser.h"

#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"

namespace {
constexpr const char* kUserDetailsRootKey = "root";

std::string stringField(const PlistValue::Dict& details, const char* key) {
    auto it = details.find(key);
    // A missing key and a non-string value both give an empty string, which hasValidData then
    // counts as absent.
    return it != details.end() && it->second.isString() ? it->second.asString() : std::string();
}
}  // namespace

bool vnFacebookUser::initWithOpenGraphDetails(const PlistValue::Dict& details) {
    userDetails_ = details;
    readFields();
    return true;
}

void vnFacebookUser::readFields() {
    fbId_ = stringField(userDetails_, "id");
    firstName_ = stringField(userDetails_, "first_name");
    lastName_ = stringField(userDetails_, "last_name");
    fullName_ = stringField(userDetails_, "name");
}

std::string vnFacebookUser::archivePath() { return ns::documentsPath() + "/" + kArchiveFileName; }

NSOperationQueue* vnFacebookUser::operationQueue() {
    // Built once, on first call, as a function-local static. One concurrent operation makes the
    // queue serial, so writes and deletions run in the order they were queued.
    static NSOperationQueue* queue = [] {
        auto* q = new NSOperationQueue();
        q->setMaxConcurrentOperationCount(1);
        return q;
    }();
    return queue;
}

void vnFacebookUser::save() {
    if (saving_) return;
    saving_ = true;
    retain();  // until the end of the save is back on the main thread
    // Copied on the main thread, so the block writes a snapshot and later changes to userDetails_
    // do not reach this write.
    PlistValue details(userDetails_);
    const std::string path = archivePath();
    operationQueue()->addOperationWithBlock([this, details = std::move(details), path] {
        NSKeyedArchiver archiver;
        archiver.encodePlist(details, kUserDetailsRootKey);
        archiver.finishEncoding();
        if (!ns::writeFileAtomically(path, archiver.encodedData()))
            NSLog("vnFacebookUser: could not write %s", kArchiveFileName);
        // Not waiting for the main thread: it may itself be waiting for this queue.
        ns::performBlockOnMainThread(
            [this] {
                // Cleared only here, back on the main thread, so any save() between queueing and
                // completion is dropped.
                saving_ = false;
                release();
            },
            false);
    });
}

bool vnFacebookUser::load() {
    // A filled record is never overwritten from disk.
    if (!userDetails_.empty()) return false;
    const std::string path = archivePath();
    NSFileManager& files = NSFileManager::defaultManager();
    if (!files.fileExistsAtPath(path)) return false;
    PlistValue::Bytes data;
    PlistValue root;
    bool readable = ns::readFile(path, data);
    if (readable) {
        NSKeyedUnarchiver unarchiver(data);
        root = unarchiver.decodePlistForKey(kUserDetailsRootKey);
        // An archive that decodes but whose root is not a dictionary also counts as unreadable.
        readable = unarchiver.isValid() && !unarchiver.hasError() && root.isDict();
    }
    if (!readable) {
        NSLog("vnFacebookUser: %s is unreadable; it is removed", kArchiveFileName);
        files.removeItemAtPath(path);
        return false;
    }
    userDetails_ = root.asDict();
    readFields();
    return true;
}

void vnFacebookUser::removeArchive() {
    const std::string path = archivePath();
    NSFileManager::defaultManager().removeItemAtPath(path);
    operationQueue()->addOperationWithBlock([path] { NSFileManager::defaultManager().removeItemAtPath(path); });
}

// All four fields must be non-empty; one missing field makes the record invalid.
bool vnFacebookUser::hasValidData() const {
    return !fbId_.empty() && !firstName_.empty() && !lastName_.empty() &&
           !fullName_.empty();
}
