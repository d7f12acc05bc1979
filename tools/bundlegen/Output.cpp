/*
 * Holds the bundle folder in one function-local string, turns names into paths under it, and
 * writes every file by filling "<path>.tmp" and then renaming it over the target. copyFile reads
 * its source whole and goes through the same writer. runJobs hands out job indices from one atomic
 * counter to a pool that includes the calling thread, and it gathers the messages of the jobs that
 * threw instead of stopping at the first one.
 */
#include "Output.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace bundlegen {

namespace {
std::string& dirStorage() {
    static std::string dir;
    return dir;
}
}  // namespace

void setOutputDir(const std::string& dir) { dirStorage() = dir; }
const std::string& outputDir() { return dirStorage(); }

// Example: with outputDir "out" and the name "sheets/menu.plist", this creates "out/sheets" and
// answers "out/sheets/menu.plist"; create_directories throws when it cannot create the folder.
std::string outputPath(const std::string& name) {
    fs::path p = fs::path(outputDir()) / name;
    fs::create_directories(p.parent_path());
    return p.string();
}

void writeFile(const std::string& path, std::string_view bytes) {
    std::string tmp = path + ".tmp";
    {
        // The inner scope closes the stream before the rename, so every byte is already under the
        // temporary name when it moves.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error("cannot open " + tmp + " for writing");
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) throw std::runtime_error("cannot write " + tmp);
    }
    std::error_code ec;
    // A failed rename throws and leaves the ".tmp" file beside the target.
    fs::rename(tmp, path, ec);
    if (ec) throw std::runtime_error("cannot rename " + tmp + ": " + ec.message());
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    writeFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + from);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    writeFile(to, bytes);
}

std::vector<std::string> runJobs(const std::vector<Job>& jobs, unsigned threads) {
    std::atomic<size_t> next{0};
    std::mutex errorsMutex;
    std::vector<std::string> errors;
    auto worker = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            try {
                auto t0 = std::chrono::steady_clock::now();
                jobs[i]();
                if (std::getenv("BUNDLEGEN_TIMING"))
                    std::fprintf(stderr, "job %zu: %.3f s\n", i,
                                 std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            } catch (const std::exception& e) {
                std::lock_guard lock(errorsMutex);
                errors.emplace_back(e.what());
            }
        }
    };
    if (threads < 1) threads = 1;
    std::vector<std::thread> pool;
    // The caller is one of the workers: threads 4 starts three extra threads, and threads 0 or 1
    // runs every job on the caller.
    for (unsigned t = 1; t < threads; ++t) pool.emplace_back(worker);
    worker();
    for (auto& t : pool) t.join();
    return errors;
}

}  // namespace bundlegen
