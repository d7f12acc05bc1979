#pragma once
// One file of a download list: where it comes from, under which key, and how
// far its transfer has got.
#include <string>

#include "foundation/NSObject.h"

class DownloadPackage : public NSObject {
public:
    DownloadPackage() = default;
    bool initWithKey(const std::string& key, const std::string& link);

    const std::string& key() const { return key_; }
    const std::string& link() const { return link_; }
    // The last part of the link split at "/".
    const std::string& fileName() const { return fileName_; }
    // The parts of the file name after the first ".", joined with nothing between
    // ("a.pvr.ccz" gives "pvrccz", a name without a dot "").
    const std::string& fileType() const { return fileType_; }

    float progress() const { return progress_; }
    void setProgress(float progress) { progress_ = progress; }
    bool isDownloading() const { return isDownloading_; }
    void setIsDownloading(bool v) { isDownloading_ = v; }
    bool isPrioritized() const { return isPrioritized_; }
    void setIsPrioritized(bool v) { isPrioritized_ = v; }

    std::string description() const override;

protected:
    ~DownloadPackage() override = default;

private:
    std::string key_;
    std::string link_;
    std::string fileName_;
    std::string fileType_;
    float progress_ = 0.0f;
    bool isDownloading_ = false;
    bool isPrioritized_ = false;
};
