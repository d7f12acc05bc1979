#pragma once
// One entry of the asset catalogue: a picture named by key, which of its files
// exist (availability bits), the file chosen for this device and the node
// scale at which that file is drawn.
#include <cstdint>
#include <string>

#include "foundation/NSObject.h"

// Availability bits.
inline constexpr int32_t kAssetStandardFile = 1;
inline constexpr int32_t kAssetHighDensityFile = 2;

class Asset : public NSObject {
public:
    // Autoreleased.
    static Asset* assetWithAssetKey(const std::string& key, int32_t resolution);

    Asset() = default;
    bool initWithAssetKey(const std::string& key, int32_t resolution);

    const std::string& key() const { return key_; }
    // Without the leading dot; may have two parts ("pvr.ccz").
    const std::string& fileExtension() const { return fileExtension_; }
    void setFileExtension(const std::string& ext) { fileExtension_ = ext; }
    int32_t resolution() const { return resolution_; }
    const std::string& fileName() const { return fileName_; }
    void setFileName(const std::string& name) { fileName_ = name; }
    // 0 until the catalogue decides it.
    float scale() const { return scale_; }
    void setScale(float scale) { scale_ = scale; }
    const std::string& filePath() const { return filePath_; }
    void setFilePath(const std::string& path) { filePath_ = path; }

    // "<Asset = ADDRESS> | Key: K | Scale: S | Resolution : R | Full Path: P "
    std::string description() const override;

protected:
    ~Asset() override = default;

private:
    std::string key_;
    std::string fileExtension_;
    int32_t resolution_ = 0;
    std::string fileName_;
    float scale_ = 0.0f;
    std::string filePath_;
};
