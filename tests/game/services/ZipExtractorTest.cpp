// Unpacking downloaded archives: good ones land (replacing what is there),
// every hostile kind is refused with nothing written anywhere.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "FileBytes.h"
#include "TempDir.h"
#include "ZipBuilder.h"
#include "services/ZipExtractor.h"

namespace fs = std::filesystem;

namespace {


// Every path under the folder (links listed, not followed), relative to it.
std::set<std::string> tree(const fs::path& root) {
    // The set is sorted and compares by value, so two snapshots taken before and after an
    // extraction are equal exactly when no path under the root was added or removed; file contents
    // are not compared. The root must exist, since the iterator's constructor throws otherwise.
    std::set<std::string> paths;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
        paths.insert(fs::relative(it->path(), root).string());
    return paths;
}

// Each test gets a fresh home from TempDir, so nothing one test writes is seen by the next.
class ZipExtractorTest : public ::testing::Test {
protected:
    // The archive and the staging area sit beside the target, all in one home.
    std::string asset() const { return home.at("Caches/Asset"); }
    std::string temp() const { return home.at("Caches/Temp"); }
    std::string archive(const std::string& bytes) const { return home.write("Caches/Download/p.zip", bytes); }
    ZipExtractor::Result extract(const std::string& bytes, const ZipExtractor::Limits& limits = {}) {
        return ZipExtractor::extract(archive(bytes), asset(), temp(), limits);
    }
    // Extracts whatever archive() wrote last, which lets a loop write the archive first and take
    // its snapshot with the archive already in it.
    ZipExtractor::Result extractArchive(const ZipExtractor::Limits& limits = {}) {
        return ZipExtractor::extract(home.at("Caches/Download/p.zip"), asset(), temp(), limits);
    }

    // home is declared before made, so it is constructed first; made's initialiser creates the
    // Asset and Temp folders inside it and would act on an unbuilt object if the two were swapped.
    TempDir home{"zc-zip"};
    // The folders the download manager keeps.
    bool made = fs::create_directories(home.at("Caches/Asset")) && fs::create_directories(home.at("Caches/Temp"));
};

// A name passes only when it is relative, uses forward slashes and every component is a real name:
// "a..b.png" passes because ".." counts only as a whole component, while "./a.png" and "a//b.png"
// fail on their "." and empty components.
TEST(ZipEntryNameTest, OnlyRelativeNamesThatStayInsideAreSafe) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a.png", true},           {"Sprites/a@hd.png", true}, {"a..b.png", true},
        {"", false},               {"../a.png", false},        {"Sprites/../../a.png", false},
        {"Sprites/..", false},     {"/etc/passwd", false},     {"C:/a.png", false},
        {"c:a.png", false},        {"..\\a.png", false},       {"Sprites\\a.png", false},
        {"./a.png", false},        {"a//b.png", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ZipExtractor::isSafeEntryName(c.name), c.safe) << c.name;
    // The length argument keeps the embedded NUL; passed as a C string the name would end at "a"
    // and pass.
    EXPECT_FALSE(ZipExtractor::isSafeEntryName(std::string("a\0b", 3)));
}

TEST_F(ZipExtractorTest, AGoodArchiveLandsWithItsFoldersAndReplacesFilesAlreadyThere) {
    // Two files exist before the run: old.png is overwritten by the archive's entry, while
    // keep.png is not in the archive and must survive.
    home.write("Caches/Asset/Sprites/old.png", "old");
    home.write("Caches/Asset/keep.png", "keep");
    std::string zip = ZipBuilder()
                          .add("dough5.png", "PNG5")
                          .folder("Sprites/")
                          .add("Sprites/old.png", "new")
                          .deflated("Sprites/deep/sheet.plist", std::string(5000, 'x'))
                          .bytes();
    ZipExtractor::Unpacked unpacked;
    ASSERT_EQ(ZipExtractor::extract(archive(zip), asset(), temp(), {}, &unpacked), ZipExtractor::Result::Ok);
    EXPECT_EQ(readFileText(asset() + "/dough5.png"), "PNG5");
    constexpr uint64_t kBlock = ZipExtractor::kDiskBlock;
    // Worked count: dough5.png (4 bytes) and Sprites/old.png (3 bytes) take one block each, the
    // 5000-byte plist rounds up to two, and Sprites/deep/ is the one folder made; Sprites/ already
    // existed, so it costs nothing.
    EXPECT_EQ(unpacked.diskBytes, kBlock + kBlock + 2 * kBlock + kBlock) << "a block at least a file, and the folder made";
    EXPECT_EQ(std::set<std::string>(unpacked.files.begin(), unpacked.files.end()),
              (std::set<std::string>{"dough5.png", "Sprites/old.png", "Sprites/deep/sheet.plist"}));
    // Sprites/old.png is in files but not in created because it replaced a file already there;
    // Sprites/ is absent for the same reason, while Sprites/deep/ keeps its trailing slash as a
    // folder.
    EXPECT_EQ(std::set<std::string>(unpacked.created.begin(), unpacked.created.end()),
              (std::set<std::string>{"dough5.png", "Sprites/deep/", "Sprites/deep/sheet.plist"}))
        << "what was there before is not the archive's";
    EXPECT_EQ(readFileText(asset() + "/Sprites/old.png"), "new");
    EXPECT_EQ(readFileText(asset() + "/Sprites/deep/sheet.plist"), std::string(5000, 'x'));
    EXPECT_EQ(readFileText(asset() + "/keep.png"), "keep");
    EXPECT_TRUE(tree(temp()).empty()) << "the staging folder is gone";
}

TEST_F(ZipExtractorTest, AHostileArchiveIsRefusedWholeAndWritesNothing) {
    // With entries capped at 1000 bytes and the total at 1500, "one entry too big" fails on its
    // 5000 bytes and "all entries too big together" on 900 + 900 = 1800, although each of those
    // two is under the per-entry cap.
    ZipExtractor::Limits small;
    small.maxEntryBytes = 1000;
    small.maxTotalBytes = 1500;
    using R = ZipExtractor::Result;
    // Several cases put a good entry before the bad one, so the unchanged tree proves the good
    // entry is not kept either; in the last case the refusal comes from the disk rather than from
    // the name check, yet "x" must not remain. The device entry's mode 020644 carries the
    // character-device type bits.
    struct Case {
        const char* what;
        std::string zip;
        R expected;
    } cases[] = {
        {"climbs out", ZipBuilder().add("good.png", "g").add("../evil.png", "e").bytes(), R::UnsafeEntry},
        {"climbs out of a folder", ZipBuilder().add("a/../../evil.png", "e").bytes(), R::UnsafeEntry},
        {"absolute", ZipBuilder().add("good.png", "g").add("/tmp/evil.png", "e").bytes(), R::UnsafeEntry},
        {"drive letter", ZipBuilder().add("C:/evil.png", "e").bytes(), R::UnsafeEntry},
        {"backslashes", ZipBuilder().add("..\\evil.png", "e").bytes(), R::UnsafeEntry},
        {"symlink", ZipBuilder().add("good.png", "g").symlink("link.png", "/etc/passwd").bytes(), R::UnsafeEntry},
        {"symlink then a file through it",
         ZipBuilder().symlink("dir", "/tmp").add("dir/evil.png", "e").bytes(), R::UnsafeEntry},
        {"device entry", ZipBuilder().entry({"dev", "", false, 020644, {}}).bytes(), R::UnsafeEntry},
        {"one entry too big", ZipBuilder().deflated("big.bin", std::string(5000, '\0')).bytes(), R::TooLarge},
        {"all entries too big together",
         ZipBuilder().deflated("a.bin", std::string(900, 'a')).deflated("b.bin", std::string(900, 'b')).bytes(),
         R::TooLarge},
        {"size that lies", ZipBuilder().entry({"lie.bin", std::string(4000, 'z'), true, 0100644, 10u}).bytes(),
         R::Corrupt},
        {"damaged data", [] {
             // The first "bbbbbbbb" is the stored data of b.png, since its headers hold only the
             // name "b.png", so one byte of content changes while every size in the archive stays
             // right.
             std::string z = ZipBuilder().add("good.png", "g").add("b.png", "bbbbbbbb").bytes();
             z[z.find("bbbbbbbb")] = 'X';
             return z;
         }(), R::Corrupt},
        {"compressed data that ends early", [] {
             std::string z = ZipBuilder().add("good.png", "g").deflated("b.png", std::string(800, 'q')).bytes();
             // Local headers precede the central directory, so the first "b.png" is the local
             // header's name; two bytes past its end lie in the deflated stream, and flipping bits
             // there leaves the declared sizes untouched.
             z[z.find("b.png") + 5 + 2] ^= 0x55;  // into the compressed bytes
             return z;
         }(), R::Corrupt},
        {"not a zip", std::string("\x89PNG\r\n\x1a\n not an archive at all"), R::CannotOpen},
        {"cut short", ZipBuilder().add("a.png", "aaaa").bytes().substr(0, 20), R::CannotOpen},
        {"a file where a folder goes", ZipBuilder().add("x", "file").add("x/y.png", "y").bytes(), R::WriteFailed},
    };
    // The archive is written before the snapshot, so it is part of "before"; the comparison covers
    // the whole home, Asset, Temp and Download alike.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        archive(c.zip);
        std::set<std::string> before = tree(home.path());
        EXPECT_EQ(extractArchive(small), c.expected);
        std::set<std::string> after = tree(home.path());
        EXPECT_EQ(after, before) << "something was written";
        // The absolute entry and the link to "/tmp" aim outside home, so the system temporary
        // folder is checked as well.
        EXPECT_FALSE(fs::exists(fs::temp_directory_path() / "evil.png"));
    }
}

// The room is what the entries take on disk: a file its size rounded up to a
// block, at least one, and a folder not already there a block.
TEST_F(ZipExtractorTest, AnArchiveGetsNoMoreThanTheRoomLeftForIt) {
    constexpr uint64_t kBlock = ZipExtractor::kDiskBlock;
    ZipExtractor::Limits limits;
    limits.maxEntryBytes = 4000;
    // Both caps sit above this archive's 3002 bytes, so only the room decides the first rows.
    limits.maxTotalBytes = 6000;
    using R = ZipExtractor::Result;
    // a.png (2 bytes) and the 3000-byte b.bin take one block each and the new Sprites folder a
    // third, so this archive needs 3 blocks, or 2 when Sprites is already there.
    std::string zip = ZipBuilder().add("a.png", "aa").deflated("Sprites/b.bin", std::string(3000, '\0')).bytes();
    using Tiny = ZipBuilder::Tiny;
    // tiny builds 100 entries under the prefix "t"; each is charged one block, whether a one-byte
    // file, an empty file or an empty folder, so each kind needs exactly 100 blocks.
    auto tiny = [](Tiny kind) { return ZipBuilder().tiny("t", 100, kind).bytes(); };
    struct Case {
        const char* what;
        std::string zip;
        bool spritesThere;
        uint64_t room;
        R expected;
    } cases[] = {
        {"two files in a new folder", zip, false, 0, R::NoRoom},
        {"two files in a new folder", zip, false, 3 * kBlock - 1, R::NoRoom},
        {"two files in a new folder", zip, false, 3 * kBlock, R::Ok},
        {"two files in a new folder", zip, false, 1u << 30, R::Ok},
        {"two files in a folder already there", zip, true, 2 * kBlock - 1, R::NoRoom},
        {"two files in a folder already there", zip, true, 2 * kBlock, R::Ok},
        {"100 one-byte files", tiny(Tiny::OneByteFiles), false, 100 * kBlock - 1, R::NoRoom},
        {"100 one-byte files", tiny(Tiny::OneByteFiles), false, 100 * kBlock, R::Ok},
        {"100 empty files", tiny(Tiny::EmptyFiles), false, 100 * kBlock - 1, R::NoRoom},
        {"100 empty files", tiny(Tiny::EmptyFiles), false, 100 * kBlock, R::Ok},
        {"100 empty folders", tiny(Tiny::EmptyFolders), false, 100 * kBlock - 1, R::NoRoom},
        {"100 empty folders", tiny(Tiny::EmptyFolders), false, 100 * kBlock, R::Ok},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", room " << c.room);
        archive(c.zip);
        // Rebuilding Asset for each row keeps folders made by an earlier Ok row from lowering the
        // next row's charge.
        fs::remove_all(asset());
        fs::create_directories(asset());
        if (c.spritesThere) fs::create_directories(asset() + "/Sprites");
        std::set<std::string> before = tree(home.path());
        // limits is shared by all rows, so each sets its own room before extracting.
        limits.room = c.room;
        ZipExtractor::Unpacked unpacked;
        EXPECT_EQ(ZipExtractor::extract(home.at("Caches/Download/p.zip"), asset(), temp(), limits, &unpacked),
                  c.expected);
        if (c.expected != R::Ok) {
            EXPECT_EQ(tree(home.path()), before) << "something was written";
            continue;
        }
        EXPECT_LE(unpacked.diskBytes, c.room);
        // What the disk really gave the new entries is no more than they were charged.
        uint64_t used = 0;
        // Sprites is skipped only when the row made it beforehand, since then it was not charged;
        // every other path under Asset is new.
        for (const std::string& p : tree(asset()))
            if (!(c.spritesThere && p == "Sprites")) used += diskUsage(asset() + "/" + p);
        EXPECT_LE(used, unpacked.diskBytes);
    }
    // Its own limits come first: an archive over them is too large whatever the room.
    limits.room = 1;
    // A room of 1 byte would refuse this too, but the 5000-byte entry is over maxEntryBytes
    // (4000), and that verdict wins.
    archive(ZipBuilder().deflated("big.bin", std::string(5000, '\0')).bytes());
    EXPECT_EQ(extractArchive(limits), R::TooLarge);
}

// The room is weighed against the sizes the archive declares, before its
// bytes reach the disk: with files capped well below what the archive holds,
// the refusal still comes as no room, never as a failed write.
TEST_F(ZipExtractorTest, TheRoomIsKeptBeforeTheBytesAreWritten) {
    // With the threadsafe style the death test's child re-runs the test binary instead of forking
    // the current process, so it starts with a single thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The 8 MiB of zeros deflate to a small archive, so the file on disk is small while its
    // unpacked size is far past both the 64 KiB room and the 1 MiB file cap.
    archive(ZipBuilder().add("a.png", "aa").deflated("zeros.bin", std::string(8u << 20, '\0')).bytes());
    ZipExtractor::Limits limits;
    limits.room = 64u << 10;
    // Runs only in the child: the size cap makes any write past 1 MiB fail, and std::_Exit hands
    // back the Result as the exit code without running destructors or exit handlers.
    auto underAFileCap = [&] {
        rlimit cap = {1u << 20, 1u << 20};
        setrlimit(RLIMIT_FSIZE, &cap);
        signal(SIGXFSZ, SIG_IGN);  // a write past the cap fails instead of ending the process
        std::_Exit(int(extractArchive(limits)));
    };
    // Expecting NoRoom shows the refusal came from the declared sizes, before zeros.bin could be
    // written up to the cap.
    EXPECT_EXIT(underAFileCap(), ::testing::ExitedWithCode(int(ZipExtractor::Result::NoRoom)), "");
}

TEST_F(ZipExtractorTest, AnArchiveIsRefusedWhereItsFolderWouldReplaceAFileOrALinkInTheTarget) {
    // Sprites exists as a plain file and Linked as a link to a folder outside Asset, so each
    // archive needs a folder where a non-folder stands.
    home.write("Caches/Asset/Sprites", "a file, not a folder");
    fs::create_directories(home.at("outside"));
    fs::create_symlink(home.at("outside"), home.at("Caches/Asset/Linked"));
    for (const char* name : {"Sprites/a.png", "Linked/a.png"}) {
        SCOPED_TRACE(name);
        archive(ZipBuilder().add("top.png", "t").add(name, "a").bytes());
        std::set<std::string> before = tree(home.path());
        // top.png comes first in each archive, and the unchanged tree shows it was not kept once
        // the second entry failed.
        EXPECT_EQ(extractArchive(), ZipExtractor::Result::WriteFailed);
        EXPECT_EQ(tree(home.path()), before);
    }
    // The link was not followed: nothing reached the folder it points to.
    EXPECT_TRUE(fs::is_empty(home.at("outside")));
}

}  // namespace
