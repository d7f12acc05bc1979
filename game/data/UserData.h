#pragma once
// The player's save: the cookies kept in the cookie box, a stored-cookie
// counter and three carried flags, archived as the root object of
// "ZuliCookie2.sav" in the documents folder.
//
// Saving runs on a worker, one save at a time; requests made while a save is
// queued or running collapse into exactly one further save. Each save encodes
// a copy of the state taken on the main thread when it starts, writes through
// a temporary file and a rename (so a crash never leaves half a file), and
// reports its end on the main thread to the delegate. A save file that cannot
// be read is moved aside, never overwritten.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class CCArray;
class NSCoder;
class NSOperationQueue;

class UserDataDelegate {
public:
    virtual ~UserDataDelegate() = default;
    // Main thread, after each save (also one that failed to write).
    virtual void _didFinishSaving() = 0;
};

class UserData : public NSObject {
public:
    static constexpr const char* kSaveFileName = "ZuliCookie2.sav";
    // <documents>/ZuliCookie2.sav
    static std::string savePath();

    // The decoded save (autoreleased), or a new empty one when there is no
    // file or it cannot be read; an unreadable file is first moved aside to
    // "ZuliCookie2.sav.unreadable" (or "...unreadable-2" and so on). A value
    // that cannot be read as its type is damage: a cookie with damage is left
    // out whole and the others kept, a damaged top-level value reads as its
    // default and the readable ones are kept (a damaged cookie list loses the
    // cookies, not the flags); the file as it was is then moved aside the same
    // way before anything is written over it.
    static UserData* loadGameState();

    UserData() = default;
    // Empty list, flags off, no cookies counted.
    bool init();
    bool initWithCoder(NSCoder* decoder);
    void encodeWithCoder(NSCoder* coder) const override;

    // Asks for a background save and returns at once.
    void saveGameState();
    // Main thread: waits until the running save and the one queued after it
    // have been written, reports them and returns; for the end of the process.
    void finishPendingSaves();
    // A save is queued or running.
    bool isSaving() const;
    // Whether the last save that ended wrote the file (true before any save);
    // read it in _didFinishSaving.
    bool lastSaveWritten() const { return lastSaveWritten_.load(); }

    // The stored cookies, oldest first; callers change it in place (main thread).
    CCArray* foodArray() const { return foodArray_; }
    int32_t numberOfCookies() const { return numberOfCookies_; }
    void setNumberOfCookies(int32_t n) { numberOfCookies_ = n; }

    bool downloadedPremiumPackage1() const { return downloadedPremiumPackage1_; }
    void setDownloadedPremiumPackage1(bool v) { downloadedPremiumPackage1_ = v; }
    bool downloadedPremiumPackage2() const { return downloadedPremiumPackage2_; }
    void setDownloadedPremiumPackage2(bool v) { downloadedPremiumPackage2_ = v; }
    bool usingVnServer() const { return usingVnServer_; }
    void setUsingVnServer(bool v) { usingVnServer_ = v; }

    // Not owned; sent _didFinishSaving when it adopts UserDataDelegate.
    NSObject* delegate() const { return delegate_; }
    void setDelegate(NSObject* delegate) { delegate_ = delegate; }

    // Where the archive bytes go; the default writes the file atomically.
    // Answers whether the file was written.
    using ArchiveWriter = std::function<bool(const std::string& path, const PlistValue::Bytes& bytes)>;
    void setArchiveWriter(ArchiveWriter writer);

    // The archive of a UserData as it goes into the file.
    static PlistValue archiveFor(const UserData* userData);

protected:
    ~UserData() override;

private:
    // A copy of the archived state whose cookies the main thread cannot change.
    UserData* snapshot() const;
    void ensureOperationQueue();
    void completeSave(uint64_t serial);

    bool downloadedPremiumPackage1_ = false;
    bool downloadedPremiumPackage2_ = false;
    bool usingVnServer_ = false;
    NSOperationQueue* operationQueue_ = nullptr;
    bool isSaving_ = false;
    bool isSavingQueued_ = false;
    int32_t numberOfCookies_ = 0;
    CCArray* foodArray_ = nullptr;
    NSObject* delegate_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable written_;
    uint64_t startedSerial_ = 0;
    uint64_t writtenSerial_ = 0;
    uint64_t completedSerial_ = 0;
    ArchiveWriter writer_;
    // Set when an unreadable save file could not be moved aside.
    bool writeBlocked_ = false;
    // Cookies left out while decoding, and the keys of the values that could
    // not be read (read as their defaults).
    size_t damagedCookies_ = 0;
    std::vector<std::string> damagedValues_;
    std::atomic<bool> lastSaveWritten_{true};
};
