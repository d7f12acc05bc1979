// Request parameters and the user record: a property set to "" (or to
// nothing) leaves no parameter behind; a save while a save runs writes
// nothing more; an archive that cannot be read is removed.
#include <atomic>
#include <fstream>
#include <future>

#include "FacebookTestSupport.h"
#include "LogCapture.h"
#include "foundation/NSKeyedArchiver.h"
#include "foundation/NSKeyedUnarchiver.h"

namespace {

using Setter = void (vnFacebookRequestPost::*)(const std::string&);

// Each row names one setter through a member pointer and the key it must write. Setting "text"
// must produce a dictionary with that single key, and setting "" must take the key out again, so
// the count goes back to 0.
TEST(vnFacebookRequestPost, EachPropertyIsItsParameterUnlessEmpty) {
    struct Case {
        const char* key;
        Setter set;
    };
    // The key is the parameter name and need not match the setter's name: setPictureUrl writes
    // "picture".
    const Case cases[] = {
        {"name", &vnFacebookRequestPost::setName},
        {"description", &vnFacebookRequestPost::setDescription},
        {"picture", &vnFacebookRequestPost::setPictureUrl},
        {"link", &vnFacebookRequestPost::setLink},
        {"message", &vnFacebookRequestPost::setMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each row gets a fresh request, so a key left by an earlier setter cannot make the count
        // check on the next line fail.
        vnFacebookRequestPost* post = vnFacebookRequestPost::request();
        EXPECT_EQ(post->count(), 0u);
        (post->*c.set)("text");
        // The whole dictionary is compared, so the setter is also shown to add no key besides its
        // own.
        EXPECT_EQ(post->parameters(), (PlistValue::Dict{{c.key, "text"}}));
        (post->*c.set)("");
        EXPECT_EQ(post->count(), 0u) << "an empty value removes the key";
        // An absent key reads back as a null value, not as an empty string.
        EXPECT_TRUE(post->objectForKey(c.key).isNull());
    }
    // A property never set stays out, beside one that is set.
    vnFacebookRequestPost* post = vnFacebookRequestPost::request();
    post->setDescription("A cookie");
    // The other four properties were never set, so the only key is "description".
    EXPECT_EQ(post->allKeys(), std::vector<std::string>{"description"});
    EXPECT_EQ(post->description(), "A cookie");
}

class vnFacebookUploadRequestTest : public FacebookTestBase {};

// The caption is stored under "name" and the photo as encoded PNG bytes under "picture". Clearing
// both leaves no parameters.
TEST_F(vnFacebookUploadRequestTest, ThePhotoIsAPictureParameterAndAnEmptyCaptionRemovesTheName) {
    vnFacebookRequestUploadPhoto* upload = vnFacebookRequestUploadPhoto::request();
    upload->setCaption("My cookie");
    upload->setPhoto(testPhoto());
    EXPECT_EQ(upload->objectForKey("name").asString(), "My cookie");
    const PlistValue::Bytes& png = upload->objectForKey("picture").asData();
    CGImage decoded;
    // Decoding the stored bytes and finding width 4 shows that "picture" holds the encoded test
    // photo, not just some buffer.
    ASSERT_TRUE(ns::decodePNG(png.data(), png.size(), decoded));
    EXPECT_EQ(decoded.width, 4u);
    upload->setCaption("");
    EXPECT_TRUE(upload->objectForKey("name").isNull());
    // With the name already gone, taking the photo away leaves the dictionary empty.
    upload->setPhoto(nullptr);
    EXPECT_EQ(upload->count(), 0u);
}

class vnFacebookUserTest : public FacebookTestBase {};

TEST_F(vnFacebookUserTest, ASaveWhileASaveRunsWritesNothingMore) {
    // Hold the archive queue so that the first save cannot finish yet.
    std::promise<void> release;
    // The future is shared because the block captures it by value. A plain future can be taken
    // from the promise only once and cannot be copied.
    std::shared_future<void> held = release.get_future().share();
    // This block waits until the promise is set, so the write queued by save() cannot finish while
    // the checks below run.
    vnFacebookUser::operationQueue()->addOperationWithBlock([held] { held.wait(); });

    vnFacebookUser* user = new vnFacebookUser();
    user->initWithOpenGraphDetails(record("7", "Ada", "Crumb"));
    user->save();
    EXPECT_TRUE(user->isSaving());
    // isSaving is still true, so this second save must not queue a second write.
    user->save();
    // Two operations: the blocker and the first save's write.
    EXPECT_EQ(vnFacebookUser::operationQueue()->operationCount(), 2u) << "the blocker and one write";
    // Setting the promise lets the blocker return and the queued write run. settleArchive is
    // called before isSaving is read back.
    release.set_value();
    settleArchive();
    EXPECT_FALSE(user->isSaving());
    // The user is released before the file is read, so the check depends only on what was written.
    user->release();

    PlistValue::Bytes data;
    ASSERT_TRUE(ns::readFile(vnFacebookUser::archivePath(), data));
    // The file is a keyed archive, and the record is stored whole under the "root" key.
    NSKeyedUnarchiver unarchiver(data);
    EXPECT_EQ(unarchiver.decodePlistForKey("root"), PlistValue(record("7", "Ada", "Crumb")))
        << "the root of the archive is the record";
}

TEST_F(vnFacebookUserTest, LoadAnswersNoForAFilledRecordNoFileOrAnUnreadableOne) {
    vnFacebookUser* filled = new vnFacebookUser();
    filled->initWithOpenGraphDetails(record("7", "Ada", "Crumb"));
    writeArchive(record("8", "Bea", "Dough"));
    // A user already filled from details declines to load, even with another user's archive on
    // disk, and keeps its own id.
    EXPECT_FALSE(filled->load());
    EXPECT_EQ(filled->fbId(), "7");
    filled->release();

    struct Case {
        const char* name;
        const char* contents;  // nullptr: no file
        bool loads;
    };
    const Case cases[] = {
        {"the archive", "", true},
        {"no file", nullptr, false},
        {"not an archive", "garbage", false},
        {"an archive of a list", "list", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from no archive. The removal is settled first so a pending delete cannot
        // remove the file written next.
        vnFacebookUser::removeArchive();
        settleArchive();
        // The empty contents string selects the row with a valid archive of the second record.
        if (c.contents && std::string(c.contents).empty()) writeArchive(record("8", "Bea", "Dough"));
        if (c.contents && std::string(c.contents) == "garbage") {
            std::ofstream(vnFacebookUser::archivePath()) << "garbage";
        }
        if (c.contents && std::string(c.contents) == "list") {
            // This archive is well formed, but its root is an array, not the record dictionary, so
            // it must be rejected as unreadable.
            NSKeyedArchiver archiver;
            archiver.encodePlist(PlistValue(PlistValue::Array{"a"}), "root");
            archiver.finishEncoding();
            ASSERT_TRUE(ns::writeFileAtomically(vnFacebookUser::archivePath(), archiver.encodedData()));
        }
        // The failed loads log their errors; capturing the log keeps that output out of the test
        // run.
        LogCapture quiet;
        vnFacebookUser* user = new vnFacebookUser();
        user->init();
        EXPECT_EQ(user->load(), c.loads);
        // Only a successful load fills the names, and fullName joins first and last with a space:
        // "Bea" and "Dough" give "Bea Dough".
        EXPECT_EQ(user->fullName(), c.loads ? "Bea Dough" : "");
        // In the "no file" row there was never a file. In the two unreadable rows a file was
        // written, so false means load deleted it.
        EXPECT_EQ(archiveExists(), c.loads) << "an unreadable archive is removed";
        user->release();
    }
}

TEST(vnFacebookUser, HasValidDataNeedsTheIdAndThreeNonEmptyNames) {
    struct Case {
        const char* name;
        PlistValue::Dict details;
        bool valid;
    };
    const PlistValue::Dict full{{"id", "7"}, {"first_name", "Ada"}, {"last_name", "Crumb"}, {"name", "Ada Crumb"}};
    // without() copies the full record and drops one key. emptied() keeps the key but sets its
    // value to "".
    auto without = [&](const char* key) {
        PlistValue::Dict d = full;
        d.erase(key);
        return d;
    };
    auto emptied = [&](const char* key) {
        PlistValue::Dict d = full;
        d[key] = "";
        return d;
    };
    // A number in place of a name fails just like a missing or empty one, so each name must be a
    // non-empty string.
    const Case cases[] = {
        {"full", full, true},
        {"no id", without("id"), false},
        {"no first name", without("first_name"), false},
        {"empty last name", emptied("last_name"), false},
        {"empty full name", emptied("name"), false},
        {"a number for a name", [&] { PlistValue::Dict d = full; d["first_name"] = 3; return d; }(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vnFacebookUser* user = new vnFacebookUser();
        user->initWithOpenGraphDetails(c.details);
        EXPECT_EQ(user->hasValidData(), c.valid);
        user->release();
    }
}

}  // namespace
