#pragma once
// Fetches the files of a download list into the download folder, at most
// `activeQueueCount` at a time, unpacks zip archives there, shows a progress
// alert (optionally with Cancel) and a connection-error alert, and tells its
// delegate when the queues end, something fails or the user cancels.
//
//   auto* m = new vnDownloadManager;
//   m->initWithPlistData(PlistHelper::getDictionary("DownloadPackage1HiRes"));
//   m->setDelegate(this);
//   m->startActiveDownload(DownloadTrackTypeTotal);
//
// Downloaded data is hostile: a non-2xx reply is a failure and never stored,
// and archives go through ZipExtractor (nothing escapes the download folder).
// A failure that will not mend by itself (an error status, a broken or unsafe
// archive, an unusable link) reports the error and ends the run, closing the
// progress alert; an active run then says so in a "Download Failed" alert.
// The queues keep their packages for a later start. A lost
// connection or a time-out is retried after `retryDelay` seconds until no
// package has received data for `errorPopupInterval` seconds; then the run
// ends the same way, its progress alert closed, in the "Connection Error" alert.
// A transfer is stopped once it passes what its file may be (an archive: what
// unpacks within the zip limits), so an endless or inflating reply never fills
// the disk. The files of one list share a budget (DownloadBudget) with what an
// earlier try of the list left: an archive that would pass it is refused before
// it is written, the list's files already in place are taken away and the run
// ends as after a refused archive. Archives are unpacked on a worker thread and
// the result is taken in on the main thread. Main thread only otherwise.
#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "net/HttpRequest.h"
#include "services/DownloadBudget.h"
#include "services/DownloadPackage.h"
#include "services/ZipExtractor.h"
#include "ui/UIAlertView.h"

class DispatchQueue;
class NSTimer;
class UIView;

enum DownloadTrackType : int32_t {
    DownloadTrackTypeNull = 0,      // no progress tracked
    DownloadTrackTypeTotal = 1,     // the bar shows the whole list; the alert closes at 1.0
    DownloadTrackTypePriority = 2,  // the bar shows the prioritized packages
};

struct DownloadError {
    std::string domain;
    int code = 0;
    std::string localizedDescription;
};

// The delegate is a marker; it answers the callbacks it derives from below.
class vnDownloadManagerDelegate {
public:
    virtual ~vnDownloadManagerDelegate() = default;
};
class vnDownloadFinishAllQueueDelegate {
public:
    virtual ~vnDownloadFinishAllQueueDelegate() = default;
    virtual void _didFinishAllQueue() = 0;
};
class vnDownloadFinishPriorityQueueDelegate {
public:
    virtual ~vnDownloadFinishPriorityQueueDelegate() = default;
    virtual void _didFinishPriorityQueue() = 0;
};
class vnDownloadFailDelegate {
public:
    virtual ~vnDownloadFailDelegate() = default;
    virtual void _didFailWithError(const DownloadError& error) = 0;
};
class vnDownloadCancelDelegate {
public:
    virtual ~vnDownloadCancelDelegate() = default;
    virtual void _didCancelDownload() = 0;
};

class vnDownloadManager : public NSObject, public HttpRequestDelegate, public UIAlertViewDelegate {
public:
    static constexpr const char* kErrorDomain = "vnDownloadManager";
    static constexpr int kErrorExtractFailed = 1001;
    static constexpr int kErrorOpenFailed = 1002;
    static constexpr int kErrorStatus = 1003;       // the server answered outside 2xx
    static constexpr int kErrorBadFileName = 1004;  // a link whose last part is no usable file name
    static constexpr int kErrorOverBudget = 1005;   // the list's archives together unpack to more than its budget
    // Far above a real content package (under 1 MB), far below what hurts a player's disk.
    static constexpr uint64_t kDefaultPackageBudget = 32ull << 20;
    static constexpr const char* kFailureTitle = "Download Failed";
    static constexpr const char* kFailureMessage = "The content couldn't be downloaded. Please try again later.";

    vnDownloadManager() = default;
    // A list that is not a dictionary gives a manager with no packages.
    bool initWithPlistData(const PlistValue& list);

    void startActiveDownload(DownloadTrackType type);
    void startPassiveDownload(DownloadTrackType type);
    bool prioritize(const std::string& key);
    void cancel();

    // Internal steps, public for the tests.
    void updateQueue();
    void downloadActiveQueue();
    void clearPriorityQueue();
    void download(DownloadPackage* package);
    void downloadSucceeded(HttpRequest* request);
    void downloadFailed(HttpRequest* request);
    void trackProgress();
    void timerTick(NSObject* timer);
    void runTimer();
    void stopTimer();
    void showUI();
    void hideUI();
    void resetErrorCheck();
    void showErrorPopup();
    void generateDownloadList();
    bool fileExists(const std::string& fileName) const;
    void createDownloadListWithPlistData(const PlistValue& list);

    void alertViewClickedButtonAtIndex(UIAlertView* alertView, int buttonIndex) override;
    void requestFinished(HttpRequest* request) override { downloadSucceeded(request); }
    void requestFailed(HttpRequest* request) override { downloadFailed(request); }

    // --- properties
    const std::string& downloadDirectory() const { return downloadDirectory_; }
    void setDownloadDirectory(const std::string& path) { downloadDirectory_ = path; }
    const std::string& tempDirectory() const { return tempDirectory_; }
    void setTempDirectory(const std::string& path) { tempDirectory_ = path; }
    bool isRunning() const { return isRunning_; }
    int32_t activeQueueCount() const { return activeQueueCount_; }
    void setActiveQueueCount(int32_t n) { activeQueueCount_ = n; }
    vnDownloadManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(vnDownloadManagerDelegate* d) { delegate_ = d; }
    float totalProgress() const { return totalProgress_; }
    float priorityProgress() const { return priorityProgress_; }
    float updateInterval() const { return updateInterval_; }
    void setUpdateInterval(float seconds) { updateInterval_ = seconds; }
    DownloadTrackType type() const { return type_; }
    bool hasQueuedPriority() const { return hasQueuedPriority_; }
    bool canCancel() const { return canCancel_; }
    void setCanCancel(bool v) { canCancel_ = v; }
    float errorPopupInterval() const { return errorPopupInterval_; }
    void setErrorPopupInterval(float seconds) { errorPopupInterval_ = seconds; }
    // Seconds a lost connection or a time-out waits before the package is fetched again.
    float retryDelay() const { return retryDelay_; }
    void setRetryDelay(float seconds) { retryDelay_ = seconds; }
    // The slowest a download may arrive, in bytes a second over each stretch of
    // its time-out; a download's deadline leaves room for its length at this
    // rate. Slower counts as a time-out.
    static constexpr double kDefaultSlowestTransferRate = 1024.0;
    double slowestTransferRate() const { return slowestTransferRate_; }
    void setSlowestTransferRate(double bytesPerSecond) { slowestTransferRate_ = bytesPerSecond; }
    // Unpacking limits of the archives; they also bound the downloads.
    void setZipLimits(uint64_t maxEntryBytes, uint64_t maxTotalBytes);
    // What the list's archives may unpack to together, counting what an earlier
    // try of the same list left in the download folder. Set before starting.
    uint64_t packageBudget() const { return packageBudget_; }
    void setPackageBudget(uint64_t bytes) { packageBudget_ = bytes; }
    // Whether an archive is being unpacked (or a plain file counted) on the worker.
    bool isUnpacking() const { return !unpacking_.empty(); }
    // The serial queue the archives are unpacked on (retained); by default one
    // shared by every manager, as they all unpack into the same folder.
    void setUnpackQueue(DispatchQueue* queue);

    // --- state, for the tests
    const std::map<std::string, DownloadPackage*>& downloadList() const { return downloadList_; }
    const std::vector<DownloadPackage*>& queue() const { return queue_; }
    const std::vector<DownloadPackage*>& activeQueue() const { return activeQueue_; }
    const std::vector<DownloadPackage*>& priorityQueue() const { return priorityQueue_; }
    UIAlertView* alert() const { return alert_; }
    float barProgress() const { return barProgress_; }
    bool isErrorPopupActive() const { return isErrorPopupActive_; }
    bool willShowErrorPopup() const { return willShowErrorPopup_; }
    float errorTimeRemaining() const { return errorTimeRemaining_; }

protected:
    ~vnDownloadManager() override;

private:
    void report(const DownloadError& error);
    // Ends the run after a failure that a retry cannot mend.
    // Stops the run: its requests, its timer and its progress alert.
    void endRun();
    void stopAfterFailure();
    void showFailurePopup();
    void cancelRequests();
    void scheduleRetry(DownloadPackage* package);
    bool receivedDataSinceLastTick();
    void retryWaiting();
    void setBarProgress(float progress);
    void removeFromActive(DownloadPackage* package);
    DownloadPackage* packageOf(HttpRequest* request) const;
    ZipExtractor::Limits zipLimits() const;
    void unpack(DownloadPackage* package, const std::string& fetched);
    void unpacked(DownloadPackage* package, ZipExtractor::Result result);
    void unpackDropped(DownloadPackage* package);
    // Hands a worker's outcome for `package` back to the main thread (released there).
    static void postTakenIn(vnDownloadManager* self, std::shared_ptr<bool> alive, DownloadPackage* package,
                            ZipExtractor::Result result, bool dropped);
    void land(DownloadPackage* package, const std::string& fetched);
    void dropFetchedFiles();
    std::shared_ptr<DownloadBudget> budget();
    DispatchQueue* unpackQueue() const;

    std::string downloadDirectory_;
    std::string tempDirectory_;
    double slowestTransferRate_ = kDefaultSlowestTransferRate;
    std::map<std::string, DownloadPackage*> downloadList_;
    std::vector<DownloadPackage*> queue_;
    std::vector<DownloadPackage*> activeQueue_;
    std::vector<DownloadPackage*> priorityQueue_;
    std::vector<HttpRequest*> requests_;
    std::set<DownloadPackage*> waitingForRetry_;
    std::set<DownloadPackage*> unpacking_;  // unpacked, or a plain file counted, on the worker
    // Where each running request leaves its file (in Temp): a request that ends
    // just as the run is cancelled leaves it there, and the cancel removes it.
    std::map<HttpRequest*, std::string> fetched_;
    // Each package's progress at the last tick: a change is data received.
    std::map<DownloadPackage*, float> seenProgress_;
    // Cleared when the manager goes: an unpack that ends later reports to nobody.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    DispatchQueue* unpackQueue_ = nullptr;
    // The list's identity across tries, and its budget (used on the unpack queue).
    std::string budgetKey_;
    std::shared_ptr<DownloadBudget> budget_;
    // Set on the unpack queue once an archive of this run passed the budget:
    // the run's later archives are then dropped unread.
    std::shared_ptr<std::atomic<bool>> overBudget_ = std::make_shared<std::atomic<bool>>(false);

    UIAlertView* alert_ = nullptr;
    UIView* progressView_ = nullptr;
    UIView* progressFill_ = nullptr;
    UIAlertView* errorAlert_ = nullptr;
    UIAlertView* failureAlert_ = nullptr;
    NSTimer* timer_ = nullptr;
    NSTimer* retryTimer_ = nullptr;

    bool isRunning_ = false;
    bool isActive_ = false;  // started with startActiveDownload: the player sees the run
    int32_t activeQueueCount_ = 5;
    vnDownloadManagerDelegate* delegate_ = nullptr;
    float totalProgress_ = 0.0f;
    float priorityProgress_ = 0.0f;
    float barProgress_ = 0.0f;
    float updateInterval_ = 1.0f;
    DownloadTrackType type_ = DownloadTrackTypeNull;
    bool hasQueuedPriority_ = false;
    bool canCancel_ = true;
    float errorPopupInterval_ = 10.0f;
    float retryDelay_ = 3.0f;
    bool isErrorPopupActive_ = false;
    bool willShowErrorPopup_ = false;
    float errorTimeRemaining_ = 10.0f;
    uint64_t zipMaxEntryBytes_ = 0;
    uint64_t zipMaxTotalBytes_ = 0;
    uint64_t packageBudget_ = kDefaultPackageBudget;
};
