#pragma once
// Where the generated files go and how they are written. Every file is written
// whole to a temporary name and renamed, so an interrupted run never leaves a
// half-written picture or table behind.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bundlegen {

// The bundle folder; set once by main before any job runs.
void setOutputDir(const std::string& dir);
const std::string& outputDir();
// outputDir() + "/" + name, creating the parent folder when the name has one.
std::string outputPath(const std::string& name);

void writeFile(const std::string& path, std::string_view bytes);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
void copyFile(const std::string& from, const std::string& to);

// Work that can run on any thread; each job writes its own files.
using Job = std::function<void()>;
// Runs the jobs on `threads` workers; answers the error texts of the jobs that threw.
std::vector<std::string> runJobs(const std::vector<Job>& jobs, unsigned threads);

}  // namespace bundlegen
