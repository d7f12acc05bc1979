/*
 * Loads, decodes and saves the player's save file. loadGameState reads the archive at savePath and
 * keeps whatever decodes; a damaged or unreadable file is moved aside before anything can
 * overwrite it. initWithCoder records what failed in damagedCookies_ and damagedValues_.
 * saveGameState snapshots the state on the main thread and hands it to a one-at-a-time queue that
 * writes it. completeSave then clears isSaving_ on the main thread, starts one queued save and
 * tells the delegate. Serial counters under mutex_, with the written_ condition, let
 * finishPendingSaves wait for a save and complete it exactly once.
 */
#include "data/UserData.h"

#include <optional>
#include <vector>

#include "Support/CCArray.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSFileManager.h"
#include "foundation/SetAside.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRetained.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSUserDefaults.h"
#include "model/Food.h"
#include "model/StoredValues.h"

namespace {
// Registers UserData with the food class registry during static initialisation; the flag itself is
// never read.
[[maybe_unused]] const bool userDataRegistered = registerFoodClass<UserData>("UserData");

bool writeArchive(const std::string& path, const PlistValue::Bytes& bytes) {
    return ns::writeFileAtomically(path, bytes);
}

// A save killed before its rename leaves "<name>.XXXXXX" beside the file; the
// file itself is intact, so those are only clutter.
void removeUnfinishedSaves(const std::string& path) {
    NSFileManager& fm = NSFileManager::defaultManager();
    // The folder is everything before the last slash of the save path.
    const std::string folder = path.substr(0, path.rfind('/'));
    const std::string prefix = std::string(UserData::kSaveFileName) + ".";
    for (const std::string& name : fm.contentsOfDirectoryAtPath(folder)) {
        // Only names exactly six characters longer than "ZuliCookie2.sav." match, e.g.
        // "ZuliCookie2.sav.a1B2c3". Names containing "unreadable" are skipped as well, so
        // moved-aside copies stay.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.find("unreadable") != std::string::npos) continue;
        fm.removeItemAtPath(folder + "/" + name);
    }
}
}  // namespace

std::string UserData::savePath() { return ns::documentsPath() + "/" + kSaveFileName; }

UserData* UserData::loadGameState() {
    const std::string path = savePath();
    removeUnfinishedSaves(path);
    // A missing file is not damage: a fresh empty save is returned and nothing is moved aside.
    if (!NSFileManager::defaultManager().fileExistsAtPath(path)) return ns_autorelease(newFoodObject<UserData>());

    UserData* loaded = nullptr;
    PlistValue::Bytes data;
    std::string error;
    if (!ns::readFile(path, data)) {
        NSLog("UserData: cannot read %s", path.c_str());
    } else if (PlistValue archive = PlistValue::fromData(data, &error); archive.isNull()) {
        NSLog("UserData: the save file is no property list: %s", error.c_str());
    } else {
        NSKeyedUnarchiver unarchiver(std::move(archive));
        // An archive whose root is not a UserData gives null here and is handled like an
        // unreadable file.
        loaded = unarchiver.isValid() ? dynamic_cast<UserData*>(unarchiver.decodeObjectForKey("root")) : nullptr;
        // Any error the unarchiver recorded discards even an object that did decode.
        if (unarchiver.hasError()) loaded = nullptr;
    }
    // Damaged cookies and values were left out; the file as it was is kept for whoever wants them back.
    if (loaded && loaded->damagedCookies_ == 0 && loaded->damagedValues_.empty()) return loaded;

    std::string damage;
    if (loaded) {
        // For example, two left-out cookies and an unreadable flag give "2 damaged cookie(s),
        // "usingVnServer"" for the log.
        if (loaded->damagedCookies_) damage = ns::format("%zu damaged cookie(s)", loaded->damagedCookies_);
        for (const std::string& key : loaded->damagedValues_)
            damage += (damage.empty() ? "" : ", ") + ("\"" + key + "\"");
    }
    bool blocked = false;
    std::string whyNot;
    // Returns the new name, or empty with a reason in whyNot when the file could not be moved.
    std::string keptAs = ns::setAsideUnreadable(path, &whyNot);
    if (!keptAs.empty()) {
        if (loaded)
            NSLog("UserData: %s in %s could not be read and were left out; the file as it was is kept as %s",
                  damage.c_str(), path.c_str(), keptAs.c_str());
        else
            NSLog("UserData: the save file %s cannot be read; it is kept as %s", path.c_str(), keptAs.c_str());
    } else {
        NSLog("UserData: the save file %s cannot be read%s nor moved aside (%s); nothing will be saved over it",
              path.c_str(), loaded ? " whole" : "", whyNot.c_str());
        // The file stays where it is, so every later save of this object refuses to write over it.
        blocked = true;
    }
    UserData* result = loaded;
    if (!result) result = ns_autorelease(newFoodObject<UserData>());
    // Cleared once logged; of the load outcome, only writeBlocked_ is carried on, into
    // saveGameState.
    result->damagedCookies_ = 0;
    result->damagedValues_.clear();
    result->writeBlocked_ = blocked;
    return result;
}

bool UserData::init() {
    // New saves get their queue here, and so do decoded saves, because initWithCoder calls init
    // first.
    ensureOperationQueue();
    ns_assign(foodArray_, CCArray::array());
    return foodArray_ != nullptr;
}

void UserData::ensureOperationQueue() {
    if (operationQueue_) return;
    // One operation at a time keeps writes in the order they were queued.
    operationQueue_ = new NSOperationQueue();
    operationQueue_->setMaxConcurrentOperationCount(1);
}

bool UserData::initWithCoder(NSCoder* decoder) {
    // init runs first so the list and the queue exist before any cookies are added.
    if (!decoder || !init()) return false;
    // What cannot be read reads as its default and counts as damage; whatever
    // else is readable is kept, above all the purchased packages.
    auto flag = [&](const char* key) {
        std::optional<bool> value = stored::flag(decoder, key);
        if (!value) damagedValues_.push_back(key);
        // A damaged flag is recorded by its key and reads as off.
        return value.value_or(false);
    };
    downloadedPremiumPackage1_ = flag("downloadedPremiumPackage1");
    downloadedPremiumPackage2_ = flag("downloadedPremiumPackage2");
    usingVnServer_ = flag("usingVnServer");
    // Cookie by cookie: one damaged cookie must not cost the player the others.
    auto* keyed = dynamic_cast<NSKeyedUnarchiver*>(decoder);
    bool listDamaged = false;
    // Through a keyed unarchiver, bad items are skipped and counted in damagedCookies_, and
    // listDamaged is set when the list itself cannot be read. Any other coder decodes the list
    // whole.
    std::vector<NSObject*> cookies =
        keyed ? keyed->decodeObjectArrayForKeyKeepingGoodItems("foodArray", &damagedCookies_, &listDamaged)
              : decoder->decodeObjectArrayForKey("foodArray");
    if (listDamaged) damagedValues_.push_back("foodArray");
    for (NSObject* object : cookies) {
        // Only Food objects enter the list; anything else that decodes counts as a damaged cookie.
        if (dynamic_cast<Food*>(object)) {
            foodArray_->addObject(object);
        } else {
            NSLog("UserData: a stored %s is no cookie", object->className().c_str());
            ++damagedCookies_;
        }
    }
    std::optional<int32_t> count = stored::int32(decoder, "numberOfCookies");
    if (!count) damagedValues_.push_back("numberOfCookies");
    numberOfCookies_ = count.value_or(0);
    return true;
}

UserData::~UserData() {
    ns_release(foodArray_);
    ns_release(operationQueue_);
}

void UserData::encodeWithCoder(NSCoder* coder) const {
    coder->encodeBool(downloadedPremiumPackage1_, "downloadedPremiumPackage1");
    coder->encodeBool(downloadedPremiumPackage2_, "downloadedPremiumPackage2");
    coder->encodeBool(usingVnServer_, "usingVnServer");
    std::vector<NSObject*> foods;
    // Non-Food entries in the list are left out of the archive, matching the check made when
    // decoding.
    if (foodArray_)
        for (NSObject* o : *foodArray_)
            if (dynamic_cast<Food*>(o)) foods.push_back(o);
    coder->encodeObjectArray(foods, "foodArray");
    coder->encodeInt(numberOfCookies_, "numberOfCookies");
}

PlistValue UserData::archiveFor(const UserData* userData) {
    NSKeyedArchiver archiver;
    archiver.encodeObject(userData, "root");
    archiver.finishEncoding();
    PlistValue archive = archiver.archive();
    // The archive passes through Food::keyComponentsInArchive before it is returned, so every
    // writer of the file gets the same form.
    Food::keyComponentsInArchive(archive);
    return archive;
}

void UserData::setArchiveWriter(ArchiveWriter writer) {
    std::lock_guard<std::mutex> lock(mutex_);
    writer_ = std::move(writer);
}

bool UserData::isSaving() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return isSaving_;
}

UserData* UserData::snapshot() const {
    // The caller owns the returned object; it is not autoreleased, and saveGameState's worker
    // releases it after encoding.
    auto* copy = new UserData();
    copy->downloadedPremiumPackage1_ = downloadedPremiumPackage1_;
    copy->downloadedPremiumPackage2_ = downloadedPremiumPackage2_;
    copy->usingVnServer_ = usingVnServer_;
    copy->numberOfCookies_ = numberOfCookies_;
    ns_assign(copy->foodArray_, CCArray::array());
    if (foodArray_) {
        for (NSObject* o : *foodArray_) {
            if (auto* food = dynamic_cast<Food*>(o)) {
                // archivalCopy returns an owned copy; the array retains it, so the copy's own
                // reference is dropped at once.
                Food* f = food->archivalCopy();
                copy->foodArray_->addObject(f);
                f->release();
            }
        }
    }
    return copy;
}

void UserData::saveGameState() {
    // The state is copied on the main thread, where the game changes it.
    if (!ns::isMainThread()) {
        // Reposted to the main thread with self retained, so the object outlives the hop; this
        // call returns at once.
        ns::performBlockOnMainThread([keep = ns::Retained<UserData>(this)] { keep->saveGameState(); }, false);
        return;
    }
    uint64_t serial;
    ArchiveWriter writer;
    bool blocked;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A request during a save only sets the flag, so however many arrive, completeSave starts
        // just one more save.
        if (isSaving_) {
            isSavingQueued_ = true;
            return;
        }
        isSaving_ = true;
        serial = ++startedSerial_;
        // Copied under the lock, so a writer set later does not change a save that has already
        // started.
        writer = writer_ ? writer_ : ArchiveWriter(writeArchive);
        blocked = writeBlocked_;
    }
    ensureOperationQueue();  // never init(): that would empty the cookie list
    // Taken now, on the main thread; later changes to the cookie list do not reach this save.
    UserData* state = snapshot();
    const std::string path = savePath();
    // Held until the completion step has run, or its block is dropped unrun.
    operationQueue_->addOperationWithBlock([this, keep = ns::Retained<UserData>(this), state, serial, writer, path,
                                            blocked]() mutable {
        NSUserDefaults::standardUserDefaults().synchronize();
        bool written = false;
        if (blocked) {
            NSLog("UserData: not saving over the unreadable save file %s", path.c_str());
        } else {
            // Empty bytes count as a failed write, and the writer is not called.
            PlistValue::Bytes bytes = archiveFor(state).toBinary();
            written = !bytes.empty() && writer(path, bytes);
            if (!written) NSLog("UserData: could not write the save file %s", path.c_str());
        }
        // Stored before the serial is published, so both a waiter woken through written_ and the
        // delegate see this save's result.
        lastSaveWritten_.store(written);
        state->release();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Tells finishPendingSaves that the save with this serial is on disk.
            writtenSerial_ = serial;
        }
        written_.notify_all();
        // Handed on: the finished operation may be kept a while by its queue.
        ns::performBlockOnMainThread([keep = std::move(keep), serial] { keep->completeSave(serial); }, false);
    });
}

// completedSerial_ makes the main-thread step and finishPendingSaves complete each save once,
// whichever runs first.
void UserData::completeSave(uint64_t serial) {
    bool again;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (completedSerial_ >= serial) return;  // already finished by finishPendingSaves
        completedSerial_ = serial;
        isSaving_ = false;
        again = isSavingQueued_;
        isSavingQueued_ = false;
    }
    // A queued request starts its save before the delegate hears of this one, so isSaving() stays
    // true across the chain.
    if (again) saveGameState();
    // The delegate is told only when it also derives from UserDataDelegate.
    if (auto* delegate = dynamic_cast<UserDataDelegate*>(delegate_)) delegate->_didFinishSaving();
}

void UserData::finishPendingSaves() {
    // Loops because completing a save can start the queued one; it ends once no save is running.
    for (;;) {
        uint64_t serial;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            if (!isSaving_) return;
            serial = startedSerial_;
            // Blocks the main thread until the worker publishes this serial. The completion block
            // the worker posts later finds the save already completed and returns.
            written_.wait(lock, [&] { return writtenSerial_ >= serial; });
        }
        completeSave(serial);
    }
}
