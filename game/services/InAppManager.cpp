/*
 * Runs the download of content package 1 or 2 and records it once installed. directDownload sets
 * package_, then checkFileToDownload picks the package's list by device resolution and builds a
 * fresh vnDownloadManager from it, which is then started. When the whole queue finishes,
 * _didFinishAllQueue reads listRead_ and package_. Without a readable list it only reports a
 * failure. Otherwise it reloads the asset catalogue, stores the package's installed flag and tells
 * the delegate.
 */
#include "services/InAppManager.h"

#include "assets/AssetManager.h"
#include "data/PlistHelper.h"
#include "foundation/Log.h"
#include "foundation/NSUserDefaults.h"
#include "ui/UIAlertView.h"

namespace {
InAppManager* gSharedInAppManager = nullptr;
}

InAppManager* InAppManager::sharedInstance() {
    // Made on the first call and kept until purgeSharedInstance.
    if (!gSharedInAppManager) gSharedInAppManager = new InAppManager;
    return gSharedInAppManager;
}

void InAppManager::purgeSharedInstance() {
    if (!gSharedInAppManager) return;
    InAppManager* shared = gSharedInAppManager;
    // The global is cleared before the release, so a later sharedInstance call builds a new
    // manager instead of answering the released one.
    gSharedInAppManager = nullptr;
    shared->release();
}

InAppManager::~InAppManager() {
    if (downloadManager_) {
        // Detached before the cancel, so no callback from the cancel reaches a manager being
        // destroyed.
        downloadManager_->setDelegate(nullptr);
        downloadManager_->cancel();
        downloadManager_->release();
    }
}

std::string InAppManager::packageListName(int package, int deviceResolution) {
    // Examples: package 2 at resolution 3 gives "DownloadPackage2HiRes", package 1 at resolution 1
    // gives "DownloadPackage1LowRes", and resolution 0 or package 3 gives "".
    if (package != 1 && package != 2) return "";
    std::string name = "DownloadPackage" + std::to_string(package);
    if (deviceResolution == 2 || deviceResolution == 3) return name + "HiRes";
    if (deviceResolution == 1) return name + "LowRes";
    return "";
}

void InAppManager::checkFileToDownload(int package) {
    int resolution = AssetManager::sharedInstance()->deviceResolution();
    std::string name = packageListName(package, resolution);
    // A missing list still yields a download manager, built from an empty value; the failure is
    // reported when the queue finishes, not here.
    PlistValue list = name.empty() ? PlistValue() : PlistHelper::getDictionary(name);
    listRead_ = list.isDict();
    if (!listRead_) NSLog("InAppManager: No package list for package %d (resolution %d).", package, resolution);

    // The new manager is built before the old one is dropped. The old one is detached and
    // cancelled so its late callbacks cannot reach this object.
    auto* manager = new vnDownloadManager;
    manager->initWithPlistData(list);
    if (downloadManager_) {
        downloadManager_->setDelegate(nullptr);
        downloadManager_->cancel();
        downloadManager_->release();
    }
    downloadManager_ = manager;
    downloadManager_->setDelegate(this);
    downloadManager_->setCanCancel(true);
}

void InAppManager::directDownload(int package) {
    // Set first, because _didFinishAllQueue reads it to choose the installed key.
    package_ = package;
    checkFileToDownload(package);
    // checkFileToDownload assigns downloadManager_ on every path, so it is not null here.
    downloadManager_->startActiveDownload(DownloadTrackTypeTotal);
}

void InAppManager::_didFinishAllQueue() {
    if (!listRead_) {
        // An empty download from a missing list installed nothing. Marked
        // installed, its items would unlock without pictures and the offer,
        // shown only for a package not installed, would never come back.
        NSLog("InAppManager: Package %d was not installed: its list could not be read.", package_);
        UIAlertView::alertWithTitle(vnDownloadManager::kFailureTitle,
                                    vnDownloadManager::kFailureMessage, nullptr, "Ok", {})
            ->show();
        return;
    }
    UIAlertView* alert = UIAlertView::alertWithTitle("Congratulations!", "Downloading successful.", nullptr, "Ok", {});
    alert->show();
    // Reloaded before the flag and the delegate, so the new pictures are in the catalogue when the
    // chooser scene reacts.
    AssetManager::sharedInstance()->reload();
    // package_ stays 0 if only checkFileToDownload ran, and then nothing is recorded.
    if (package_ == 1 || package_ == 2) {
        NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
        defaults.setBool(true, package_ == 1 ? kPackage1Key : kPackage2Key);
        defaults.synchronize();
    }
    if (delegate_) delegate_->_didFinishDownloading();
}
