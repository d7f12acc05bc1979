/*
 * Tests resolution-aware file lookup and whole-file loading against a temporary bundle directory.
 * The fixture writes placeholder files into that directory and points the bundle path at it. It
 * saves the content scale factor and device profile and restores them, together with both
 * suffixes, after each test. Because lookup reads that global state, each test installs a device
 * and scale through use() before calling in. Lookup tests are tables checking the full path, the
 * reported resolution type and agreement between overloads. Loading tests check the byte count and
 * contents, and that every failure answers -1 with a null buffer.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Support/CCFileUtils.h"
#include "TempDir.h"
#include "ccMacros.h"
#include "device/DeviceProfile.h"
#include "foundation/AppPaths.h"
#include "foundation/Assert.h"

namespace fs = std::filesystem;

namespace {
// Chooses which device profile use() installs; the scale is set separately.
enum class Device { Phone, Tablet };

// Label used only in SCOPED_TRACE messages, so a failing row names its device.
const char* deviceName(Device d) { return d == Device::Phone ? "phone" : "tablet"; }

// A bundle folder of its own, with the screen scale, device and suffixes put back afterwards.
class FileUtils : public ::testing::Test {
protected:
    // The bundle path is set first so every relative lookup resolves inside the temporary
    // directory. The globals are saved before any test changes them. File contents are irrelevant;
    // only existence matters. Note "odd-hd..gz" with two dots and "sheet.gz" with no such partner,
    // which the lookup table relies on.
    void SetUp() override {
        ns::setBundlePath(bundle_.string());
        savedScale_ = ccContentScaleFactor;
        savedProfile_ = DeviceProfile::current();
        for (const char* f : {"ball.png", "ball-hd.png", "plain.png", "pad.png", "pad-ipad.png", "sheet.pvr.ccz",
                              "sheet-hd.pvr.ccz", "sheet.gz", "odd.gz", "odd-hd..gz", "fonts/a.fnt", "fonts/a-hd.fnt",
                              "fonts/b.fnt"})
            write(f, "x");
    }

    // Suffixes are reset to "-hd" and "-ipad" because ReplacedSuffixesAreUsed changes them and
    // they outlive a single test.
    void TearDown() override {
        ccContentScaleFactor = savedScale_;
        DeviceProfile::set(savedProfile_);
        CCFileUtils::setRetinaDisplaySuffix("-hd");
        CCFileUtils::setiPadSuffix("-ipad");
        ns::setBundlePath("");
    }

    // A tablet always gets the tablet profile, whatever the scale. A phone gets phoneHD only when
    // scale is exactly 2, so Tablet at 2 pairs the tablet profile with scale 2.
    void use(Device device, float scale) {
        if (device == Device::Tablet)
            DeviceProfile::set(DeviceProfile::tablet());
        else
            DeviceProfile::set(scale == 2 ? DeviceProfile::phoneHD() : DeviceProfile::phone());
        ccContentScaleFactor = scale;
    }

    void write(const std::string& rel, const std::string& content) { dir_.write(rel, content); }

    // Results are compared string for string with lookup output, so the joined path is normalised
    // first, e.g. "fonts/a-hd.fnt" becomes <bundle>/fonts/a-hd.fnt.
    std::string inBundle(const std::string& rel) const { return (bundle_ / rel).lexically_normal().string(); }

    // dir_ must stay declared before bundle_, since bundle_ is initialised from dir_.path() in
    // member order.
    TempDir dir_{"zc-bundle"};
    fs::path bundle_ = dir_.path();
    float savedScale_ = 1.0f;
    DeviceProfile savedProfile_;
};

// One lookup row: the screen to install, the path asked for, the path expected back and the
// resolution type expected.
struct LookupCase {
    Device device;
    float scale;
    const char* path;
    const char* expected;  // relative to the bundle, or taken as it stands when !bundled
    // True joins expected onto the bundle via inBundle; false compares it raw, as for files the
    // lookup passes through unchanged.
    bool bundled;
    ccResolutionType type;
};
}  // namespace

// For example, phone at scale 2 turns ball.png into ball-hd.png with the retina type, while
// plain.png has no "-hd" partner and comes back plain with the iPhone type.
TEST_F(FileUtils, FullPathPicksTheVariantForTheScreen) {
    const std::vector<LookupCase> cases = {
        {Device::Phone, 2, "ball.png", "ball-hd.png", true, kCCResolutioniPhoneRetinaDisplay},
        {Device::Phone, 2, "plain.png", "plain.png", true, kCCResolutioniPhone},
        {Device::Phone, 1, "ball.png", "ball.png", true, kCCResolutioniPhone},
        {Device::Phone, 1, "pad.png", "pad.png", true, kCCResolutioniPhone},
        {Device::Tablet, 1, "pad.png", "pad-ipad.png", true, kCCResolutioniPad},
        {Device::Tablet, 1, "plain.png", "plain.png", true, kCCResolutioniPhone},
        {Device::Tablet, 1, "ball.png", "ball.png", true, kCCResolutioniPhone},
        // A tablet at scale 2 looks only for "-hd" files.
        {Device::Tablet, 2, "pad.png", "pad.png", true, kCCResolutioniPhone},
        {Device::Tablet, 2, "ball.png", "ball-hd.png", true, kCCResolutioniPhoneRetinaDisplay},
        // Double extensions take the suffix before the inner one.
        {Device::Phone, 2, "sheet.pvr.ccz", "sheet-hd.pvr.ccz", true, kCCResolutioniPhoneRetinaDisplay},
        {Device::Tablet, 2, "sheet.pvr.ccz", "sheet-hd.pvr.ccz", true, kCCResolutioniPhoneRetinaDisplay},
        // No inner extension: the candidate is sheet-hd..gz, absent, so the plain file.
        {Device::Phone, 2, "sheet.gz", "sheet.gz", true, kCCResolutioniPhone},
        {Device::Phone, 2, "odd.gz", "odd-hd..gz", true, kCCResolutioniPhoneRetinaDisplay},
        // Already suffixed names are not suffixed again.
        {Device::Phone, 2, "ball-hd.png", "ball-hd.png", true, kCCResolutioniPhoneRetinaDisplay},
        {Device::Tablet, 1, "pad-ipad.png", "pad-ipad.png", true, kCCResolutioniPad},
        // Subdirectories of the bundle.
        {Device::Phone, 2, "fonts/a.fnt", "fonts/a-hd.fnt", true, kCCResolutioniPhoneRetinaDisplay},
        {Device::Phone, 1, "fonts/a.fnt", "fonts/a.fnt", true, kCCResolutioniPhone},
        {Device::Phone, 2, "fonts/b.fnt", "fonts/b.fnt", true, kCCResolutioniPhone},
        // Files the bundle does not know are passed on unchanged.
        {Device::Phone, 1, "missing.png", "missing.png", false, kCCResolutioniPhone},
        {Device::Phone, 2, "missing.png", "missing.png", false, kCCResolutioniPhone},
        {Device::Tablet, 1, "nowhere/missing.png", "nowhere/missing.png", false, kCCResolutioniPhone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(deviceName(c.device)) + " scale " + std::to_string(c.scale) + " " + c.path);
        use(c.device, c.scale);
        // Starts at -1 so a call that never writes the type fails the check below.
        ccResolutionType type = -1;
        std::string full = CCFileUtils::fullPathFromRelativePath(c.path, &type);
        EXPECT_EQ(full, c.bundled ? inBundle(c.expected) : std::string(c.expected));
        EXPECT_EQ(type, c.type);
        // The std::string overload without a type pointer must give the same path.
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath(std::string(c.path)), full);
    }
}

// An absolute path that exists still gets its suffixed variant; one that does not exist comes back
// unchanged with the iPhone type.
TEST_F(FileUtils, AbsolutePathsAreUsedDirectly) {
    use(Device::Phone, 2);
    ccResolutionType type = 0;
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath(inBundle("ball.png"), &type), inBundle("ball-hd.png"));
    EXPECT_EQ(type, kCCResolutioniPhoneRetinaDisplay);
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("/no/such/ball.png", &type), "/no/such/ball.png");
    EXPECT_EQ(type, kCCResolutioniPhone);
}

// With the default handler, a null path raises ns::PreconditionFailure carrying the message below,
// on both devices.
TEST_F(FileUtils, NilPathIsAPreconditionFailure) {
    for (Device d : {Device::Phone, Device::Tablet}) {
        use(d, 1);
        try {
            CCFileUtils::fullPathFromRelativePath(static_cast<const char*>(nullptr));
            ADD_FAILURE() << "no precondition failure on " << deviceName(d);
        } catch (const ns::PreconditionFailure& e) {
            EXPECT_EQ(e.text, "CCFileUtils: Invalid path");
        }
    }
    // With the handler returning, the caller gets no path rather than a crash.
    auto previous = ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    // Seeded with 7 so the test sees the function overwrite it with the unknown type.
    ccResolutionType type = 7;
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath(nullptr, &type), "");
    EXPECT_EQ(type, kCCResolutionUnknown);
    // The previous handler is put back so later tests see failures thrown again.
    ns::setAssertionHandler(previous);
}

// Only the suffix active for the current screen is stripped: "-hd" for scale 2, "-ipad" for a
// tablet at scale 1, none for a phone at 1. It acts on the file name alone and removes every
// occurrence, so "/abs-hd/a-hd-hd.png" becomes "/abs-hd/a.png".
TEST_F(FileUtils, RemoveSuffixFromFileStripsTheActiveSuffix) {
    struct Case {
        Device device;
        float scale;
        const char* path;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {Device::Phone, 2, "dir/ball-hd.png", "dir/ball.png"},
        {Device::Phone, 2, "dir/ball.png", "dir/ball.png"},
        {Device::Phone, 2, "dir-hd/ball.png", "dir-hd/ball.png"},  // folders are left alone
        {Device::Phone, 2, "/abs-hd/a-hd-hd.png", "/abs-hd/a.png"},  // every occurrence in the name
        {Device::Phone, 2, "ball-ipad.png", "ball-ipad.png"},
        {Device::Phone, 1, "dir/ball-hd.png", "dir/ball-hd.png"},
        {Device::Tablet, 1, "dir/ball-ipad.png", "dir/ball.png"},
        {Device::Tablet, 1, "dir/ball-hd.png", "dir/ball-hd.png"},
        {Device::Tablet, 2, "ball-hd.png", "ball.png"},
        {Device::Tablet, 2, "ball-ipad.png", "ball-ipad.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(deviceName(c.device)) + " scale " + std::to_string(c.scale) + " " + c.path);
        use(c.device, c.scale);
        EXPECT_EQ(CCFileUtils::removeSuffixFromFile(c.path), c.expected);
    }
}

// getPathForSuffix answers the suffixed path if that file exists and "" if not; an empty suffix
// returns the path itself.
TEST_F(FileUtils, SuffixHelpers) {
    EXPECT_EQ(CCFileUtils::getPathForSuffix(inBundle("ball.png"), ""), inBundle("ball.png"));
    EXPECT_EQ(CCFileUtils::getPathForSuffix(inBundle("plain.png"), "-hd"), "");
    EXPECT_EQ(CCFileUtils::getPathForSuffix(inBundle("pad.png"), "-ipad"), inBundle("pad-ipad.png"));
    EXPECT_EQ(CCFileUtils::removeSuffixFromPath("", "a-hd.png"), "a-hd.png");
    EXPECT_EQ(CCFileUtils::removeSuffixFromPath("-hd", "a-hd.png"), "a.png");

    // The existence helpers give the same answers on both devices and accept relative and absolute
    // paths.
    for (Device d : {Device::Phone, Device::Tablet}) {
        SCOPED_TRACE(deviceName(d));
        use(d, 1);
        EXPECT_TRUE(CCFileUtils::retinaDisplayFileExistsAtPath("ball.png"));
        EXPECT_TRUE(CCFileUtils::retinaDisplayFileExistsAtPath(inBundle("fonts/a.fnt")));
        EXPECT_FALSE(CCFileUtils::retinaDisplayFileExistsAtPath("plain.png"));
        EXPECT_TRUE(CCFileUtils::iPadFileExistsAtPath("pad.png"));
        EXPECT_FALSE(CCFileUtils::iPadFileExistsAtPath("ball.png"));
        EXPECT_TRUE(CCFileUtils::fileExistsAtPathWithSuffix("sheet.pvr.ccz", "-hd"));
    }
}

TEST_F(FileUtils, ReplacedSuffixesAreUsed) {
    write("logo@2x.png", "x");
    write("logo~pad.png", "x");
    write("logo.png", "x");
    CCFileUtils::setRetinaDisplaySuffix("@2x");
    CCFileUtils::setiPadSuffix("~pad");
    ccResolutionType type = 0;
    use(Device::Phone, 2);
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("logo.png", &type), inBundle("logo@2x.png"));
    EXPECT_EQ(CCFileUtils::removeSuffixFromFile("logo@2x.png"), "logo.png");
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("ball.png", &type), inBundle("ball.png"));
    use(Device::Tablet, 1);
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("logo.png", &type), inBundle("logo~pad.png"));
    EXPECT_EQ(type, kCCResolutioniPad);
}

namespace {
// Fails every allocation, to reach the out-of-memory path.
void* failingMalloc(size_t) { return nullptr; }
}  // namespace

// The content holds an embedded NUL and is built with an explicit length, so all 11 bytes count.
// Each case is run under both devices, and the results must match.
TEST_F(FileUtils, LoadFileIntoMemory) {
    const std::string content("hello\0world", 11);
    write("data.bin", content);
    write("empty.bin", "");
    fs::create_directories(bundle_ / "folder");

    struct Case {
        const char* name;
        std::string path;
        long expected;
    };
    const std::vector<Case> cases = {
        {"regular file", inBundle("data.bin"), 11},
        {"empty file", inBundle("empty.bin"), 0},
        {"missing file", inBundle("nothing.bin"), -1},
        {"directory", inBundle("folder"), -1},
    };
    for (Device d : {Device::Phone, Device::Tablet}) {
        use(d, d == Device::Phone ? 2.0f : 1.0f);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(deviceName(d)) + " " + c.name);
            // The buffer points at itself, a non-null sentinel, so the test can tell whether a
            // failure writes nullptr back.
            unsigned char* buffer = reinterpret_cast<unsigned char*>(&buffer);  // must be overwritten
            long n = ccLoadFileIntoMemory(c.path.c_str(), &buffer);
            EXPECT_EQ(n, c.expected);
            if (n < 0) {
                EXPECT_EQ(buffer, nullptr);
            } else {
                // Even a 0-byte file must yield a non-null buffer; substr(0, 0) then compares
                // against "".
                ASSERT_NE(buffer, nullptr);
                EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), n), content.substr(0, n));
                // The caller owns the buffer and releases it with std::free.
                std::free(buffer);
            }
        }
    }
}

// Each failure below starts from the self-pointing sentinel and must leave the buffer null.
TEST_F(FileUtils, LoadFileFailuresLeaveNothingAllocated) {
    write("data.bin", "abc");
    unsigned char* buffer = nullptr;

    // Out of memory.
    auto previous = ccLoadFileSetMallocFunction(failingMalloc);
    buffer = reinterpret_cast<unsigned char*>(&buffer);
    // The replacement allocator returns nullptr, forcing the out-of-memory path; the previous
    // allocator is restored right after.
    EXPECT_EQ(ccLoadFileIntoMemory(inBundle("data.bin").c_str(), &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    ccLoadFileSetMallocFunction(previous);

    // A pipe cannot be measured.
    int fds[2];
    // Three bytes are written so the read end has data, yet its size cannot be taken in advance,
    // so loading answers -1.
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(::write(fds[1], "abc", 3), 3);
    // The read end is opened by name through the Linux /proc file-descriptor links.
    std::string pipePath = "/proc/self/fd/" + std::to_string(fds[0]);
    buffer = reinterpret_cast<unsigned char*>(&buffer);
    EXPECT_EQ(ccLoadFileIntoMemory(pipePath.c_str(), &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
    close(fds[0]);
    close(fds[1]);

    // Null path.
    buffer = reinterpret_cast<unsigned char*>(&buffer);
    // A null path answers -1 without any precondition failure, unlike a null out pointer.
    EXPECT_EQ(ccLoadFileIntoMemory(nullptr, &buffer), -1);
    EXPECT_EQ(buffer, nullptr);
}

// Such a file reports a size of 4096 in stat but yields fewer bytes when read; the loader must
// treat the mismatch as failure.
TEST_F(FileUtils, LoadFileShortReadAnswersMinusOne) {
    // Kernel attribute files report a page as their size but hold a few bytes.
    const char* candidates[] = {"/sys/devices/system/cpu/online", "/sys/kernel/mm/transparent_hugepage/enabled",
                                "/sys/kernel/address_bits"};
    for (const char* path : candidates) {
        struct stat st {};
        // Candidates that are missing or report some other size are skipped; only the first match
        // is tested, and the test is skipped if none matches.
        if (stat(path, &st) != 0 || st.st_size != 4096) continue;
        unsigned char* buffer = reinterpret_cast<unsigned char*>(&buffer);
        EXPECT_EQ(ccLoadFileIntoMemory(path, &buffer), -1) << path;
        EXPECT_EQ(buffer, nullptr);
        return;
    }
    GTEST_SKIP() << "no kernel attribute file to read";
}

TEST_F(FileUtils, NilOutPointerIsAPreconditionFailure) {
    write("data.bin", "abc");
    try {
        ccLoadFileIntoMemory(inBundle("data.bin").c_str(), nullptr);
        ADD_FAILURE() << "no precondition failure";
    } catch (const ns::PreconditionFailure& e) {
        EXPECT_EQ(e.text, "ccLoadFileIntoMemory: invalid 'out' parameter");
        // The function field holds the full signature text, including the NSInteger return type.
        EXPECT_EQ(e.function, "NSInteger ccLoadFileIntoMemory(const char *, unsigned char **)");
    }
    // With a returning handler the call goes on and answers -1 instead of writing through the null
    // pointer.
    auto previous = ns::setAssertionHandler([](const char*, const char*, int, const std::string&) {});
    EXPECT_EQ(ccLoadFileIntoMemory(inBundle("data.bin").c_str(), nullptr), -1);
    ns::setAssertionHandler(previous);
}
