/*
 * Sets up the download manager tests. DownloadEnvironment points the app home and the bundle at
 * two temporary folders, and points the asset storage, through its environment variable, at a
 * loopback server. Its destructor dismisses the alerts still on screen, stops the server, drains
 * and clears the run loop, and resets both paths. RecordingDownloadDelegate counts each callback
 * and keeps each error. tree and alertsTitled let a test read the folder and the visible alerts.
 */
#pragma once
// A home and an empty bundle of their own, the asset storage pointed at the
// loopback server, and a delegate that records what a download manager tells it.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "FakePlatformServer.h"
#include "RunLoopPump.h"
#include "ScopedEnv.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/NSRunLoop.h"
#include "net/AssetStorageSettings.h"
#include "services/vnDownloadManager.h"
#include "ui/UIAlertView.h"

namespace downloadfx {

namespace fs = std::filesystem;

// One object implements all five delegate interfaces, so a test can hand the same recorder to
// every delegate slot. Its counters start at zero and are read after the run loop has been pumped.
class RecordingDownloadDelegate : public vnDownloadManagerDelegate,
                                  public vnDownloadFinishAllQueueDelegate,
                                  public vnDownloadFinishPriorityQueueDelegate,
                                  public vnDownloadFailDelegate,
                                  public vnDownloadCancelDelegate {
public:
    void _didFinishAllQueue() override { ++finishedAll; }
    void _didFinishPriorityQueue() override { ++finishedPriority; }
    void _didFailWithError(const DownloadError& error) override { errors.push_back(error); }
    void _didCancelDownload() override { ++cancelled; }

    int finishedAll = 0;
    int finishedPriority = 0;
    int cancelled = 0;
    std::vector<DownloadError> errors;
};

// Every path under the folder (links listed, not followed), relative to it.
inline std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> paths;
    // The error_code overloads end the walk on a missing root or an unreadable entry and return
    // what was gathered so far, instead of throwing.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        paths.insert(fs::relative(it->path(), root).string());
    return paths;
}

inline std::vector<UIAlertView*> alertsTitled(const std::string& title) {
    std::vector<UIAlertView*> found;
    // Only alerts still visible are searched, and more than one can share a title, so a test can
    // check that exactly one is shown.
    for (UIAlertView* a : UIAlertView::visibleAlerts())
        if (a->title() == title) found.push_back(a);
    return found;
}

class DownloadEnvironment {
public:
    DownloadEnvironment() {
        ns::setAppHomePath(home.str());
        ns::setBundlePath(bundle.str());
    }
    ~DownloadEnvironment() {
        // The loop ends only when each dismissal takes its alert off the visible list. Each pass
        // dismisses the current last one.
        while (!UIAlertView::visibleAlerts().empty())
            UIAlertView::visibleAlerts().back()->dismissWithClickedButtonIndex(0, false);
        server.stop();
        // Pumping first lets callbacks from requests the stopped server cut off run while the
        // paths still point at the temporary folders. cancelAll then drops whatever is still
        // scheduled.
        pumpUntilIdle();
        NSRunLoop::mainRunLoop()->cancelAll();
        ns::setAppHomePath("");
        ns::setBundlePath("");
    }

    // Built from ns::cachesPath(), so it follows the home set in the constructor. For example,
    // asset("a.png") gives cachesPath() + "/Asset/a.png", and asset() gives the folder itself.
    std::string asset(const std::string& name = "") const { return ns::cachesPath() + "/Asset" + (name.empty() ? "" : "/" + name); }

    TempDir home{"zc-dl-home"};
    TempDir bundle{"zc-dl-bundle"};
    FakePlatformServer server;
    // Declared after server, so server.baseURL() exists when the variable is set. Members are
    // destroyed in reverse order, after the destructor body has stopped the server.
    ScopedEnv storageURL{AssetStorageSettings::kEnvironmentVariable, server.baseURL()};
};

}  // namespace downloadfx
