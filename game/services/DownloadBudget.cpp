/*
 * Keeps one package's disk budget by working on a shared ledger file. The ledger is a dictionary
 * from package keys to arrays of entry names relative to the folder, with a trailing "/" marking a
 * folder. room() counts the listed entries once and caches the total. landed() adds an archive's
 * bytes and merges its entries into the ledger. discard() and finished() drop the key. Every
 * change to the ledger happens under one process-wide mutex, as a read, then a change, then a
 * write.
 */
#include "services/DownloadBudget.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <set>
#include <system_error>
#include <vector>

#include "foundation/AppPaths.h"
#include "foundation/Log.h"

namespace fs = std::filesystem;

namespace {

// Managers may unpack on queues of their own; the ledger file is one.
std::mutex& downloadBudgetLedgerMutex() {
    // A function-local static, built on first use and shared by every DownloadBudget in the
    // process.
    static std::mutex mutex;
    return mutex;
}

// A ledger is a file anyone could have changed: only names that stay inside the folder count.
bool downloadBudgetUsableEntry(const std::string& entry) {
    // The folder mark is stripped before the check, so "a/b/" is judged as "a/b".
    std::string name = !entry.empty() && entry.back() == '/' ? entry.substr(0, entry.size() - 1) : entry;
    return ZipExtractor::isSafeEntryName(name);
}

std::vector<std::string> downloadBudgetEntries(const PlistValue& ledger, const std::string& key) {
    std::vector<std::string> entries;
    for (const PlistValue& v : ledger[key].asArray())
        if (v.isString() && downloadBudgetUsableEntry(v.asString())) entries.push_back(v.asString());
    return entries;
}

PlistValue downloadBudgetArray(const std::vector<std::string>& entries) {
    PlistValue array = PlistValue::Array{};
    for (const std::string& e : entries) array.append(e);
    return array;
}

}  // namespace

DownloadBudget::DownloadBudget(std::string folder, std::string ledgerPath, std::string key, uint64_t limit)
    : folder_(std::move(folder)), ledgerPath_(std::move(ledgerPath)), key_(std::move(key)), limit_(limit) {}

std::string DownloadBudget::defaultLedgerPath() { return ns::cachesPath() + "/Plist/UnfinishedDownloads.plist"; }

PlistValue DownloadBudget::readLedger() const {
    std::error_code ec;
    // A missing ledger reads as an empty dictionary, and so does a file that does not parse to a
    // dictionary.
    if (!fs::exists(ledgerPath_, ec)) return PlistValue::Dict{};
    PlistValue ledger = PlistValue::readFile(ledgerPath_);
    return ledger.isDict() ? ledger : PlistValue(PlistValue::Dict{});
}

void DownloadBudget::writeLedger(const PlistValue& ledger) const {
    std::error_code ec;
    // An empty ledger is deleted rather than written, so no file is left once no package is
    // unfinished.
    if (ledger.count() == 0) {
        fs::remove(ledgerPath_, ec);
        return;
    }
    fs::create_directories(fs::path(ledgerPath_).parent_path(), ec);
    if (!ledger.writeFile(ledgerPath_)) NSLog("DownloadBudget: cannot write %s", ledgerPath_.c_str());
}

uint64_t DownloadBudget::room() {
    // The count is taken once per attempt. Later calls reuse used_, with what landed() added,
    // until finished() clears counted_.
    if (!counted_) {
        std::lock_guard lock(downloadBudgetLedgerMutex());
        used_ = 0;
        // Counted as the disk pays for them, as an archive's entries are.
        for (const std::string& entry : downloadBudgetEntries(readLedger(), key_)) {
            std::error_code ec;
            const bool folder = entry.back() == '/';
            fs::path path = fs::path(folder_) / (folder ? entry.substr(0, entry.size() - 1) : entry);
            // symlink_status does not follow links, so a link counts as neither a folder nor a
            // file and adds nothing.
            fs::file_status status = fs::symlink_status(path, ec);
            if (folder) {
                if (fs::is_directory(status)) used_ += ZipExtractor::kDiskBlock;
            } else if (fs::is_regular_file(status)) {
                uintmax_t size = fs::file_size(path, ec);
                // A file whose size cannot be read adds nothing.
                if (!ec) used_ += ZipExtractor::diskBytes(size);
            }
        }
        counted_ = true;
    }
    // Stops at zero: a limit of 100 with 120 used gives 0, not a wrapped value.
    return used_ < limit_ ? limit_ - used_ : 0;
}

void DownloadBudget::landed(const ZipExtractor::Unpacked& unpacked) {
    // used_ belongs to this object alone, so it is updated before the lock is taken.
    used_ += unpacked.diskBytes;
    std::lock_guard lock(downloadBudgetLedgerMutex());
    PlistValue ledger = readLedger();
    std::set<std::string> written(unpacked.files.begin(), unpacked.files.end());
    std::vector<std::string> mine = downloadBudgetEntries(ledger, key_);
    std::set<std::string> claimed(mine.begin(), mine.end());
    // The set stops duplicates. mine keeps the ledger's order first, then the entries new to it.
    auto claim = [&](const std::string& entry) {
        if (claimed.insert(entry).second) mine.push_back(entry);
    };
    for (const std::string& entry : unpacked.created) claim(entry);
    // A file another unfinished package brought in now holds this one's bytes.
    PlistValue updated = PlistValue::Dict{};
    // Another package's entries are rebuilt. If package B listed "x.png" and this archive wrote
    // "x.png", the entry moves to this key, and B's key is dropped when nothing of it is left.
    for (const auto& [key, files] : ledger.asDict()) {
        if (key == key_) continue;
        std::vector<std::string> kept;
        for (const std::string& entry : downloadBudgetEntries(ledger, key)) {
            if (written.count(entry))
                claim(entry);
            else
                kept.push_back(entry);
        }
        if (!kept.empty()) updated.set(key, downloadBudgetArray(kept));
    }
    if (!mine.empty()) updated.set(key_, downloadBudgetArray(mine));
    // The file is rewritten only when something changed.
    if (updated != ledger) writeLedger(updated);
}

void DownloadBudget::discard() {
    std::lock_guard lock(downloadBudgetLedgerMutex());
    PlistValue ledger = readLedger();
    std::vector<std::string> entries = downloadBudgetEntries(ledger, key_);
    std::vector<std::string> folders;
    // Files go first, so their folders can be empty when the folders are reached.
    for (const std::string& entry : entries) {
        std::error_code ec;
        if (entry.back() == '/')
            folders.push_back(entry);
        else
            fs::remove(fs::path(folder_) / entry, ec);
    }
    // Deepest first; a folder that still holds something else stays.
    std::sort(folders.begin(), folders.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
    // Longer names sort first, and a child's path is longer than its parent's, so "a/b/" is
    // handled before "a/". A folder that is not empty fails the check and stays.
    for (const std::string& entry : folders) {
        std::error_code ec;
        fs::path path = fs::path(folder_) / entry.substr(0, entry.size() - 1);
        if (fs::is_directory(fs::symlink_status(path, ec)) && fs::is_empty(path, ec)) fs::remove(path, ec);
    }
    // Removing the key may leave the ledger empty, and writeLedger then deletes the file.
    if (ledger.asDict().count(key_)) {
        ledger.remove(key_);
        writeLedger(ledger);
    }
    // counted_ is set so that room() reports the whole limit without reading the ledger again.
    used_ = 0;
    counted_ = true;
}

void DownloadBudget::finished() {
    std::lock_guard lock(downloadBudgetLedgerMutex());
    PlistValue ledger = readLedger();
    if (ledger.asDict().count(key_)) {
        ledger.remove(key_);
        writeLedger(ledger);
    }
    // The next room() reads the ledger again and resets used_ before it counts.
    counted_ = false;
}
