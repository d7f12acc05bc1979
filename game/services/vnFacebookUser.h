#pragma once
// The signed-in player's Facebook record, as the service returned it, kept
// in "vnFacebookUser.sav" in the documents folder (a keyed archive whose root
// is the record). Archives are written off the main thread on one serial
// queue shared by every record, so a deletion queued after a write always
// comes last.
#include <string>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class NSOperationQueue;

class vnFacebookUser : public NSObject {
public:
    static constexpr const char* kArchiveFileName = "vnFacebookUser.sav";

    vnFacebookUser() = default;
    bool init() { return true; }
    // Copies the record and reads "id", "first_name", "last_name" and "name".
    bool initWithOpenGraphDetails(const PlistValue::Dict& details);

    const PlistValue::Dict& userDetails() const { return userDetails_; }
    const std::string& fbId() const { return fbId_; }
    const std::string& firstName() const { return firstName_; }
    const std::string& lastName() const { return lastName_; }
    const std::string& fullName() const { return fullName_; }
    // Nothing fills it.
    const PlistValue::Array& cachedFriends() const { return cachedFriends_; }

    static std::string archivePath();
    static NSOperationQueue* operationQueue();

    // Main thread. Archives the record, unless a save of this record is still
    // running: then nothing (the request is dropped).
    void save();
    bool isSaving() const { return saving_; }
    // NO when the record is already filled, when there is no archive or it
    // cannot be read (an unreadable one is removed); else fills the record.
    bool load();
    // Deletes the archive now and again after any write still queued.
    void clear() { removeArchive(); }
    static void removeArchive();
    bool hasValidData() const;

protected:
    ~vnFacebookUser() override = default;

private:
    void readFields();

    PlistValue::Dict userDetails_;
    std::string fbId_, firstName_, lastName_, fullName_;
    PlistValue::Array cachedFriends_;
    bool saving_ = false;
};
