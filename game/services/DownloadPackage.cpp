/*
 * initWithKey stores the key and link and works out the file name and type from the link once.
 * description formats the package's current state for logging.
 */
#include "services/DownloadPackage.h"

#include "foundation/Format.h"

bool DownloadPackage::initWithKey(const std::string& key, const std::string& link) {
    key_ = key;
    link_ = link;
    size_t slash = link.rfind('/');
    // A link without "/" is the file name as a whole. A link that ends in "/" gives an empty name
    // and type.
    fileName_ = slash == std::string::npos ? link : link.substr(slash + 1);
    fileType_.clear();
    size_t dot = fileName_.find('.');
    if (dot != std::string::npos)
        for (char c : fileName_.substr(dot + 1))
            if (c != '.') fileType_ += c;
    return true;
}

std::string DownloadPackage::description() const {
    return ns::format("<DownloadPackage: %s> | Key: %s | Progress: %0.2f | IsDownloading %d | IsPrioritized: %d | Link: %s",
                      ns::hexAddress(this).c_str(), key_.c_str(), progress_, isDownloading_ ? 1 : 0,
                      isPrioritized_ ? 1 : 0, link_.c_str());
}
