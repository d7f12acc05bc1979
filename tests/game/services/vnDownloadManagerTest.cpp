// The download manager against the loopback server: packages land in the
// caches' Asset folder, hostile ones are refused with nothing written, five
// run at once, a lost connection is retried after a pause until the connection
// alert ends the run, a download slower than the slowest rate times out.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "DownloadTestSupport.h"
#include "FileBytes.h"
#include "LogCapture.h"
#include "ProcessMemory.h"
#include "ScopedHttpDeadline.h"
#include "ZipBuilder.h"
#include "foundation/BackgroundWork.h"
#include "foundation/Clock.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Format.h"
#include "services/DownloadBudget.h"

using namespace downloadfx;

namespace {


// An unpack queue that runs nothing until the test lets it go.
class HeldQueue {
public:
    // The gate is copied into the block by value, so the block holds its own share of the future's
    // state and can keep waiting even while the HeldQueue is being destroyed.
    HeldQueue() {
        std::shared_future<void> gate = gate_;
        queue->async([gate] { gate.wait(); });
    }
    // The gate must open before the queue is released, or the block posted in the constructor
    // would wait forever.
    ~HeldQueue() {
        letGo();
        dispatch_release(queue);
    }
    // A promise can be satisfied only once, and a second set_value throws std::future_error; open_
    // lets a test call letGo and the destructor call it again.
    void letGo() {
        if (!open_) go_.set_value();
        open_ = true;
    }

    DispatchQueue* queue = dispatch_queue_create("test.unpack");

private:
    std::promise<void> go_;
    // Declared after go_ because it is initialised from go_'s future, and members initialise in
    // declaration order.
    std::shared_future<void> gate_ = go_.get_future().share();
    bool open_ = false;
};

class DownloadManagerTest : public ::testing::Test {
protected:
    // The delegate is cleared before cancel, so nothing the cancel reports reaches the recorder;
    // tests that release the manager themselves set it to nullptr so it is not released twice
    // here.
    void TearDown() override {
        if (manager) {
            manager->setDelegate(nullptr);
            manager->cancel();
            manager->release();
        }
    }

    // A list entry per file: key "k<name>" → {fileToCheck: name, link: "/pkg/<archive>"}.
    static PlistValue entry(const std::string& fileToCheck, const std::string& link) {
        return PlistValue::Dict{{"fileToCheck", fileToCheck}, {"link", link}};
    }
    // manager is overwritten without a release, so a test that makes a second manager releases the
    // first one itself.
    vnDownloadManager* makeManager(const PlistValue& list) {
        manager = new vnDownloadManager;
        manager->initWithPlistData(list);
        manager->setDelegate(&delegate);
        return manager;
    }
    // Pumps until the run has ended one way or another.
    bool runToEnd() {
        // pumpUntil's result is passed on, so callers wrap this in ASSERT_TRUE to stop when the
        // run never ends.
        return pumpUntil([&] { return !manager->isRunning(); });
    }
    // One second of the fake clock, and the loop pass that fires its timers.
    static void nextSecond(ns::FakeClock& clock) {
        // Advancing the fake clock alone fires nothing; runOnce lets the timers now due run on the
        // main loop.
        clock.advance(1.0);
        NSRunLoop::mainRunLoop()->runOnce();
    }

    DownloadEnvironment env;
    RecordingDownloadDelegate delegate;
    vnDownloadManager* manager = nullptr;
};

// The file name is the link's text after its last slash, and the type is what follows the name's
// first dot with the other dots dropped: "sheet.pvr.ccz" gives "pvrccz". A name without a dot has
// no type, and a link ending in a slash has neither.
TEST(DownloadPackageTest, FileNameAndTypeComeFromTheLastPartOfTheLink) {
    struct Case {
        const char* link;
        const char* fileName;
        const char* fileType;
    } cases[] = {
        {"http://h/x/a.zip", "a.zip", "zip"},
        {"/asset/sheet.pvr.ccz", "sheet.pvr.ccz", "pvrccz"},
        {"http://h/x/README", "README", ""},
        {"http://h/x/", "", ""},
    };
    for (const Case& c : cases) {
        // Packages are reference counted: made with new, given up with release.
        auto* p = new DownloadPackage;
        p->initWithKey("k", c.link);
        EXPECT_EQ(p->fileName(), c.fileName) << c.link;
        EXPECT_EQ(p->fileType(), c.fileType) << c.link;
        p->release();
    }
}

TEST_F(DownloadManagerTest, FilesAlreadyInTheBundleOrAssetFolderGetNoPackageAndAFullListEndsAtOnce) {
    env.bundle.write("inBundle.png", "b");
    env.home.write("Library/Caches/Asset/inAsset.png", "a");
    ASSERT_TRUE(fs::exists(env.asset("inAsset.png"))) << "the caches live under Library/Caches of the home";
    makeManager(PlistValue::Dict{{"b", entry("inBundle.png", "/pkg/b.zip")}, {"a", entry("inAsset.png", "/pkg/a.zip")}});
    // Both files already exist, one in the bundle and one under the home's Asset folder, so the
    // list builds no package at all.
    EXPECT_TRUE(manager->downloadList().empty());

    // Checked straight after the call without pumping, so an empty list must finish synchronously,
    // with no request and no alert.
    manager->startActiveDownload(DownloadTrackTypeTotal);
    EXPECT_EQ(delegate.finishedAll, 1);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_TRUE(alertsTitled("Downloading").empty()) << "no alert left waiting for its Cancel";
    EXPECT_EQ(env.server.requestCount(), 0u);
}

TEST_F(DownloadManagerTest, GoodPackagesLandInTheAssetFolderAndOnlyZipsAreUnpacked) {
    env.server.setRoute("/pkg/dough5.zip", FakeReply::file(ZipBuilder()
                                                               .add("dough5.png", "PNG5")
                                                               .add("Sprites/dough5@hd.png", "PNG5HD")
                                                               .bytes()));
    // The .ccz link is not a zip, so its reply is kept as it is under the link's file name.
    env.server.setRoute("/pkg/sheet.pvr.ccz", FakeReply::file("CCZ!not-unpacked"));
    makeManager(PlistValue::Dict{{"dough5", entry("dough5.png", "/pkg/dough5.zip")},
                                 {"sheet", entry("sheet.pvr.ccz", "/pkg/sheet.pvr.ccz")}});
    manager->startActiveDownload(DownloadTrackTypeTotal);
    // The progress alert is up as soon as an active start returns, before any pumping.
    EXPECT_EQ(alertsTitled("Downloading").size(), 1u);
    ASSERT_TRUE(runToEnd());

    EXPECT_EQ(delegate.finishedAll, 1);
    EXPECT_TRUE(delegate.errors.empty());
    EXPECT_EQ(readFileText(env.asset("dough5.png")), "PNG5");
    EXPECT_EQ(readFileText(env.asset("Sprites/dough5@hd.png")), "PNG5HD");
    EXPECT_EQ(readFileText(env.asset("sheet.pvr.ccz")), "CCZ!not-unpacked");
    EXPECT_FALSE(fs::exists(env.asset("dough5.zip"))) << "the archive is deleted once unpacked";
    EXPECT_TRUE(tree(ns::cachesPath() + "/Temp").empty());
    EXPECT_TRUE(alertsTitled("Downloading").empty());
    EXPECT_TRUE(manager->activeQueue().empty());
}

TEST_F(DownloadManagerTest, AHostilePackageFailsTellsThePlayerAndWritesNothingAnywhere) {
    struct Case {
        const char* what;
        const char* link;
        FakeReply reply;
        int code;
        // Defaults to one request; only the link without a file name is refused before any fetch
        // and sets 0. Entries the extractor refuses map to kErrorExtractFailed, a body that is no
        // archive to kErrorOpenFailed, and HTTP errors to kErrorStatus.
        size_t requests = 1;
    } cases[] = {
        {"an entry with ../", "/pkg/up.zip", FakeReply::file(ZipBuilder().add("ok.png", "o").add("../evil.png", "e").bytes()),
         vnDownloadManager::kErrorExtractFailed},
        {"an absolute entry", "/pkg/abs.zip",
         FakeReply::file(ZipBuilder().add("ok.png", "o").add(env.home.at("evil.png"), "e").bytes()),
         vnDownloadManager::kErrorExtractFailed},
        {"a symlink entry", "/pkg/link.zip",
         FakeReply::file(ZipBuilder().symlink("Sprites", env.home.str()).add("Sprites/evil.png", "e").bytes()),
         vnDownloadManager::kErrorExtractFailed},
        {"a corrupt zip", "/pkg/corrupt.zip",
         FakeReply::file(ZipBuilder().entry({"ok.png", std::string(300, 'o'), true, 0100644, 5u}).bytes()),
         vnDownloadManager::kErrorExtractFailed},
        {"a file that is no zip", "/pkg/fake.zip", FakeReply::file("<html>surprise</html>"),
         vnDownloadManager::kErrorOpenFailed},
        {"a 404 for an archive", "/pkg/missing.zip", FakeReply::text("not here", 404), vnDownloadManager::kErrorStatus},
        {"a 404 for a picture", "/pkg/missing.png", FakeReply::text("not here", 404), vnDownloadManager::kErrorStatus},
        {"a 500", "/pkg/broken.png", FakeReply::text("oops", 500), vnDownloadManager::kErrorStatus},
        {"a link without a file name", "/pkg/", FakeReply::file("?"), vnDownloadManager::kErrorBadFileName, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.server.setRoute(c.link, c.reply);
        // The recorder is replaced each round so earlier errors do not count against this case.
        delegate = RecordingDownloadDelegate();
        makeManager(PlistValue::Dict{{"p", entry("ok.png", c.link)}});
        // Taken after makeManager and before the start, so only what the run writes can differ.
        std::set<std::string> before = tree(env.home.path());
        manager->startActiveDownload(DownloadTrackTypeTotal);
        ASSERT_TRUE(runToEnd());
        pumpUntilIdle();

        ASSERT_EQ(delegate.errors.size(), 1u);
        EXPECT_EQ(delegate.errors[0].domain, "vnDownloadManager");
        EXPECT_EQ(delegate.errors[0].code, c.code);
        EXPECT_EQ(delegate.finishedAll, 0);
        EXPECT_TRUE(alertsTitled("Downloading").empty()) << "the progress alert ends with the failure";
        ASSERT_EQ(alertsTitled(vnDownloadManager::kFailureTitle).size(), 1u) << "the player is told";
        // Dismissing the failure alert leaves none for the next case to count.
        alertsTitled(vnDownloadManager::kFailureTitle)[0]->clickButtonAtIndex(0);
        EXPECT_EQ(tree(env.home.path()), before) << "nothing written, inside the home or out";
        EXPECT_FALSE(fs::exists(env.home.path().parent_path() / "evil.png"));
        EXPECT_EQ(env.server.requestsTo(c.link).size(), c.requests) << "no retry of a package that cannot mend";
        EXPECT_EQ(manager->activeQueue().size(), 1u) << "a later start fetches it again";

        // Released and nulled here so the next makeManager does not leave it behind and TearDown
        // does not release it again.
        manager->setDelegate(nullptr);
        manager->release();
        manager = nullptr;
    }

    // A passive download fails quietly: the player is not waiting on it.
    delegate = RecordingDownloadDelegate();
    makeManager(PlistValue::Dict{{"p", entry("ok.png", "/pkg/missing.png")}});
    manager->startPassiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(delegate.errors.size(), 1u);
    EXPECT_TRUE(alertsTitled(vnDownloadManager::kFailureTitle).empty());
}

TEST_F(DownloadManagerTest, FivePackagesRunAtOnceAndTheSixthStartsWhenOneLeaves) {
    PlistValue list = PlistValue::Dict{};
    for (int i = 1; i <= 7; ++i) {
        std::string name = "f" + std::to_string(i);
        // Seven stalled replies, so places free up only when the test lets the replies go.
        env.server.setRoute("/pkg/" + name + ".png", FakeReply::slowFile(std::string(4000, char('0' + i)), "image/png"));
        list.set(name, entry(name + ".png", "/pkg/" + name + ".png"));
    }
    makeManager(list);
    manager->startPassiveDownload(DownloadTrackTypeTotal);
    // Five requests arrive without pumping; pumpUntilIdle then lets the manager settle before its
    // queues are read: 5 active and 2 waiting make all 7.
    ASSERT_TRUE(env.server.waitForRequests(5));
    pumpUntilIdle();
    EXPECT_EQ(manager->activeQueue().size(), 5u);
    EXPECT_EQ(manager->queue().size(), 2u);
    EXPECT_EQ(env.server.requestCount(), 5u) << "the sixth waits for a free place";
    EXPECT_TRUE(alertsTitled("Downloading").empty()) << "a passive download shows no alert";

    // Stalled replies are let go on every pass, so those of the sixth and seventh requests are
    // freed too once they arrive.
    ASSERT_TRUE(pumpUntil([&] {
        env.server.releaseStalled();
        return delegate.finishedAll == 1;
    }));
    EXPECT_EQ(env.server.requestCount(), 7u);
    for (int i = 1; i <= 7; ++i)
        EXPECT_EQ(readFileText(env.asset("f" + std::to_string(i) + ".png")), std::string(4000, char('0' + i)));
}

TEST_F(DownloadManagerTest, AConnectionThatStaysLostIsRetriedThenEndsInTheConnectionAlertAlone) {
    // The fake clock drives the manager's timers, so each nextSecond is one tick of its update.
    ns::ScopedFakeClock clock;
    env.server.setRoute("/pkg/a.png", FakeReply::drop());
    makeManager(PlistValue::Dict{{"a", entry("a.png", "/pkg/a.png")}});
    manager->startActiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.errors.empty(); }));
    // The first fetch alone gives this error; the connection alert is only due
    // (willShowErrorPopup), not yet shown.
    EXPECT_EQ(delegate.errors[0].code, kHttpConnectionFailure);
    EXPECT_TRUE(manager->willShowErrorPopup());

    // Second by second on the update timer: the package is fetched again
    // every three seconds while the progress alert stays, alone.
    for (int second = 1; second <= 10; ++second) {
        nextSecond(clock);
        // Worked numbers: seconds 1 and 2 give 1 fetch, 3 to 5 give 2, 6 to 8 give 3, and 9 and 10
        // give 4, the total checked once the run has ended.
        size_t fetches = 1 + size_t(second / 3);
        ASSERT_TRUE(pumpUntil([&] { return delegate.errors.size() == fetches; })) << "second " << second;
        EXPECT_EQ(env.server.requestsTo("/pkg/a.png").size(), fetches);
        EXPECT_TRUE(manager->isRunning());
        // The count of visible alerts makes sure no connection alert has appeared beside the
        // progress alert.
        EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
        EXPECT_EQ(alertsTitled("Downloading").size(), 1u) << "second " << second;
    }

    // Ten seconds without data: the run ends and the player is told, in one alert.
    nextSecond(clock);
    // The eleventh second ends the run.
    ASSERT_TRUE(pumpUntil([&] { return !alertsTitled("Connection Error").empty(); }));
    EXPECT_FALSE(manager->isRunning());
    EXPECT_TRUE(alertsTitled("Downloading").empty()) << "the progress alert closes first";
    EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    // Sixty more seconds of ticks must bring neither a fetch nor a second alert.
    for (int second = 0; second < 60; ++second) {
        nextSecond(clock);
        pumpUntilIdle();
    }
    EXPECT_EQ(env.server.requestsTo("/pkg/a.png").size(), 4u) << "no retry after the run has ended";
    EXPECT_EQ(alertsTitled("Connection Error").size(), 1u) << "shown once";

    alertsTitled("Connection Error")[0]->clickButtonAtIndex(0);
    EXPECT_TRUE(UIAlertView::visibleAlerts().empty());
    EXPECT_FALSE(manager->willShowErrorPopup());
    // Dismissing the alert restores the full ten seconds for the next run.
    EXPECT_EQ(manager->errorTimeRemaining(), 10.0f);
    // The package waits for a later start, which fetches it again.
    ASSERT_EQ(manager->activeQueue().size(), 1u);
    manager->startActiveDownload(DownloadTrackTypeTotal);
    // The request count is cumulative: four from the ended run and one from this start make five.
    EXPECT_TRUE(env.server.waitForRequests(5));
    EXPECT_EQ(alertsTitled("Downloading").size(), 1u);
}

TEST_F(DownloadManagerTest, ADownloadGetsTimeByItsLengthAndOneBelowTheSlowestRateTimesOut) {
    // The default deadline drops to a tenth of a second for this test, so the first download only
    // succeeds if its time is set by its length.
    ScopedHttpDeadline shortDefault(0.1);
    // 40 bytes at about 100 a second: longer than the bare deadline, well within 40 bytes at 20 a second.
    env.server.setRoute("/pkg/slow.png", FakeReply::drip(0.01, 40));
    makeManager(PlistValue::Dict{{"slow", entry("slow.png", "/pkg/slow.png")}});
    // At 20 bytes a second, 40 bytes get two seconds, more than the drip's 0.4 seconds.
    manager->setSlowestTransferRate(20);
    manager->startActiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(pumpUntil([&] { return !manager->isRunning(); }, 30.0));
    EXPECT_TRUE(delegate.errors.empty());
    EXPECT_EQ(readFileText(env.asset("slow.png")), std::string(40, 'x'));
    // The first manager is released here; makeManager below replaces the pointer.
    manager->setDelegate(nullptr);
    manager->release();

    // A reply that promises 100,000 bytes at a million a second and drips them instead.
    env.server.setRoute("/pkg/drip.png", FakeReply::drip(0.01, 100000));
    makeManager(PlistValue::Dict{{"drip", entry("drip.png", "/pkg/drip.png")}});
    // By its length, 100,000 bytes at a million a second earn a tenth of a second, while the drip
    // at about 100 bytes a second needs about 1000.
    manager->setSlowestTransferRate(1e6);
    manager->startActiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(pumpUntil([&] { return !delegate.errors.empty(); }, 30.0));
    EXPECT_EQ(delegate.errors[0].code, kHttpTimedOut);
    EXPECT_TRUE(manager->willShowErrorPopup());
    // The partial file is not moved into Asset when the download times out.
    EXPECT_FALSE(fs::exists(env.asset("drip.png")));
}

TEST_F(DownloadManagerTest, OnlyDataStillComingHoldsTheConnectionAlertBack) {
    // One package lands, the other keeps losing its connection; what the
    // second has received by then is its progress.
    struct Case {
        const char* what;
        float stalledAt;   // the failing package's progress when it lost its connection
        bool dataComing;   // its later fetches receive data (each second a bit more)
        bool alertShown;
    } cases[] = {
        {"nothing received", 0.0f, false, true},
        {"stopped half way", 0.5f, false, true},
        {"receiving again", 0.5f, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ns::ScopedFakeClock clock;
        env.server.setRoute("/pkg/good.png", FakeReply::file("good", "image/png"));
        env.server.setRoute("/pkg/bad.png", FakeReply::drop());
        delegate = RecordingDownloadDelegate();
        makeManager(PlistValue::Dict{{"good", entry("good.png", "/pkg/good.png")}, {"bad", entry("bad.png", "/pkg/bad.png")}});
        // A pointer into this manager's list, valid while the manager lives; setting its progress
        // is how the test tells the manager what bad has received.
        DownloadPackage* bad = manager->downloadList().at("bad");
        manager->startActiveDownload(DownloadTrackTypeTotal);
        ASSERT_TRUE(pumpUntil([&] { return !delegate.errors.empty() && fs::exists(env.asset("good.png")); }));
        // The file lands on the worker before the manager hears that the package finished.
        ASSERT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }));
        pumpUntilIdle();
        // Set after good has landed and the first failure is in, so this is bad's progress when
        // its connection is lost.
        bad->setProgress(c.stalledAt);

        int second = 0;
        // Capped at thirty seconds; without data the alert is expected well before that.
        while (second < 30 && alertsTitled("Connection Error").empty()) {
            ++second;
            // While data keeps coming, progress rises 0.01 each second, so it never stands still.
            if (c.dataComing) bad->setProgress(c.stalledAt + 0.01f * float(second));
            nextSecond(clock);
            size_t fetches = 1 + size_t(second / 3);
            // Once the run has ended no more fetches come, so an ended run stops the wait as well.
            ASSERT_TRUE(pumpUntil([&] { return delegate.errors.size() == fetches || !manager->isRunning(); }));
        }
        EXPECT_EQ(!alertsTitled("Connection Error").empty(), c.alertShown) << "after " << second << " s";
        EXPECT_EQ(manager->isRunning(), !c.alertShown);
        EXPECT_EQ(alertsTitled("Downloading").size(), c.alertShown ? 0u : 1u);
        if (!c.alertShown) {
            // After 30 seconds bad is at 0.5 + 0.3 = 0.8 and good at 1.0, so the total is their
            // mean, 0.9.
            EXPECT_NEAR(manager->totalProgress(), (1.0f + c.stalledAt + 0.3f) / 2, 1e-6);
        }

        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
        manager->setDelegate(nullptr);
        manager->cancel();
        manager->release();
        manager = nullptr;
        // Asset is emptied so good.png is fetched again in the next case instead of being found
        // already there.
        fs::remove_all(env.asset());
    }
}

TEST_F(DownloadManagerTest, CancelStopsEverythingAndKeepsThePackagesForLater) {
    env.server.setRoute("/pkg/slow.png", FakeReply::slowFile(std::string(4000, 's'), "image/png"));
    makeManager(PlistValue::Dict{{"slow", entry("slow.png", "/pkg/slow.png")}});
    manager->startActiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(env.server.waitForRequests(1));
    ASSERT_EQ(alertsTitled("Downloading").size(), 1u);
    alertsTitled("Downloading")[0]->clickButtonAtIndex(0);  // "Cancel"

    EXPECT_EQ(delegate.cancelled, 1);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_TRUE(alertsTitled("Downloading").empty());
    // The stalled reply is freed only after the cancel, and it must come to nothing: no error and
    // no file.
    env.server.releaseStalled();
    pumpUntilIdle();
    EXPECT_TRUE(delegate.errors.empty()) << "a cancelled request is no failure";
    EXPECT_FALSE(fs::exists(env.asset("slow.png")));
    ASSERT_EQ(manager->activeQueue().size(), 1u);
    // The package stays queued but no longer downloading, ready for a later start.
    EXPECT_FALSE(manager->activeQueue()[0]->isDownloading());
}

// A transfer the worker completes just before the run is cancelled (Cancel, or
// a refusal of the package) reaches the manager too late to be taken in: its
// file must not stay behind among the assets, where nothing counts it.
TEST_F(DownloadManagerTest, ADownloadCompletedAsTheRunIsCancelledLeavesNoFile) {
    const std::string temp = ns::cachesPath() + "/Temp";
    // One plain file and one archive, the archive also going through unpacking.
    for (const char* link : {"/pkg/late.png", "/pkg/late.zip"}) {
        SCOPED_TRACE(link);
        env.server.setRoute("/pkg/late.png", FakeReply::file("PNG", "image/png"));
        env.server.setRoute("/pkg/late.zip", FakeReply::file(ZipBuilder().add("late.png", "PNG").bytes()));
        makeManager(PlistValue::Dict{{"late", entry("late.png", link)}});
        manager->startActiveDownload(DownloadTrackTypeTotal);
        // The worker has moved the finished file into place (the partial one is
        // renamed meanwhile, so the folder is read without throwing); its news
        // waits on the main loop.
        auto completed = [&] {
            std::error_code ec;
            for (fs::directory_iterator it(temp, ec), end; !ec && it != end; it.increment(ec))
                if (it->path().extension() == ".fetched") return true;
            return false;
        };
        // The wait uses the real clock and sleeps instead of pumping, so the completion stays
        // queued on the main loop until after the cancel.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!completed() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(completed()) << "the transfer never completed";
        // The cancel comes first, then the worker is drained and the loop pumped, so the late
        // completion is delivered to a run that has already ended.
        manager->cancel();
        ASSERT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }));
        pumpUntilIdle();

        EXPECT_TRUE(delegate.errors.empty());
        EXPECT_EQ(delegate.finishedAll, 0);
        // Neither the fetched file nor what it would unpack stays in Asset, and Temp is emptied.
        EXPECT_TRUE(tree(env.asset()).empty());
        EXPECT_TRUE(tree(temp).empty());
        manager->setDelegate(nullptr);
        manager->release();
        manager = nullptr;
    }
}

TEST_F(DownloadManagerTest, StartingRules) {
    LogCapture log;
    makeManager(PlistValue::Dict{{"s", entry("s.png", "/pkg/s.png")}});
    env.server.setRoute("/pkg/s.png", FakeReply::slowFile(std::string(100, 's'), "image/png"));

    // An active start with no type is refused, logged and shows nothing.
    manager->startActiveDownload(DownloadTrackTypeNull);
    EXPECT_FALSE(manager->isRunning());
    EXPECT_TRUE(log.has("vnDownloadManager: DownloadTrackTypeNull is not allowed for Active Download."));
    EXPECT_TRUE(alertsTitled("Downloading").empty());

    manager->startActiveDownload(DownloadTrackTypePriority);
    EXPECT_TRUE(manager->isRunning());
    // A second start while one runs is refused and logged with the running type's number, and the
    // running type stays.
    manager->startPassiveDownload(DownloadTrackTypeTotal);
    EXPECT_EQ(manager->type(), DownloadTrackTypePriority);
    EXPECT_TRUE(log.has("vnDownloadManager: Download is currently running. (Type: 2)"));
    EXPECT_EQ(alertsTitled("Downloading").size(), 1u);
}

TEST_F(DownloadManagerTest, APrioritizedPackageGoesFirstAndItsEndIsReported) {
    PlistValue list = PlistValue::Dict{};
    for (const char* name : {"a", "b", "c"}) {
        env.server.setRoute(std::string("/pkg/") + name + ".png", FakeReply::file(name, "image/png"));
        list.set(name, entry(std::string(name) + ".png", std::string("/pkg/") + name + ".png"));
    }
    makeManager(list);
    // One place at a time, so the order of requests shows which package went first.
    manager->setActiveQueueCount(1);
    EXPECT_FALSE(manager->prioritize("nope"));
    EXPECT_TRUE(manager->prioritize("c"));
    EXPECT_EQ(manager->queue().front()->key(), "c");
    EXPECT_TRUE(manager->hasQueuedPriority());

    manager->startPassiveDownload(DownloadTrackTypePriority);
    ASSERT_TRUE(pumpUntil([&] { return delegate.finishedPriority == 1; }));
    EXPECT_EQ(env.server.requests().front().path, "/pkg/c.png");
    // When the priority part is done the type falls back to Null, while the rest of the queue runs
    // on to the end.
    EXPECT_EQ(manager->type(), DownloadTrackTypeNull);
    EXPECT_TRUE(manager->priorityQueue().empty());
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(delegate.finishedAll, 1);
    EXPECT_FALSE(manager->prioritize("a")) << "a finished package has its file";
}

TEST_F(DownloadManagerTest, AnArchiveThatGrowsPastTheLimitsIsStoppedWhileItArrivesAndLeavesNothing) {
    // A copy of the endless reply that also declares a length of 300 MB.
    FakeReply declared = FakeHostile::endless();
    declared.declaredLength = 300u << 20;
    struct Case {
        const char* what;
        const char* link;
        FakeReply reply;
    } cases[] = {
        {"an endless archive", "/pkg/endless.zip", FakeHostile::endless()},
        {"a gzip-encoded archive inflating to 1 GiB", "/pkg/bomb.zip", FakeHostile::gzipBomb(1u << 30, "application/zip")},
        {"an archive declaring 300 MB", "/pkg/declared.zip", declared},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.server.setRoute(c.link, c.reply);
        delegate = RecordingDownloadDelegate();
        makeManager(PlistValue::Dict{{"p", entry("ok.png", c.link)}});
        // Small limits keep the test quick; the transfer is held to them as to the real ones.
        manager->setZipLimits(256u << 10, 1u << 20);
        std::set<std::string> before = tree(env.home.path());
        // The server's streamed count is cumulative, so each case measures from its own start.
        uint64_t streamedBefore = env.server.streamedBytes();
        // Peak memory is watched from here, so an endless or inflating body is shown not to be
        // held whole in memory.
        PeakMemoryWatch memory;
        ASSERT_TRUE(memory.usable());

        manager->startActiveDownload(DownloadTrackTypeTotal);
        ASSERT_TRUE(runToEnd());
        pumpUntilIdle();

        ASSERT_EQ(delegate.errors.size(), 1u);
        // All three cases end in the same too-large error, whether the size is declared, streamed
        // without end or grown by decoding.
        EXPECT_EQ(delegate.errors[0].code, kHttpTooLarge);
        EXPECT_EQ(delegate.finishedAll, 0);
        EXPECT_TRUE(alertsTitled("Downloading").empty());
        EXPECT_EQ(tree(env.home.path()), before) << "nothing left in Temp or Asset";
        EXPECT_EQ(env.server.requestsTo(c.link).size(), 1u) << "not fetched again";
        EXPECT_LT(env.server.streamedBytes() - streamedBefore, 40u << 20) << "the transfer ran on past the limit";
        EXPECT_LT(memory.growth(), 32u << 20);

        manager->setDelegate(nullptr);
        manager->release();
        manager = nullptr;
    }
}

// A package of archives each within the per-archive limits: a picture and
// zeros (small on the wire), or a great many tiny entries. Beside it lie the
// files of a package installed earlier, one of which the first archive rewrites.
class PackageBudgetTest : public DownloadManagerTest {
protected:
    // 64 KiB is 16 blocks, so a block is 4 KiB, the unit of every count below.
    static constexpr uint64_t kBudget = 64u << 10;  // 16 blocks of the disk

    // What fills each archive beside its picture: two files of zeros, `amount`
    // bytes together, or `amount` tiny entries.
    using Tiny = ZipBuilder::Tiny;
    // An empty optional selects zeros; a Tiny value selects that kind of tiny entry.
    static constexpr std::optional<Tiny> kZeros = std::nullopt;

    // Written before each test, these files stand for the earlier package; they are left out of
    // the package's cost and must survive every refusal.
    void SetUp() override {
        env.home.write("Library/Caches/Asset/installed.png", "OTHER");
        env.home.write("Library/Caches/Asset/Sprites/installed@hd.png", "OTHER-HD");
    }
    // Archives a<first>..a<last>.
    void serve(int first, int last, uint64_t amount, std::optional<Tiny> tiny = kZeros) {
        for (int i = first; i <= last; ++i) {
            std::string n = std::to_string(i);
            ZipBuilder zip;
            zip.add("pic" + n + ".png", "PNG" + n);
            if (tiny)
                zip.tiny("Sprites/tiny" + n + "-", int(amount), *tiny);
            else
                zip.deflated("Sprites/junk" + n + "a.bin", std::string(amount / 2, '\0'))
                    .deflated("Sprites/junk" + n + "b.bin", std::string(amount - amount / 2, '\0'));
            if (i == 1) zip.add("installed.png", "REWRITTEN");
            env.server.setRoute("/pkg/a" + n + ".zip", FakeReply::file(zip.bytes()));
        }
    }
    // ns::format pads the number to two digits because keys are taken in sorted order, where "a10"
    // would otherwise come before "a2".
    static PlistValue list(int count) {
        PlistValue l = PlistValue::Dict{};
        for (int i = 1; i <= count; ++i) {
            std::string n = std::to_string(i);
            // Keys in the order of the numbers, so one at a time goes a1, a2, ...
            l.set(ns::format("a%02d", i), entry("pic" + n + ".png", "/pkg/a" + n + ".zip"));
        }
        return l;
    }
    // Zip limits of 48 KiB and 96 KiB sit above every row's per-archive size (at most 70 KiB of
    // zeros in 35 KiB halves), so the budget alone refuses; the run and its worker are fully
    // settled before the caller checks anything.
    void startBudgeted(int count, int32_t atOnce = 5) {
        delegate = RecordingDownloadDelegate();
        makeManager(list(count));
        manager->setZipLimits(48u << 10, 96u << 10);
        manager->setPackageBudget(kBudget);
        manager->setActiveQueueCount(atOnce);
        manager->startActiveDownload(DownloadTrackTypeTotal);
        ASSERT_TRUE(runToEnd());
        ASSERT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }));
        pumpUntilIdle();
    }
    void dropManager() {
        while (!UIAlertView::visibleAlerts().empty()) UIAlertView::visibleAlerts().back()->clickButtonAtIndex(0);
        manager->setDelegate(nullptr);
        manager->release();
        manager = nullptr;
    }
    // The earlier package's paths; Sprites is among them because it existed first, so new entries
    // inside it are charged no folder.
    static bool installedPackages(const std::string& path) {
        return path == "installed.png" || path == "Sprites" || path == "Sprites/installed@hd.png";
    }
    // What the disk pays for the package's files and folders, as du counts it.
    uint64_t packageDiskBytes() {
        uint64_t bytes = 0;
        for (const std::string& p : tree(env.asset()))
            if (!installedPackages(p)) bytes += diskUsage(env.asset(p));
        return bytes;
    }
    // The reversed sorted set removes the deepest paths first, and the earlier package's paths,
    // Sprites included, stay in place.
    void clearPackage() {
        std::set<std::string> paths = tree(env.asset());
        for (auto it = paths.rbegin(); it != paths.rend(); ++it)
            if (!installedPackages(*it)) fs::remove_all(env.asset(*it));
    }
    void expectOnlyTheInstalledPackageLeft() {
        EXPECT_EQ(tree(env.asset()), (std::set<std::string>{"installed.png", "Sprites", "Sprites/installed@hd.png"}));
        EXPECT_EQ(readFileText(env.asset("Sprites/installed@hd.png")), "OTHER-HD");
        EXPECT_TRUE(tree(ns::cachesPath() + "/Temp").empty());
        // After a refusal the ledger of tries is gone as well.
        EXPECT_FALSE(fs::exists(DownloadBudget::defaultLedgerPath()));
    }
    void expectRefused() {
        ASSERT_EQ(delegate.errors.size(), 1u);
        EXPECT_EQ(delegate.errors[0].code, vnDownloadManager::kErrorOverBudget);
        EXPECT_EQ(delegate.finishedAll, 0) << "the package would be recorded as installed";
        EXPECT_EQ(alertsTitled(vnDownloadManager::kFailureTitle).size(), 1u);
        EXPECT_TRUE(alertsTitled("Downloading").empty());
        // A refused package stays in one of the queues for a later start.
        EXPECT_FALSE(manager->activeQueue().empty() && manager->queue().empty()) << "a later start tries again";
        expectOnlyTheInstalledPackageLeft();
    }
};

// Every file costs its size rounded up to a block, at least one, and every
// folder a block: the rows past the budget are all far under it in bytes.
TEST_F(PackageBudgetTest, APackageMayUnpackUpToItsBudgetAndPastItLeavesNothing) {
    struct Case {
        int archives;
        std::optional<Tiny> fill;
        uint64_t amount;
        bool installed;
    } cases[] = {
        {1, kZeros, 8u << 10, true},        // 4 blocks with the rewritten file
        {3, kZeros, 16u << 10, true},       // 3 x 5 + 1: the whole budget
        {4, kZeros, 16u << 10, false},
        {3, kZeros, 18u << 10, false},      // 54 KiB, but halves of 9 KiB take 3 blocks each
        {1, kZeros, 70u << 10, false},
        {5, kZeros, 0, true},               // a picture and two empty files: 3 blocks an archive
        {6, kZeros, 0, false},
        {2, Tiny::OneByteFiles, 6, true},
        {2, Tiny::OneByteFiles, 7, false},
        {1, Tiny::OneByteFiles, 400, false},
        {2, Tiny::EmptyFolders, 6, true},
        {2, Tiny::EmptyFolders, 7, false},
        {1, Tiny::EmptyFolders, 400, false},
        {2, Tiny::EmptyFiles, 6, true},
        {2, Tiny::EmptyFiles, 7, false},
        {1, Tiny::EmptyFiles, 400, false},
    };
    // Worked rows, a block being 4 KiB and Sprites already there: 3 archives of 16 KiB cost 3 × (1
    // + 2 + 2) + 1 = 16 blocks, exactly the budget; 5 empty-filled archives cost 5 × 3 + 1 = 16; 2
    // archives of 6 tiny entries cost 2 × 7 + 1 = 15, while 7 entries cost 17; 70 KiB in 35 KiB
    // halves costs 1 + 9 + 9 + 1 = 20.
    for (const Case& c : cases) {
        // Indexed by the Tiny value, so this order must follow the enum's: one-byte files, empty
        // files, empty folders.
        const char* kinds[] = {"one-byte files", "empty files", "empty folders"};
        SCOPED_TRACE(testing::Message() << c.archives << " archives, each with " << c.amount << " "
                                        << (c.fill ? kinds[int(*c.fill)] : "bytes of zeros"));
        serve(1, c.archives, c.amount, c.fill);
        startBudgeted(c.archives);
        if (c.installed) {
            EXPECT_TRUE(delegate.errors.empty());
            EXPECT_EQ(delegate.finishedAll, 1);
            for (int i = 1; i <= c.archives; ++i)
                EXPECT_TRUE(fs::exists(env.asset("pic" + std::to_string(i) + ".png")));
            // du's count of the new files is checked against the budget, not only the manager's
            // own charge.
            EXPECT_LE(packageDiskBytes(), kBudget);
            EXPECT_FALSE(fs::exists(DownloadBudget::defaultLedgerPath())) << "an installed package is no try's";
            EXPECT_EQ(readFileText(env.asset("Sprites/installed@hd.png")), "OTHER-HD");
        } else {
            expectRefused();
        }
        // Together these reset Asset to the earlier package alone for the next row.
        dropManager();
        clearPackage();
    }
}

// With the limits a player's game has: archives each well within the
// per-archive limits, together past the budget.
TEST_F(PackageBudgetTest, TheDefaultBudgetHoldsArchivesTheArchiveLimitsLetThrough) {
    // Each archive unpacks 20 MiB of zeros, so the two together bring 40 MiB.
    PlistValue zeros = PlistValue::Dict{};
    for (int i = 1; i <= 2; ++i) {
        std::string n = std::to_string(i);
        std::string zip = ZipBuilder()
                              .add("z" + n + ".png", "PNG")
                              .deflated("zeros" + n + ".bin", std::string(20u << 20, '\0'))
                              .bytes();
        env.server.setRoute("/pkg/z" + n + ".zip", FakeReply::file(zip));
        zeros.set("z" + n, entry("z" + n + ".png", "/pkg/z" + n + ".zip"));
    }
    makeManager(zeros);
    // The default budget is in force; nothing in this test changes it.
    ASSERT_EQ(manager->packageBudget(), vnDownloadManager::kDefaultPackageBudget);
    manager->startActiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(runToEnd());
    ASSERT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }));
    pumpUntilIdle();
    expectRefused();
}

// Files a list names as they are, not archived, count the same; the first
// takes the name of the installed package's file, which stays.
TEST_F(PackageBudgetTest, PlainFilesCountAgainstTheBudgetToo) {
    struct Case {
        int files;
        bool installed;
    } cases[] = {{5, true}, {6, false}};  // 3 blocks a file: 60 KiB of bytes is past the budget
    for (const Case& c : cases) {
        SCOPED_TRACE(c.files);
        PlistValue plain = PlistValue::Dict{};
        for (int i = 1; i <= c.files; ++i) {
            std::string n = std::to_string(i);
            // The first link ends in installed.png, the earlier package's file name; it is still
            // charged its three blocks like the rest.
            std::string link = i == 1 ? "/pkg/installed.png" : "/pkg/p" + n + ".png";
            env.server.setRoute(link, FakeReply::file(std::string(10u << 10, char('0' + i)), "image/png"));
            plain.set(ns::format("p%02d", i), entry("p" + n + ".png", link));
        }
        delegate = RecordingDownloadDelegate();
        makeManager(plain);
        // Only the budget is set; the zip limits play no part with plain files.
        manager->setPackageBudget(kBudget);
        manager->startActiveDownload(DownloadTrackTypeTotal);
        ASSERT_TRUE(runToEnd());
        ASSERT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }));
        pumpUntilIdle();
        if (c.installed) {
            EXPECT_EQ(delegate.finishedAll, 1);
            EXPECT_TRUE(fs::exists(env.asset("p5.png")));
        } else {
            expectRefused();
        }
        dropManager();
        clearPackage();
    }
}

// What an earlier try left counts, and goes when a later try passes the budget.
TEST_F(PackageBudgetTest, AnEarlierTryCountsAgainstTheBudget) {
    struct Case {
        uint64_t laterBytesEach;
        bool installed;
    } cases[] = {{0, true}, {10u << 10, false}};  // 3 or 5 blocks an archive, with 7 left of 16
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "the last two at " << (c.laterBytesEach >> 10) << " KiB");
        // The first try: three archives of a picture and two empty files (9
        // blocks, few bytes) land, then the storage fails.
        serve(1, 3, 0);
        env.server.setRoute("/pkg/a4.zip", FakeReply::text("not here", 404));
        env.server.setRoute("/pkg/a5.zip", FakeReply::text("not here", 404));
        // One at a time, a01 to a05 in order, so a1 to a3 land before a4's 404 fails the run with
        // a status error.
        startBudgeted(5, 1);
        ASSERT_EQ(delegate.errors.size(), 1u);
        EXPECT_EQ(delegate.errors[0].code, vnDownloadManager::kErrorStatus);
        EXPECT_TRUE(fs::exists(env.asset("pic3.png")));
        // The failed try leaves its files and the ledger behind.
        EXPECT_TRUE(fs::exists(DownloadBudget::defaultLedgerPath()));
        dropManager();

        // The next offer fetches only what is missing, under the same budget.
        serve(4, 5, c.laterBytesEach);
        startBudgeted(5);
        // a1 was fetched once across both runs: the second start skips what the first installed.
        // The last two archives then cost 3 blocks each when empty, or 5 each with 10 KiB of zeros
        // in two-block halves.
        EXPECT_EQ(env.server.requestsTo("/pkg/a1.zip").size(), 1u);
        if (c.installed) {
            EXPECT_TRUE(delegate.errors.empty());
            EXPECT_EQ(delegate.finishedAll, 1);
            EXPECT_FALSE(fs::exists(DownloadBudget::defaultLedgerPath()));
        } else {
            expectRefused();
        }
        dropManager();
        clearPackage();
        // Requests are counted per case, so the server's log is cleared along with the files.
        env.server.clearRequests();
    }
}

TEST_F(DownloadManagerTest, AnArchiveIsUnpackedOnAWorkerWhileTheMainLoopRuns) {
    env.server.setRoute("/pkg/dough5.zip", FakeReply::file(ZipBuilder().add("dough5.png", "PNG5").bytes()));
    makeManager(PlistValue::Dict{{"dough5", entry("dough5.png", "/pkg/dough5.zip")}});
    // The held queue keeps the unpack waiting, so the run stays unpacking for as long as the test
    // needs.
    HeldQueue unpacker;
    manager->setUnpackQueue(unpacker.queue);
    manager->startActiveDownload(DownloadTrackTypeTotal);
    ASSERT_TRUE(pumpUntil([&] { return manager->isUnpacking(); }));

    // The download is done and the main loop goes on while the worker is busy.
    pumpUntilIdle();
    // A manual tick during the unpack must neither refetch nor finish the run.
    manager->timerTick(nullptr);
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(delegate.finishedAll, 0);
    EXPECT_FALSE(fs::exists(env.asset("dough5.png")));
    EXPECT_EQ(env.server.requestCount(), 1u) << "not fetched again while it unpacks";

    unpacker.letGo();
    ASSERT_TRUE(runToEnd());
    EXPECT_EQ(delegate.finishedAll, 1);
    EXPECT_EQ(readFileText(env.asset("dough5.png")), "PNG5");
    EXPECT_EQ(tree(env.asset()), (std::set<std::string>{"dough5.png"})) << "the archive is gone";
    EXPECT_TRUE(tree(ns::cachesPath() + "/Temp").empty());
}

TEST_F(DownloadManagerTest, AnUnpackThatEndsAfterACancelReportsNothingEvenWhenTheManagerHasGone) {
    env.server.setRoute("/pkg/dough5.zip", FakeReply::file(ZipBuilder().add("dough5.png", "PNG5").bytes()));
    // The released round checks that an unpack ending late reaches neither a freed manager nor its
    // delegate.
    for (bool released : {false, true}) {
        SCOPED_TRACE(released ? "cancelled and released" : "cancelled");
        delegate = RecordingDownloadDelegate();
        makeManager(PlistValue::Dict{{"dough5", entry("dough5.png", "/pkg/dough5.zip")}});
        HeldQueue unpacker;
        manager->setUnpackQueue(unpacker.queue);
        manager->startActiveDownload(DownloadTrackTypeTotal);
        ASSERT_TRUE(pumpUntil([&] { return manager->isUnpacking(); }));
        manager->cancel();
        if (released) {
            manager->release();  // the delegate stays set: nothing may reach it
            manager = nullptr;
        }
        unpacker.letGo();
        // The worker is drained so the unpack has ended before the checks.
        ASSERT_TRUE(pumpUntil([] { return ns::BackgroundWork::inFlight() == 0; }));
        pumpUntilIdle();

        EXPECT_EQ(delegate.finishedAll, 0);
        EXPECT_TRUE(delegate.errors.empty());
        EXPECT_TRUE(tree(ns::cachesPath() + "/Temp").empty());
        if (manager) {
            EXPECT_FALSE(manager->isRunning());
            EXPECT_TRUE(manager->activeQueue().empty()) << "what landed is installed; a later start has nothing to fetch";
            manager->release();
            manager = nullptr;
        }
        // Asset is emptied so the next round downloads dough5 again.
        fs::remove_all(env.asset());
    }
}

}  // namespace
