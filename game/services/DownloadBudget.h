#pragma once
// What one package download may leave in the download folder: its archives
// together and what an earlier try of the same package left there, counted as
// the disk pays for them (a block at least for each file and folder). Until the
// package is complete, the files it brought in are listed in a ledger file, so
// a later try counts them and a refused one takes them away again. A file that
// was there before (another package's) is never listed, so never removed.
//
// Every call runs on the unpack queue; the ledger is shared by all packages
// and guarded besides.
#include <cstdint>
#include <string>

#include "foundation/PlistValue.h"
#include "services/ZipExtractor.h"

class DownloadBudget {
public:
    DownloadBudget(std::string folder, std::string ledgerPath, std::string key, uint64_t limit);
    // The ledger of the caches' downloads: <Caches>/Plist/UnfinishedDownloads.plist.
    static std::string defaultLedgerPath();

    // The limit less what the package's files and folders take on disk.
    uint64_t room();
    // An archive of the package has unpacked.
    void landed(const ZipExtractor::Unpacked& unpacked);
    // Takes away every file the package brought in; its count starts again at 0.
    void discard();
    // The package is complete: its files stay and are no longer the download's.
    void finished();

    uint64_t limit() const { return limit_; }

private:
    PlistValue readLedger() const;
    void writeLedger(const PlistValue& ledger) const;

    std::string folder_;
    std::string ledgerPath_;
    std::string key_;
    uint64_t limit_;
    uint64_t used_ = 0;
    bool counted_ = false;
};
