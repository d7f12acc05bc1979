#pragma once
// The content packages: turns "download package 1 or 2" into a download of
// that package's file list and, once every file is in place, tells the
// player, lets the asset catalogue pick the new pictures up, records the
// package as installed and tells its delegate (the chooser scene on screen).
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"
#include "services/vnDownloadManager.h"

class InAppManagerDelegate {
public:
    virtual ~InAppManagerDelegate() = default;
    virtual void _didFinishDownloading() = 0;
};

class InAppManager : public NSObject,
                     public vnDownloadManagerDelegate,
                     public vnDownloadFinishAllQueueDelegate,
                     public vnDownloadFinishPriorityQueueDelegate {
public:
    static constexpr const char* kPackage1Key = "downloadedPremiumPackage1";
    static constexpr const char* kPackage2Key = "downloadedPremiumPackage2";

    static InAppManager* sharedInstance();
    // Tests: drops the shared instance and its download.
    static void purgeSharedInstance();

    void directDownloadPkg1() { directDownload(1); }
    void directDownloadPkg2() { directDownload(2); }
    // Build the download manager of the package without starting it.
    void checkFileToDownloadPkg1() { checkFileToDownload(1); }
    void checkFileToDownloadPkg2() { checkFileToDownload(2); }

    // The bundle list of package 1 or 2 for an asset-catalogue device resolution; "" for none.
    static std::string packageListName(int package, int deviceResolution);

    InAppManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(InAppManagerDelegate* d) { delegate_ = d; }
    vnDownloadManager* downloadManager() const { return downloadManager_; }
    int packageUnderDownload() const { return package_; }

    void _didFinishAllQueue() override;
    void _didFinishPriorityQueue() override {}

protected:
    InAppManager() = default;
    ~InAppManager() override;

private:
    void directDownload(int package);
    void checkFileToDownload(int package);

    vnDownloadManager* downloadManager_ = nullptr;
    int package_ = 0;
    // Whether the list of the download under way could be read; without it nothing counts as installed.
    bool listRead_ = false;
    InAppManagerDelegate* delegate_ = nullptr;
};
