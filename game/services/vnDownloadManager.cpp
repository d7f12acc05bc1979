/*
 * Turns a plist of named entries, each with a link and a file to check, into download packages,
 * and runs the missing ones a few at a time through HttpRequest. Each reply is fetched into Temp
 * under a name of its own. A plain file is then moved into Asset and an archive is extracted
 * there, both on the unpack queue, where the bytes are counted against a DownloadBudget and the
 * run is refused once it would overflow. Results come back to the main thread through postTakenIn,
 * guarded by the shared alive_ flag, and call downloadActiveQueue again. A repeating timer
 * averages progress for the alert's bar and counts down to a connection alert when no data comes.
 * Entry points that reach a delegate retain and release the manager around the call, because the
 * delegate may drop the last reference.
 */
#include "services/vnDownloadManager.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "foundation/AppPaths.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Format.h"
#include "foundation/Log.h"
#include "foundation/LogLevels.h"
#include "foundation/NSRunLoop.h"
#include "foundation/NSTimer.h"
#include "net/AssetStorageSettings.h"
#include "services/DownloadListGenerator.h"
#include "services/ZipExtractor.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIColor.h"
#include "ui/UIView.h"

namespace fs = std::filesystem;

namespace {

// Sizes in points shared by showUI and placeInBox; the accessory height asked for in showUI is 5 +
// 30 + 5 + 9 = 49.
constexpr float kBarWidth = 200.0f;
constexpr float kBarHeight = 9.0f;
// The bar keeps at least this margin on each side of the box: in a box 180 wide it shrinks to 180
// - 16 = 164.
constexpr float kBarGap = 8.0f;
constexpr float kSpinnerSide = 30.0f;
constexpr float kSpinnerGap = 5.0f;

// Rejects a name that is empty, names the folder itself or its parent, or would cut the path short
// at a zero byte; downloadActiveQueue ends the run on such a name before any path is built from
// it.
bool usableFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos;
}

// Removes every occurrence of p with the erase-remove idiom; a pointer that is absent leaves the
// vector as it was.
void erase(std::vector<DownloadPackage*>& v, DownloadPackage* p) { v.erase(std::remove(v.begin(), v.end(), p), v.end()); }

bool contains(const std::vector<DownloadPackage*>& v, DownloadPackage* p) {
    return std::find(v.begin(), v.end(), p) != v.end();
}

// One archive at a time, whichever manager it is for: they unpack into the same folder.
DispatchQueue* sharedUnpackQueue() {
    // A function-local static, so it is made once on first use (thread-safe initialization since
    // C++11) and never released.
    static DispatchQueue* queue = dispatch_queue_create("vnDownloadManager.unpack");
    return queue;
}

// The alert covers the whole window and draws its box in the middle: the bar
// lies at the bottom of the alert's room for added views (above the Cancel
// button or the box's bottom edge), the spinner centred above it.
void placeInBox(UIAlertView* alert, UIView* bar, UIView* spinner) {
    // The bar's bottom edge sits on the room's bottom edge: with a room whose max Y is 300 the bar
    // starts at 291 and the spinner at 291 - 5 - 30 = 256.
    const CGRect room = alert->accessoryFrame();
    const CGRect box = alert->boxFrame();
    const float width = std::min(kBarWidth, box.size.width - 2 * kBarGap);
    const float barY = CGRectGetMaxY(room) - kBarHeight;
    bar->setFrame(CGRectMake(box.origin.x + (box.size.width - width) / 2, barY, width, kBarHeight));
    spinner->setFrame(CGRectMake(box.origin.x + (box.size.width - kSpinnerSide) / 2,
                                 barY - kSpinnerGap - kSpinnerSide, kSpinnerSide, kSpinnerSide));
}

}  // namespace

bool vnDownloadManager::initWithPlistData(const PlistValue& list) {
    // The default limits are copied into fields so setZipLimits can change them before any
    // download starts.
    ZipExtractor::Limits limits;
    zipMaxEntryBytes_ = limits.maxEntryBytes;
    zipMaxTotalBytes_ = limits.maxTotalBytes;
    // downloadDirectory_ must be set before createDownloadListWithPlistData, whose fileExists
    // looks in it.
    downloadDirectory_ = ns::cachesPath() + "/Asset";
    tempDirectory_ = ns::cachesPath() + "/Temp";
    std::error_code ec;
    // The error_code overload does not throw; its result is not looked at here.
    fs::create_directories(downloadDirectory_, ec);
    fs::create_directories(tempDirectory_, ec);
    createDownloadListWithPlistData(list);
    resetErrorCheck();
    generateDownloadList();
    return true;
}

// alive_ goes false first, so a postTakenIn block still waiting for the main thread does not call
// into this object. Each request loses its delegate before it is cancelled, so the cancel reports
// nothing back here.
vnDownloadManager::~vnDownloadManager() {
    *alive_ = false;
    dispatch_release(unpackQueue_);
    for (HttpRequest* r : requests_) {
        r->clearDelegate();
        r->cancel();
        r->release();
    }
    requests_.clear();
    dropFetchedFiles();
    stopTimer();
    hideUI();
    if (errorAlert_) {
        errorAlert_->setDelegate(nullptr);
        errorAlert_->release();
    }
    ns_release(failureAlert_);
    // Each package holds the one reference made by new in createDownloadListWithPlistData; the
    // queue vectors hold the same pointers without references of their own.
    for (auto& [key, package] : downloadList_) package->release();
}

void vnDownloadManager::setZipLimits(uint64_t maxEntryBytes, uint64_t maxTotalBytes) {
    zipMaxEntryBytes_ = maxEntryBytes;
    zipMaxTotalBytes_ = maxTotalBytes;
}

void vnDownloadManager::setUnpackQueue(DispatchQueue* queue) {
    // Retained before the old one is released, so passing the queue already set keeps it alive.
    dispatch_retain(queue);
    dispatch_release(unpackQueue_);
    unpackQueue_ = queue;
}

// With no queue set, every manager falls back to the one shared queue.
DispatchQueue* vnDownloadManager::unpackQueue() const { return unpackQueue_ ? unpackQueue_ : sharedUnpackQueue(); }

std::shared_ptr<DownloadBudget> vnDownloadManager::budget() {
    // Made on first use so it is keyed by budgetKey_, which createDownloadListWithPlistData sets;
    // workers get copies of the shared_ptr, so the budget outlives the manager while their work is
    // queued.
    if (!budget_)
        budget_ = std::make_shared<DownloadBudget>(downloadDirectory_, DownloadBudget::defaultLedgerPath(), budgetKey_,
                                                   packageBudget_);
    return budget_;
}

ZipExtractor::Limits vnDownloadManager::zipLimits() const {
    ZipExtractor::Limits limits;
    limits.maxEntryBytes = zipMaxEntryBytes_;
    limits.maxTotalBytes = zipMaxTotalBytes_;
    return limits;
}

// ---------------------------------------------------------------- the list

bool vnDownloadManager::fileExists(const std::string& fileName) const {
    // An empty name would make the path the folder itself, which exists; the bundle is checked
    // before the download folder.
    if (fileName.empty()) return false;
    std::error_code ec;
    if (fs::exists(fs::path(ns::bundlePath()) / fileName, ec)) return true;
    return fs::exists(fs::path(downloadDirectory_) / fileName, ec);
}

void vnDownloadManager::createDownloadListWithPlistData(const PlistValue& list) {
    if (!list.isDict()) return;
    // The same list on every try, whatever of it is in place already.
    uint64_t hash = 14695981039346656037ull;
    auto mix = [&hash](const std::string& text) {
        for (unsigned char c : text) hash = (hash ^ c) * 1099511628211ull;
        hash = (hash ^ 0xff) * 1099511628211ull;
    };
    for (const auto& [key, entry] : list.asDict()) {
        mix(key);
        mix(entry["link"].asString());
    }
    // Sixteen hex digits, the 64-bit hash zero-padded.
    budgetKey_ = ns::format("%016llx", static_cast<unsigned long long>(hash));
    for (const auto& [key, entry] : list.asDict()) {
        // An entry whose check file exists is skipped, as is a key already listed, so a second
        // call adds only new keys.
        if (fileExists(entry["fileToCheck"].asString())) continue;
        if (downloadList_.count(key)) continue;
        auto* package = new DownloadPackage;
        package->initWithKey(key, entry["link"].asString());
        downloadList_[key] = package;
        queue_.push_back(package);
    }
}

void vnDownloadManager::generateDownloadList() {
    auto* generator = new DownloadListGenerator;
    generator->init();
    // The generator is given the Asset folder and these extensions, and released as soon as the
    // call returns.
    generator->generatePlistWithFileTypes({"png", "jpg", "pvr.ccz", "wav", "mp3"}, downloadDirectory_);
    generator->release();
}

// ---------------------------------------------------------------- queues

void vnDownloadManager::updateQueue() {
    // Fills the active queue from the front of queue_: with a limit of 3, one active and five
    // waiting, two are moved.
    while (!queue_.empty() && int32_t(activeQueue_.size()) < activeQueueCount_) {
        activeQueue_.push_back(queue_.front());
        queue_.erase(queue_.begin());
    }
    // A package leaves activeQueue_ only once unpacked reports Ok, so both queues empty means
    // every package of the list was taken in.
    if (queue_.empty() && activeQueue_.empty()) {
        isRunning_ = false;
        priorityProgress_ = totalProgress_ = 0.0f;
        // A finished run keeps no timer: it would keep the manager alive for nothing.
        stopTimer();
        NSLogDebug("vnDownloadManager: Queue is empty.");
        // The whole list is in place: its files are installed, no longer a try's.
        unpackQueue()->async([budget = budget()] { budget->finished(); });
        // Only a delegate that takes the finish call closes the progress alert here.
        if (auto* d = dynamic_cast<vnDownloadFinishAllQueueDelegate*>(delegate_)) {
            hideUI();
            d->_didFinishAllQueue();
        }
    }
    // The priority part is done once no prioritized package is still active or waiting;
    // clearPriorityQueue also closes the alert.
    if (hasQueuedPriority_) {
        bool pending = false;
        for (DownloadPackage* p : priorityQueue_)
            if (contains(activeQueue_, p) || contains(queue_, p)) pending = true;
        if (!pending) {
            hasQueuedPriority_ = false;
            priorityProgress_ = totalProgress_ = 0.0f;
            clearPriorityQueue();
            NSLogDebug("vnDownloadManager: Priority queue finished.");
            if (auto* d = dynamic_cast<vnDownloadFinishPriorityQueueDelegate*>(delegate_)) {
                type_ = DownloadTrackTypeNull;
                d->_didFinishPriorityQueue();
            }
        }
    }
}

void vnDownloadManager::downloadActiveQueue() {
    // Paired with the release at the end, so the manager lives until this method returns.
    retain();  // a delegate told of the queue's end may let the manager go
    updateQueue();
    if (isRunning_) {
        // A copy, because the delegate reached through report may change the queues while the loop
        // runs.
        std::vector<DownloadPackage*> active = activeQueue_;
        for (DownloadPackage* p : active) {
            // Each package is started at most once however often this runs: one downloading,
            // waiting for a retry or being taken in is left alone.
            if (p->isDownloading() || waitingForRetry_.count(p) || unpacking_.count(p)) continue;
            if (!usableFileName(p->fileName())) {
                report({kErrorDomain, kErrorBadFileName, "No file name in the link " + p->link()});
                stopAfterFailure();
                // stopAfterFailure has already ended the run; the rest of the copy is not started.
                break;
            }
            download(p);
            p->setIsDownloading(true);
        }
    }
    release();
}

void vnDownloadManager::clearPriorityQueue() {
    for (auto& [key, p] : downloadList_) {
        if (!p->isPrioritized()) continue;
        erase(priorityQueue_, p);
        p->setIsPrioritized(false);
    }
    hideUI();
}

bool vnDownloadManager::prioritize(const std::string& key) {
    auto it = downloadList_.find(key);
    if (it == downloadList_.end()) return false;
    DownloadPackage* p = it->second;
    // False for an unknown key, a file already in place or a complete package; otherwise the
    // package goes to the front of queue_, unless it is already active, and joins priorityQueue_
    // once.
    if (fileExists(p->fileName()) || p->progress() >= 1.0f) return false;
    hasQueuedPriority_ = true;
    erase(queue_, p);
    if (!contains(activeQueue_, p)) queue_.insert(queue_.begin(), p);
    p->setIsPrioritized(true);
    if (!contains(priorityQueue_, p)) priorityQueue_.push_back(p);
    return true;
}

void vnDownloadManager::removeFromActive(DownloadPackage* package) { erase(activeQueue_, package); }

// ---------------------------------------------------------------- one download

void vnDownloadManager::download(DownloadPackage* package) {
    HttpRequest* request = HttpRequest::requestWithURL(AssetStorageSettings::resolve(package->link()));
    if (!request) return;
    request->retain();
    requests_.push_back(request);
    request->setDelegate(this);
    request->setUserInfo(PlistValue::Dict{{"package", package->key()}});
    // Fetched into Temp and moved into Asset only once taken in: a download that
    // completes as the run is cancelled or refused never lands among the assets.
    static unsigned fetchSerial = 0;
    std::string fetched = ns::format("%s/%u-%s.fetched", tempDirectory_.c_str(), ++fetchSerial,
                                     package->fileName().c_str());
    request->setDownloadDestinationPath(fetched);
    // Remembered per request so dropFetchedFiles can remove it if the run ends first.
    fetched_[request] = fetched;
    request->setTemporaryFileDownloadPath(tempDirectory_ + "/" + package->fileName());
    request->setAllowCompressedResponse(true);
    // Counted as it arrives (inflated): an endless or inflating reply stops here, not on a full disk.
    ZipExtractor::Limits limits = zipLimits();
    // An archive is capped at maxArchiveBytes for limits whose total is at most the package
    // budget; a plain file at the smaller of the entry limit and the budget, e.g. min(50 MB, 20
    // MB) = 20 MB.
    limits.maxTotalBytes = std::min(limits.maxTotalBytes, packageBudget_);
    request->setMaxResponseBytes(package->fileType() == "zip" ? ZipExtractor::maxArchiveBytes(limits)
                                                              : std::min(zipMaxEntryBytes_, packageBudget_));
    // An archive's size is not known before its reply: its time comes from its length at the slowest rate.
    request->setMinimumBytesPerSecond(slowestTransferRate_);
    request->setPlayerWaits(true);
    package->retain();
    std::shared_ptr<DownloadPackage> receiver(package, [](DownloadPackage* p) { p->release(); });
    request->setDownloadProgress([receiver](float progress) { receiver->setProgress(progress); });
    request->startAsynchronous();
}

DownloadPackage* vnDownloadManager::packageOf(HttpRequest* request) const {
    // The package key stored in the request's userInfo; null if the list no longer has it.
    auto it = downloadList_.find(request->userInfo()["package"].asString());
    return it == downloadList_.end() ? nullptr : it->second;
}

void vnDownloadManager::downloadSucceeded(HttpRequest* request) {
    std::string fetched;
    // Taken out of fetched_ at once, so dropFetchedFiles does not remove a file already handed to
    // land or unpack.
    if (auto it = fetched_.find(request); it != fetched_.end()) {
        fetched = it->second;
        fetched_.erase(it);
    }
    DownloadPackage* package = packageOf(request);
    if (!package) return;
    retain();
    package->setIsDownloading(false);
    int status = request->responseStatusCode();
    // Any status outside 200 to 299, e.g. 404, ends the run.
    if (status < 200 || status > 299) {
        // An error page is not the file: nothing was stored.
        package->setProgress(0.0f);
        report({kErrorDomain, kErrorStatus,
                ns::format("The server answered %d for %s", status, package->fileName().c_str())});
        stopAfterFailure();
    } else if (package->fileType() == "zip") {
        unpack(package, fetched);
    } else {
        land(package, fetched);
    }
    release();
}

void vnDownloadManager::land(DownloadPackage* package, const std::string& fetched) {
    // A plain file counts against the budget as an archive's files do, and is
    // moved into place only within it.
    unpacking_.insert(package);
    package->retain();
    std::shared_ptr<bool> alive = alive_;
    std::string name = package->fileName();
    std::string path = downloadDirectory_ + "/" + name;
    // The manager pointer is only handed on to postTakenIn. The budget and the run's overBudget
    // flag are copied in, so the worker keeps them alive.
    unpackQueue()->async([this, alive, package, name, path, fetched, budget = budget(), overBudget = overBudget_] {
        // Read once at the start: a file fetched after the run was refused is removed and reported
        // as dropped, not as an error.
        bool dropped = *overBudget;
        // Starts as NoRoom, which the over-budget branch keeps.
        ZipExtractor::Result result = ZipExtractor::Result::NoRoom;
        std::error_code ec;
        uint64_t size = fs::file_size(fetched, ec);
        if (dropped) {
            fs::remove(fetched, ec);
        } else if (ec) {
            result = ZipExtractor::Result::WriteFailed;  // gone from under us: nothing to count
        } else if (ZipExtractor::diskBytes(size) > budget->room()) {
            fs::remove(fetched, ec);
            *overBudget = true;
            budget->discard();
        } else {
            // Whether the name is another's: a refused package takes away only what it brought.
            const bool replaced = fs::exists(fs::symlink_status(path, ec));
            fs::rename(fetched, path, ec);
            if (ec) {
                fs::remove(fetched, ec);
                result = ZipExtractor::Result::WriteFailed;
            } else {
                ZipExtractor::Unpacked landed;
                landed.diskBytes = ZipExtractor::diskBytes(size);
                landed.files = {name};
                if (!replaced) landed.created = {name};
                budget->landed(landed);
                result = ZipExtractor::Result::Ok;
            }
        }
        postTakenIn(this, alive, package, result, dropped);
    });
}

void vnDownloadManager::unpack(DownloadPackage* package, const std::string& fetched) {
    // Already in Temp under a name of its own: a later download of the same
    // file cannot meet it there while the worker reads it.
    unpacking_.insert(package);
    package->retain();
    std::shared_ptr<bool> alive = alive_;
    std::string destination = downloadDirectory_;
    std::string staging = tempDirectory_;
    ZipExtractor::Limits limits = zipLimits();
    unpackQueue()->async([this, alive, package, fetched, destination, staging, limits, budget = budget(),
                          overBudget = overBudget_] {
        // After a refusal the run's files are gone; a later archive of it must not bring some back.
        bool dropped = *overBudget;
        ZipExtractor::Result result = ZipExtractor::Result::NoRoom;
        if (!dropped) {
            ZipExtractor::Limits within = limits;
            within.room = budget->room();
            ZipExtractor::Unpacked unpacked;
            result = ZipExtractor::extract(fetched, destination, staging, within, &unpacked);
            if (result == ZipExtractor::Result::Ok) budget->landed(unpacked);
            // NoRoom refuses the whole run, as in land; other failures are only reported.
            if (result == ZipExtractor::Result::NoRoom) {
                *overBudget = true;
                budget->discard();
            }
        }
        std::error_code removeError;
        // The fetched archive is removed whatever the result.
        fs::remove(fetched, removeError);
        postTakenIn(this, alive, package, result, dropped);
    });
}

// Static, so it works on the worker after the manager is gone. The flag is read on the main
// thread, and the package's release always runs, balancing the retain in land or unpack.
void vnDownloadManager::postTakenIn(vnDownloadManager* self, std::shared_ptr<bool> alive, DownloadPackage* package,
                                     ZipExtractor::Result result, bool dropped) {
    // Static: called on the worker, where the manager may already be gone.
    ns::performBlockOnMainThread([self, alive, package, result, dropped] {
        if (*alive) {
            if (dropped)
                self->unpackDropped(package);
            else
                self->unpacked(package, result);
        }
        package->release();
    }, false);
}

// No error is reported; progress goes back to 0 and the package stays in activeQueue_, so a run
// started since fetches it again.
void vnDownloadManager::unpackDropped(DownloadPackage* package) {
    retain();
    unpacking_.erase(package);
    package->setProgress(0.0f);
    // The run it came in has ended; one started since fetches it again.
    if (isRunning_) downloadActiveQueue();
    release();
}

// Ok is the only result that takes a package out of activeQueue_.
void vnDownloadManager::unpacked(DownloadPackage* package, ZipExtractor::Result result) {
    retain();
    unpacking_.erase(package);
    if (result == ZipExtractor::Result::Ok) {
        removeFromActive(package);
        if (isRunning_) downloadActiveQueue();
    } else {
        package->setProgress(0.0f);
        // A run cancelled meanwhile reports nothing more.
        if (isRunning_) {
            // CannotOpen maps to kErrorOpenFailed, NoRoom to kErrorOverBudget, and any other
            // result, land's WriteFailed among them, to kErrorExtractFailed.
            int code = result == ZipExtractor::Result::CannotOpen ? kErrorOpenFailed
                       : result == ZipExtractor::Result::NoRoom   ? kErrorOverBudget
                                                                  : kErrorExtractFailed;
            std::string why = code == kErrorOverBudget
                                  ? ns::format("the package would take more than %llu bytes",
                                               static_cast<unsigned long long>(packageBudget_))
                                  : ZipExtractor::describe(result);
            report({kErrorDomain, code, ns::format("%s: %s", package->fileName().c_str(), why.c_str())});
            stopAfterFailure();
        }
    }
    release();
}

void vnDownloadManager::downloadFailed(HttpRequest* request) {
    // Only the path is forgotten here.
    fetched_.erase(request);  // a failed transfer keeps no file
    DownloadPackage* package = packageOf(request);
    if (!package) return;
    package->setIsDownloading(false);
    HttpErrorCode code = request->error();
    // A cancelled request ends quietly; cancelRequests has already cleared the run's state.
    if (code == kHttpCancelled) return;
    retain();
    report({"HttpRequest", int(code), request->errorDescription()});
    // A connection failure or timeout is retried after retryDelay_ and arms the countdown, so a
    // connection that stays down ends in showErrorPopup; any other error ends the run.
    if (code == kHttpConnectionFailure || code == kHttpTimedOut) {
        willShowErrorPopup_ = true;
        scheduleRetry(package);
        // The waiting package is skipped there; the rest of the active queue goes on.
        downloadActiveQueue();
    } else {
        stopAfterFailure();
    }
    release();
}

void vnDownloadManager::scheduleRetry(DownloadPackage* package) {
    // Outside a run nothing is retried: the package stays in activeQueue_, not downloading, for
    // the next run.
    if (!isRunning_) return;
    // While it is in waitingForRetry_, downloadActiveQueue leaves the package alone.
    waitingForRetry_.insert(package);
    NSRunLoop::mainRunLoop()->addTimer(NSTimer::performRequest(retryDelay_, this, [this, package] {
        waitingForRetry_.erase(package);
        downloadActiveQueue();
    }));
}

void vnDownloadManager::report(const DownloadError& error) {
    NSLog("vnDownloadManager: Download failed (%s %d): %s", error.domain.c_str(), error.code,
          error.localizedDescription.c_str());
    if (auto* d = dynamic_cast<vnDownloadFailDelegate*>(delegate_)) d->_didFailWithError(error);
}

void vnDownloadManager::cancelRequests() {
    std::vector<HttpRequest*> requests;
    // requests_ is emptied first, so nothing done during the loop sees the requests being
    // cancelled.
    requests.swap(requests_);
    // A cancelled request reports nothing more: its failure could otherwise
    // reach a manager that has gone meanwhile.
    for (HttpRequest* r : requests) {
        r->clearDelegate();
        r->cancel();
        r->release();
    }
    dropFetchedFiles();
    // Active packages go back to not downloading, so the next run starts them again.
    for (DownloadPackage* p : activeQueue_) p->setIsDownloading(false);
    waitingForRetry_.clear();
    NSRunLoop::mainRunLoop()->cancelPreviousPerformRequestsWithTarget(this);
}

void vnDownloadManager::dropFetchedFiles() {
    std::error_code ec;
    for (const auto& [request, path] : fetched_) fs::remove(path, ec);
    fetched_.clear();
}

// Unlike cancel, it tells no delegate and leaves the countdown as it is.
void vnDownloadManager::endRun() {
    isRunning_ = false;
    cancelRequests();
    stopTimer();
    hideUI();
}

void vnDownloadManager::stopAfterFailure() {
    endRun();
    resetErrorCheck();
    NSLogDebug("vnDownloadManager: Download stopped.");
    // The player waited on the progress alert: say why it went.
    if (isActive_) showFailurePopup();
}

void vnDownloadManager::showFailurePopup() {
    // An earlier failure alert is dismissed and replaced, so only one shows.
    if (failureAlert_) {
        failureAlert_->dismissWithClickedButtonIndex(0, false);
        failureAlert_->release();
    }
    failureAlert_ = new UIAlertView;
    failureAlert_->initWithTitle(kFailureTitle, kFailureMessage, nullptr, "Ok", {});
    failureAlert_->show();
}

// The progress alert stays; alertViewClickedButtonAtIndex hides it after calling this.
void vnDownloadManager::cancel() {
    retain();
    isRunning_ = false;
    cancelRequests();
    stopTimer();
    resetErrorCheck();
    if (auto* d = dynamic_cast<vnDownloadCancelDelegate*>(delegate_)) d->_didCancelDownload();
    NSLogDebug("vnDownloadManager: All requests cancelled.");
    release();
}

// ---------------------------------------------------------------- progress and the countdown

void vnDownloadManager::trackProgress() {
    if (type_ == DownloadTrackTypeNull) return;
    totalProgress_ = priorityProgress_ = 0.0f;
    int n = 0;
    for (auto& [key, p] : downloadList_) {
        if (p->isPrioritized()) {
            priorityProgress_ += p->progress();
            ++n;
        }
        totalProgress_ += p->progress();
    }
    // The total averages every package in the list: progresses 1, 0.5, 0 and 0 give 0.375. The
    // priority figure averages the prioritized ones only.
    if (!downloadList_.empty()) totalProgress_ /= float(downloadList_.size());
    priorityProgress_ = n > 0 ? priorityProgress_ / float(n) : 0.0f;
    if (type_ == DownloadTrackTypePriority) {
        setBarProgress(priorityProgress_);
    } else if (type_ == DownloadTrackTypeTotal) {
        setBarProgress(totalProgress_);
        // A full total closes the alert even while packages are still being taken in.
        if (totalProgress_ >= 1.0f) hideUI();
    }
    // Logged as percentages.
    NSLogDebug("vnDownloadManager: [Priority: %0.2f] [Total: %0.2f]", priorityProgress_ * 100.0f, totalProgress_ * 100.0f);
}

bool vnDownloadManager::receivedDataSinceLastTick() {
    // A finished package, or one that stopped half way, keeps its progress:
    // only a change is data that came.
    bool received = false;
    for (auto& [key, p] : downloadList_) {
        // The first sighting of a package counts as received only if its progress is above 0: a
        // package already at 1.0 counts once, on the first tick that sees it, and never again
        // while it stays there.
        auto [seen, first] = seenProgress_.try_emplace(p, p->progress());
        if (p->progress() > 0.0f && (first || seen->second != p->progress())) received = true;
        seen->second = p->progress();
    }
    return received;
}

void vnDownloadManager::timerTick(NSObject*) {
    if (!isRunning_) return;
    if (receivedDataSinceLastTick()) resetErrorCheck();
    trackProgress();
    // The countdown runs only once downloadFailed has armed it; with an interval of 30 and ticks
    // of 1, the alert shows on the 31st tick without data.
    if (!willShowErrorPopup_) return;
    if (errorTimeRemaining_ <= 0.0f)
        showErrorPopup();
    else
        errorTimeRemaining_ -= updateInterval_;
}

void vnDownloadManager::resetErrorCheck() {
    willShowErrorPopup_ = false;
    isErrorPopupActive_ = false;
    errorTimeRemaining_ = errorPopupInterval_;
}

void vnDownloadManager::showErrorPopup() {
    retain();
    // Nothing came for the whole interval: the run ends, instead of retrying
    // for ever, and its progress alert closes before the connection alert shows.
    if (isRunning_) {
        endRun();
        NSLog("vnDownloadManager: Download stopped: no data for %0.0f s.", double(errorPopupInterval_));
    }
    // One connection alert at a time, and none for an untracked run; resetErrorCheck clears the
    // flag when the alert's button is pressed.
    if (isErrorPopupActive_ || type_ == DownloadTrackTypeNull) {
        release();
        return;
    }
    isErrorPopupActive_ = true;
    if (errorAlert_) {
        errorAlert_->setDelegate(nullptr);
        errorAlert_->release();
    }
    errorAlert_ = new UIAlertView;
    // This manager is the delegate, so Ok reaches alertViewClickedButtonAtIndex.
    errorAlert_->initWithTitle("Connection Error", "Data isn't being transferred. Please check your internet connection.",
                               this, "Ok", {});
    errorAlert_->show();
    release();
}

// ---------------------------------------------------------------- starting and the timer

void vnDownloadManager::startActiveDownload(DownloadTrackType type) {
    retain();
    // Starts only when no run is going and a type is given.
    if (!isRunning_ && type != DownloadTrackTypeNull) {
        isRunning_ = true;
        isActive_ = true;
        type_ = type;
        // A fresh flag per run: a refusal in an earlier run does not drop this run's packages,
        // while that run's queued work still sees its own flag.
        overBudget_ = std::make_shared<std::atomic<bool>>(false);
        downloadActiveQueue();
        // A list with nothing missing has already ended: no alert left waiting for its Cancel.
        if (isRunning_) {
            showUI();
            runTimer();
        }
    }
    if (isRunning_) NSLogDebug("vnDownloadManager: Download is currently running. (Type: %d)", int(type_));
    if (type == DownloadTrackTypeNull) NSLog("vnDownloadManager: DownloadTrackTypeNull is not allowed for Active Download.");
    release();
}

void vnDownloadManager::startPassiveDownload(DownloadTrackType type) {
    // A passive run shows no alert, and with a Null type it has no timer, so neither progress nor
    // the countdown runs.
    if (isRunning_) {
        NSLogDebug("vnDownloadManager: Download is currently running. (Type: %d)", int(type_));
        return;
    }
    retain();
    isRunning_ = true;
    isActive_ = false;
    type_ = type;
    overBudget_ = std::make_shared<std::atomic<bool>>(false);
    downloadActiveQueue();
    if (type != DownloadTrackTypeNull && isRunning_) runTimer();
    release();
}

void vnDownloadManager::runTimer() {
    stopTimer();
    // A repeating timer, retained so timer_ stays valid until stopTimer.
    timer_ = NSTimer::scheduledTimerWithTimeInterval(updateInterval_, this, callfuncO_selector(vnDownloadManager::timerTick),
                                                     nullptr, true);
    if (timer_) timer_->retain();
}

void vnDownloadManager::stopTimer() {
    if (!timer_) return;
    // timer_ is cleared before invalidate, so a stopTimer reached during it finds nothing to stop.
    NSTimer* t = timer_;
    timer_ = nullptr;
    t->invalidate();
    t->release();
}

// ---------------------------------------------------------------- alerts

void vnDownloadManager::showUI() {
    // Calling it again while the alert is up does nothing.
    if (alert_) return;
    // The blank lines leave room in the box for the spinner and the bar.
    std::string message = "We are downloading content for you!\n\n\n";
    alert_ = new UIAlertView;
    // With canCancel_ false the alert gets an empty button title.
    alert_->initWithTitle("Downloading", message, this, canCancel_ ? "Cancel" : "", {});
    // The spinner keeps a gap from the message's text; the box grows for it where our face needs more.
    alert_->setAccessoryHeight(kSpinnerGap + kSpinnerSide + kSpinnerGap + kBarHeight);
    // The bar and its fill each keep the reference made by new until hideUI; the spinner's is
    // dropped at the end of this method.
    progressView_ = new UIView(CGRectMake(0, 0, kBarWidth, kBarHeight));
    progressView_->setBackgroundColor(UIColor::colorWithWhite(0.3f, 1.0f));
    progressFill_ = new UIView(CGRectMake(0, 0, 0, kBarHeight));
    progressFill_->setBackgroundColor(UIColor::whiteColor());
    progressView_->addSubview(progressFill_);
    alert_->addSubview(progressView_);
    auto* spinner = new UIActivityIndicatorView(UIActivityIndicatorViewStyleWhiteLarge);
    spinner->startAnimating();
    alert_->addSubview(spinner);
    barProgress_ = 0.0f;
    alert_->show();
    placeInBox(alert_, progressView_, spinner);
    spinner->release();
}

void vnDownloadManager::setBarProgress(float progress) {
    // Clamped to 0 to 1; at 0.375 on a 200-wide bar the fill is 75 wide.
    barProgress_ = std::clamp(progress, 0.0f, 1.0f);
    if (progressFill_ && progressView_)
        progressFill_->setFrame(CGRectMake(0, 0, progressView_->frame().size.width * barProgress_, kBarHeight));
}

void vnDownloadManager::hideUI() {
    if (!alert_) return;
    // alert_ is cleared and the delegate removed before dismissing, so the dismissal does not come
    // back as a click.
    UIAlertView* alert = alert_;
    alert_ = nullptr;
    alert->setDelegate(nullptr);
    alert->dismissWithClickedButtonIndex(0, true);
    if (progressView_) progressView_->removeFromSuperview();
    ns_release(progressFill_);
    ns_release(progressView_);
    progressFill_ = nullptr;
    progressView_ = nullptr;
    alert->release();
}

void vnDownloadManager::alertViewClickedButtonAtIndex(UIAlertView* alertView, int) {
    // The progress alert's button cancels the run and closes the alert; any other alert, such as
    // the connection alert, only resets the countdown.
    if (alertView && alertView == alert_) {
        cancel();
        hideUI();
    } else {
        resetErrorCheck();
    }
}
