/*
 * Exercises NSFileManager and the ns whole-file helpers on a fresh temporary folder for each test.
 * The helpers cover existence and kind, creating folders, copying, moving and removing, sorted
 * listings, attributes, whole-file reads and atomic writes. The fixture resolves relative names
 * through at(). read() turns a failed read into "<unreadable>", so a missing file shows as a
 * mismatched string instead of stopping the test. Failing calls are expected to return false,
 * nullopt or an empty list, and to fill the optional error string when one is passed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "TempDir.h"
#include "foundation/NSFileManager.h"

namespace fs = std::filesystem;

namespace {
class FileManager : public ::testing::Test {
protected:
    std::string at(const std::string& rel) const { return dir_.at(rel); }
    void write(const std::string& rel, const std::string& text) const { dir_.write(rel, text); }
    std::string read(const std::string& rel) const {
        std::vector<uint8_t> bytes;
        return ns::readFile(at(rel), bytes) ? std::string(bytes.begin(), bytes.end()) : "<unreadable>";
    }
    static NSFileManager& fm() { return NSFileManager::defaultManager(); }

    // Members are initialised in declaration order, so root_ must come after dir_, because it
    // reads dir_.path().
    TempDir dir_{"zc-files"};
    fs::path root_ = dir_.path();
};
}  // namespace

TEST_F(FileManager, ExistenceAndKind) {
    write("a.txt", "x");
    // isDir starts true, so the check after the missing path shows that fileExistsAtPath sets it
    // to false instead of leaving it alone.
    bool isDir = true;
    EXPECT_TRUE(fm().fileExistsAtPath(at("a.txt"), &isDir));
    EXPECT_FALSE(isDir);
    EXPECT_TRUE(fm().fileExistsAtPath(root_.string(), &isDir));
    EXPECT_TRUE(isDir);
    EXPECT_FALSE(fm().fileExistsAtPath(at("none"), &isDir));
    EXPECT_FALSE(isDir);
    EXPECT_FALSE(fm().fileExistsAtPath(""));
}

TEST_F(FileManager, CreateDirectory) {
    std::string error;
    // Without intermediate folders, a path whose parent a/b does not exist fails and writes an
    // error message.
    EXPECT_FALSE(fm().createDirectoryAtPath(at("a/b/c"), false, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fm().createDirectoryAtPath(at("a/b/c"), true));
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    // An existing folder is fine only when intermediate folders are allowed.
    EXPECT_TRUE(fm().createDirectoryAtPath(at("a/b/c"), true));
    EXPECT_FALSE(fm().createDirectoryAtPath(at("a/b/c"), false));
    EXPECT_TRUE(fm().createDirectoryAtPath(at("a/d"), false));
    write("file", "x");
    // A regular file at the path, or used as a parent, blocks creation even when intermediate
    // folders are allowed.
    EXPECT_FALSE(fm().createDirectoryAtPath(at("file"), true));
    EXPECT_FALSE(fm().createDirectoryAtPath(at("file/sub"), true));
}

TEST_F(FileManager, CopyMoveAndRemove) {
    write("src/one.txt", "1");
    write("src/deep/two.txt", "22");
    // Copying is recursive: the nested deep/two.txt arrives, and the source stays as it was.
    ASSERT_TRUE(fm().copyItemAtPath(at("src"), at("copy")));
    EXPECT_EQ(read("copy/deep/two.txt"), "22");
    EXPECT_EQ(read("src/one.txt"), "1");

    // Copying or moving onto an existing item fails and changes nothing.
    write("other.txt", "other");
    std::string error;
    EXPECT_FALSE(fm().copyItemAtPath(at("src/one.txt"), at("other.txt"), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(fm().moveItemAtPath(at("src/one.txt"), at("other.txt")));
    EXPECT_EQ(read("other.txt"), "other");
    EXPECT_EQ(read("src/one.txt"), "1");

    // Moving a whole folder leaves nothing at the old path and keeps its nested files.
    ASSERT_TRUE(fm().moveItemAtPath(at("src"), at("moved")));
    EXPECT_FALSE(fs::exists(at("src")));
    EXPECT_EQ(read("moved/deep/two.txt"), "22");

    EXPECT_TRUE(fm().removeItemAtPath(at("moved")));
    EXPECT_FALSE(fs::exists(at("moved")));
    // Removing an item that is already gone fails and reports an error.
    EXPECT_FALSE(fm().removeItemAtPath(at("moved"), &error));
    EXPECT_FALSE(fm().copyItemAtPath(at("none"), at("x")));
    EXPECT_FALSE(fm().moveItemAtPath(at("none"), at("x")));
}

TEST_F(FileManager, ContentsAreSortedNames) {
    write("dir/b.png", "");
    write("dir/a.png", "");
    write("dir/sub/c.png", "");
    // The listing gives bare names sorted by name. A subfolder is named but not descended into, so
    // c.png does not appear.
    EXPECT_EQ(fm().contentsOfDirectoryAtPath(at("dir")), (std::vector<std::string>{"a.png", "b.png", "sub"}));
    std::string error;
    // Listing a regular file fails with an error. A missing folder gives an empty list.
    EXPECT_TRUE(fm().contentsOfDirectoryAtPath(at("dir/a.png"), &error).empty());
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fm().contentsOfDirectoryAtPath(at("none")).empty());
}

TEST_F(FileManager, Attributes) {
    write("f.bin", "12345");
    // The first timespec is the access time and the second is the modification time. The second
    // sets 1300000000 s plus 500000000 ns, which the attributes report as 1300000000.5 seconds.
    struct timespec times[2] = {{1300000000, 0}, {1300000000, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, at("f.bin").c_str(), times, 0), 0);
    auto a = fm().attributesOfItemAtPath(at("f.bin"));
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->size, 5u);
    EXPECT_FALSE(a->isDirectory);
    EXPECT_DOUBLE_EQ(a->modificationDate, 1300000000.5);
    auto d = fm().attributesOfItemAtPath(root_.string());
    ASSERT_TRUE(d.has_value());
    EXPECT_TRUE(d->isDirectory);
    std::string error;
    EXPECT_FALSE(fm().attributesOfItemAtPath(at("none"), &error).has_value());
    EXPECT_FALSE(error.empty());
}

TEST_F(FileManager, ReadWholeFiles) {
    // bytes starts with one element, the value 9. The empty result after the failed read therefore
    // shows that readFile clears its output when it fails.
    std::vector<uint8_t> bytes{9};
    EXPECT_FALSE(ns::readFile(at("none"), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(ns::readFile(root_.string(), bytes));  // a folder is no file
    write("empty", "");
    // An empty file is read successfully and gives zero bytes, which differs from the failure
    // above.
    EXPECT_TRUE(ns::readFile(at("empty"), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(FileManager, AtomicWriteReplacesOrLeavesTheOldFile) {
    // The payload includes 0 and 255, so the round trip shows the write is byte-exact.
    std::vector<uint8_t> payload{0, 1, 2, 255};
    ASSERT_TRUE(ns::writeFileAtomically(at("save.dat"), payload));
    std::vector<uint8_t> back;
    ASSERT_TRUE(ns::readFile(at("save.dat"), back));
    EXPECT_EQ(back, payload);
    ASSERT_TRUE(ns::writeFileAtomically(at("save.dat"), std::string("new")));
    EXPECT_EQ(read("save.dat"), "new");
    struct stat st {};
    ASSERT_EQ(stat(at("save.dat").c_str(), &st), 0);
    // A file created by the atomic write gets permission bits 0644.
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A write that cannot complete leaves what was there and no temporary file.
    write("busy/inside.txt", "keep");
    // The target is a non-empty folder, so it cannot be replaced. The folder and its contents must
    // survive.
    EXPECT_FALSE(ns::writeFileAtomically(at("busy"), std::string("x")));
    EXPECT_EQ(read("busy/inside.txt"), "keep");
    EXPECT_FALSE(ns::writeFileAtomically(at("no/folder/f"), std::string("x")));
    // The root holds only busy and save.dat, so neither failed write left a temporary file behind.
    EXPECT_EQ(fm().contentsOfDirectoryAtPath(root_.string()), (std::vector<std::string>{"busy", "save.dat"}));
}
