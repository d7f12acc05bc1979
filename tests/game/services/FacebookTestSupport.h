/*
 * Gives the Facebook manager tests their common base. Each test gets a temporary home, the
 * generated bundle as its bundle, and no shared manager left over from earlier tests.
 * managerOnFake installs a new fake client and the recorder on the shared manager. The archive
 * helpers save a user through vnFacebookUser, then wait for its operation queue and the run loop,
 * so the file can be checked directly afterwards. RecordingFacebookDelegate turns each callback
 * into one text line, so a test can compare the whole order of calls as one vector.
 */
#pragma once
// The Facebook manager's tests: a fresh application home with the generated
// bundle, a new shared manager on a fake client, and a delegate that writes
// down what it hears.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeFacebookClient.h"
#include "GeneratedBundle.h"
#include "RunLoopPump.h"
#include "TempDir.h"
#include "foundation/AppPaths.h"
#include "foundation/NSFileManager.h"
#include "foundation/NSOperationQueue.h"
#include "foundation/NSRunLoop.h"
#include "image/UIImage.h"
#include "services/vnFacebookManager.h"
#include "services/vnFacebookRequest.h"
#include "services/vnFacebookUser.h"

class RecordingFacebookDelegate : public vnFacebookManagerDelegate {
public:
    // Each callback becomes its name plus YES or NO, except liked apps, which gives the array's
    // size. For example, an empty array gives "didFetchLikedApps 0".
    void didLoginError(bool loggedIn, const FacebookError& error) override {
        note(std::string("didLogin ") + (loggedIn ? "YES" : "NO"), error);
    }
    void didFetchUserDetailsError(bool fetched, const FacebookError& error) override {
        note(std::string("didFetchUserDetails ") + (fetched ? "YES" : "NO"), error);
    }
    void didFetchLikedAppsError(const PlistValue::Array& likedApps, const FacebookError& error) override {
        note("didFetchLikedApps " + std::to_string(likedApps.size()), error);
    }
    void didFinishUploadingPhotoUploadStateError(vnFacebookRequestUploadPhoto* request, bool uploaded,
                                                 const FacebookError& error) override {
        // The request pointer is stored as given, with no retain here, so a test can compare it
        // with the request it started.
        lastUpload = request;
        note(std::string("didFinishUploadingPhoto ") + (uploaded ? "YES" : "NO"), error);
    }
    void didFinishGraphRequestRequestFinishedError(const PlistValue::Dict&, bool finished,
                                                   const FacebookError& error) override {
        note(std::string("didFinishGraphRequest ") + (finished ? "YES" : "NO"), error);
    }
    void didFinishShareRequestError(bool shared, const FacebookError& error) override {
        note(std::string("didFinishShareRequest ") + (shared ? "YES" : "NO"), error);
    }

    // "didLogin NO" and so on, with " (code)" when an error came along.
    std::vector<std::string> calls;
    vnFacebookRequestUploadPhoto* lastUpload = nullptr;

private:
    void note(std::string line, const FacebookError& error) {
        // The code is added only when isError() is true. For example, a failed log-in carrying
        // code 7 is written as "didLogin NO (7)".
        if (error.isError()) line += " (" + std::to_string(error.code) + ")";
        calls.push_back(line);
    }
};

class FacebookTestBase : public ::testing::Test {
protected:
    void SetUp() override {
        ns::setAppHomePath(home.str());
        ns::setBundlePath(generatedBundle());
        // Purging after the paths are set means the next sharedInstance() call makes a new
        // manager, not one left over from an earlier test.
        vnFacebookManager::purgeSharedInstance();
    }
    void TearDown() override {
        // Waiting for the archive queue first lets a write the test started finish while the home
        // path is still set. Only then are the manager purged and the paths cleared.
        settleArchive();
        vnFacebookManager::purgeSharedInstance();
        NSRunLoop::mainRunLoop()->cancelAll();
        ns::setBundlePath("");
        ns::setAppHomePath("");
    }

    // The shared manager on a new fake client, the recorder as its delegate.
    vnFacebookManager* managerOnFake() {
        vnFacebookManager* m = vnFacebookManager::sharedInstance();
        // Each call installs a new fake, and fake always points at the one installed last.
        fake = FakeFacebookClient::client();
        m->setClient(fake);
        m->setDelegate(&recorder);
        return m;
    }
    // Every archive write and deletion has run and its end is back on the main thread.
    static void settleArchive() {
        // The queue's operations have to finish before their completions are on the main run loop.
        // pumpUntilIdle then runs those completions.
        vnFacebookUser::operationQueue()->waitUntilAllOperationsAreFinished();
        pumpUntilIdle();
    }
    static bool archiveExists() {
        return NSFileManager::defaultManager().fileExistsAtPath(vnFacebookUser::archivePath());
    }
    static PlistValue::Dict record(const std::string& id, const std::string& first, const std::string& last) {
        // name joins the first and last names with one space: "Zuli" and "Baker" give "Zuli
        // Baker".
        return {{"id", id}, {"first_name", first}, {"last_name", last}, {"name", first + " " + last}};
    }
    static void writeArchive(const PlistValue::Dict& details) {
        vnFacebookUser* user = new vnFacebookUser();
        user->initWithOpenGraphDetails(details);
        user->save();
        user->release();
        // Waiting here means archiveExists() already reflects the save when writeArchive returns.
        settleArchive();
    }

    // A small opaque picture, autoreleased.
    static UIImage* testPhoto() {
        CGImage image;
        image.width = 4;
        image.height = 3;
        image.alphaInfo = kCGImageAlphaLast;
        // 4 × 3 pixels at four bytes each gives 48 bytes, all set to 0xcc, with the alpha channel
        // last.
        image.pixels.assign(4 * 3 * 4, 0xcc);
        return UIImage::imageWithCGImage(std::move(image));
    }

    // Each test's home lives in this temporary folder, and SetUp points the app home at it.
    TempDir home{"zc-facebook"};
    FakeFacebookClient* fake = nullptr;
    RecordingFacebookDelegate recorder;
};
