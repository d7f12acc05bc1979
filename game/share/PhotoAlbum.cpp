/*
 * Chooses the folder for saved pictures and writes PNG bytes there as new files. picturesDirectory
 * prefers a named application home, then the folder reported by xdg-user-dir through xdgPictures,
 * then $HOME/Pictures. savePNG makes the folder, tries timestamped names with exclusive creation,
 * writes through writeAll and removes any file it could not finish.
 */
#include "share/PhotoAlbum.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"

extern char** environ;

namespace {

std::string home() {
    const char* h = std::getenv("HOME");
    return h ? std::string(h) : std::string();
}

// Runs `xdg-user-dir PICTURES` without a shell; empty when it is missing or fails.
std::string xdgPictures() {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // In the child, stdout becomes the pipe's write end, its copy of the read end is closed, and
    // stderr goes to /dev/null.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char arg0[] = "xdg-user-dir";
    char arg1[] = "PICTURES";
    char* argv[] = {arg0, arg1, nullptr};
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, "xdg-user-dir", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must be closed before reading, or read would never see end of file
    // while the parent itself holds the pipe open.
    close(fds[1]);
    std::string out;
    if (rc == 0) {
        char buf[512];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
            if (n > 0) out.append(buf, size_t(n));
    }
    close(fds[0]);
    // A failed spawn started no child, so there is nothing to wait for.
    if (rc != 0) return {};
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A nonzero exit or a child ended by a signal counts as no answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool writeAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // Short writes continue from where they stopped; a zero-byte write or any error other than
        // EINTR ends the loop as a failure.
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::string PhotoAlbum::picturesDirectory() {
    if (std::string named = ns::namedAppHomePath(); !named.empty()) return named + "/Pictures";
    const std::string h = home();
    std::string dir = xdgPictures();
    // The program answers the home folder itself when no pictures folder is set.
    if (!dir.empty() && dir.front() == '/' && std::filesystem::path(dir) != std::filesystem::path(h)) return dir;
    if (h.empty()) return {};
    return h + "/Pictures";
}

bool PhotoAlbum::savePNG(const std::vector<uint8_t>& png, std::string* savedPath) {
    if (png.empty()) {
        NSLog("PhotoAlbum: no picture to save");
        return false;
    }
    const std::string dir = picturesDirectory();
    if (dir.empty()) {
        NSLog("PhotoAlbum: no pictures folder");
        return false;
    }
    std::error_code ec;
    // The error code keeps create_directories from throwing; the folder is then checked directly,
    // which also accepts one that already existed.
    std::filesystem::create_directories(dir, ec);
    if (!std::filesystem::is_directory(dir)) {
        NSLog("PhotoAlbum: cannot make %s", dir.c_str());
        return false;
    }
    const long stamp = long(std::time(nullptr));
    // With a stamp of 12345 the names tried are Cookie-12345.png, then Cookie-12345-1.png, up to
    // Cookie-12345-999.png.
    for (int i = 0; i < 1000; ++i) {
        std::string path = dir + "/Cookie-" + std::to_string(stamp) + (i ? "-" + std::to_string(i) : "") + ".png";
        // O_EXCL makes open fail with EEXIST when the name is taken, so no existing file is
        // overwritten, even one created between tries.
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            NSLog("PhotoAlbum: cannot write %s", path.c_str());
            return false;
        }
        bool ok = writeAll(fd, png);
        // The close result counts too, and is taken after writeAll so the descriptor is closed
        // whether or not the write worked.
        ok = (close(fd) == 0) && ok;
        if (!ok) {
            // A partly written file is removed, so the album holds only whole pictures.
            unlink(path.c_str());
            NSLog("PhotoAlbum: writing %s failed", path.c_str());
            return false;
        }
        if (savedPath) *savedPath = path;
        return true;
    }
    NSLog("PhotoAlbum: no free name in %s", dir.c_str());
    return false;
}
