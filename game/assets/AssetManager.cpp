/*
 * Keeps the sprite-picture catalogue by key. It reads the bundle's Sprites plist, merges a
 * downloaded one from the caches' Asset folder over it, builds one retained Asset per key with its
 * availability bits and scale, then picks each asset's file in the bundle or cache folder. load()
 * or reload() must run before lookups find anything; reload() also makes the engine's caches
 * forget files whose path or stamp changed. Lookups and sprite factories go through the shared
 * instance and apply the asset's scale to what they build. Textures can be preloaded
 * asynchronously and are held until a later call no longer wants them.
 */
#include "assets/AssetManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "CCDirector.h"
#include "CCProgressTimer.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "Support/CCFileUtils.h"
#include "assets/Asset.h"
#include "data/DeviceRecognizer.h"
#include "data/PlistHelper.h"
#include "foundation/TextParts.h"
#include "device/UIDevice.h"
#include "device/UIScreen.h"
#include "foundation/AppPaths.h"
#include "foundation/Log.h"
#include "foundation/NSBundle.h"
#include "foundation/NSFileManager.h"
#include "foundation/SetAside.h"
#include "image/ImageDecoder.h"
#include "image/UIImage.h"
#include "ui/UIImageView.h"

namespace {

// Created by the first sharedInstance call and released by purgeSharedInstance; it holds one
// reference.
AssetManager* gSharedAssetManager = nullptr;

// False for a directory of that name as well as for a missing path.
bool isFile(const std::string& path) {
    bool isDirectory = false;
    return NSFileManager::defaultManager().fileExistsAtPath(path, &isDirectory) && !isDirectory;
}

// Inode, size and time of change: a file replaced or rewritten gets another stamp.
std::string fileStamp(const std::string& path) {
    // A path that cannot be stat'ed gets the empty stamp, so a file missing both before and after
    // compares as unchanged.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    return std::to_string(st.st_ino) + ' ' + std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) +
           '.' + std::to_string(st.st_mtim.tv_nsec);
}

// Everything before the last slash: "/b/Asset/x.png" gives "/b/Asset".
std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Tablets are told by idiom. Other devices count as high-density phones only when the system
// version, parsed as a float ("4.3.2" reads 4.3), is at least 4.0 and the first screen mode is 640
// wide. Anything else is a standard phone.
int32_t classifyDevice() {
    UIDevice& device = UIDevice::currentDevice();
    if (device.userInterfaceIdiom() == UIUserInterfaceIdiomPad) return kAssetDeviceTablet;
    if (std::strtof(device.systemVersion().c_str(), nullptr) >= 4.0f) {
        std::vector<UIScreenMode> modes = UIScreen::mainScreen().availableModes();
        // An empty mode list falls through to the standard class.
        if (!modes.empty() && modes.front().size.width == 640.0f) return kAssetDeviceHighDensityPhone;
    }
    return kAssetDeviceStandardPhone;
}

// Key and extension of one catalogue entry, with the format's limits checked.
struct CatalogueEntry {
    std::string key;
    std::string extension;
    // Set when the "hires" name parsed; hasStandard likewise for "lowres".
    bool hasHighDensity = false;
    bool hasStandard = false;
};

bool parseEntry(const PlistValue& entry, CatalogueEntry& out, std::string& why) {
    if (!entry.isDict()) {
        why = "not a dictionary";
        return false;
    }
    std::string names[2];
    const char* fields[2] = {"hires", "lowres"};
    for (int i = 0; i < 2; ++i) {
        const PlistValue& v = entry[fields[i]];
        // A missing field is null and simply names no file; any other non-string value rejects the
        // whole entry.
        if (v.isString()) {
            names[i] = v.asString();
        } else if (!v.isNull()) {
            why = std::string("\"") + fields[i] + "\" is not a string";
            return false;
        }
    }
    const std::string& hires = names[0];
    const std::string& lowres = names[1];
    if (hires.empty() && lowres.empty()) {
        why = "names no file";
        return false;
    }
    if (!hires.empty()) {
        size_t hd = hires.find("@hd.");
        size_t at = hires.find('@');
        if (hd == std::string::npos || at == 0 || hd + 4 >= hires.size()) {
            why = "\"" + hires + "\" is not key@hd.extension";
            return false;
        }
        out.key = hires.substr(0, at);
        out.extension = hires.substr(hd + 4);
        out.hasHighDensity = true;
    }
    if (!lowres.empty()) {
        size_t dot = lowres.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 >= lowres.size()) {
            why = "\"" + lowres + "\" is not key.extension";
            return false;
        }
        // With both names the lowres extension replaces the hires one while the hires key stays.
        // The first dot splits, so "sheet.pvr.ccz" gives extension "pvr.ccz".
        out.extension = lowres.substr(dot + 1);
        if (out.key.empty()) out.key = lowres.substr(0, dot);
        out.hasStandard = true;
    }
    return true;
}

// Scale by availability bits, device class and memory; 0 when nothing was found.
float scaleFor(int32_t bits, int32_t device, bool highMemory) {
    // The bits say which files exist. Examples: a standard-only picture gets 2.5 on a tablet with
    // high memory and 4.0 without. Both files on a high-density phone without high memory give
    // 2.0. No file at all gives 0.
    bool tablet = device == kAssetDeviceTablet;
    bool hdPhone = device == kAssetDeviceHighDensityPhone;
    switch (bits) {
    case kAssetStandardFile:
        return tablet ? (highMemory ? 2.5f : 4.0f) : hdPhone ? 2.0f : 1.0f;
    case kAssetHighDensityFile:
        return tablet ? (highMemory ? 1.1f : 2.1f) : hdPhone ? 1.0f : 0.5f;
    case kAssetStandardFile | kAssetHighDensityFile:
        return tablet ? (highMemory ? 1.2f : 2.4f) : hdPhone ? (highMemory ? 1.0f : 2.0f) : 1.0f;
    default:
        return 0.0f;
    }
}

// Node scale on the sprite, content size the texture rect scaled with it.
void applyAssetScale(CCSprite* sprite, const Asset* asset) {
    // Besides the node scale, the content size becomes the texture rect times the scale: a 100x50
    // rect at scale 2 gives 200x100.
    float scale = asset->scale();
    sprite->setScale(scale);
    CGSize size = sprite->textureRect().size;
    sprite->setContentSize(CGSizeMake(size.width * scale, size.height * scale));
}

// The asset of an entry with its availability bits and scale (retained).
Asset* newAsset(AssetManager* manager, const CatalogueEntry& entry) {
    // The resolution field carries the availability bits. Each bit is set only when the entry
    // names that file and it exists as .png or .pvr.ccz in either folder. The scale follows from
    // the bits, and the caller owns the returned reference.
    int32_t bits = 0;
    if (entry.hasHighDensity && manager->fileExists(entry.key + "@hd")) bits |= kAssetHighDensityFile;
    if (entry.hasStandard && manager->fileExists(entry.key)) bits |= kAssetStandardFile;
    auto* asset = new Asset();
    asset->initWithAssetKey(entry.key, bits);
    asset->setFileExtension(entry.extension);
    manager->generateScaleForAsset(asset);
    return asset;
}

// Names the asset's file for the device; false when it is in neither folder.
bool choosePath(const AssetManager* manager, Asset* asset, bool takesHighDensity) {
    // A lone high-density file is always used; with both files the "@hd" name is used only when
    // takesHighDensity; with no bits the plain name is tried.
    std::string base = asset->key();
    int32_t bits = asset->resolution();
    if (bits == kAssetHighDensityFile || (bits == (kAssetStandardFile | kAssetHighDensityFile) && takesHighDensity))
        base += "@hd";
    std::string fileName = base + "." + asset->fileExtension();
    // The file name is recorded even when neither folder holds it.
    asset->setFileName(fileName);
    // The bundle is searched before the download cache, so a bundled file of the same name wins.
    if (std::string path = manager->bundlePath() + "/" + fileName; isFile(path)) {
        asset->setFilePath(path);
        return true;
    }
    if (std::string cached = manager->cachePath() + "/" + fileName; isFile(cached)) {
        asset->setFilePath(cached);
        return true;
    }
    return false;
}

}  // namespace

// Created lazily; answers null when init fails, leaving no instance behind.
AssetManager* AssetManager::sharedInstance() {
    if (!gSharedAssetManager) {
        auto* manager = new AssetManager();
        if (!manager->init()) {
            manager->release();
            return nullptr;
        }
        gSharedAssetManager = manager;
    }
    return gSharedAssetManager;
}

// The next sharedInstance builds a fresh manager, which holds no catalogue until load runs.
void AssetManager::purgeSharedInstance() { CC_SAFE_RELEASE_NULL(gSharedAssetManager); }

bool AssetManager::init() {
    // The device class is fixed at creation; a "Plist" folder is made under the caches folder.
    deviceResolution_ = classifyDevice();
    NSFileManager::defaultManager().createDirectoryAtPath(ns::cachesPath() + "/Plist", true);
    return true;
}

AssetManager::~AssetManager() {
    releasePreloaded();
    clearSprites();
}

void AssetManager::releasePreloaded() {
    // Entries whose async load is still pending are null, and the safe release skips them.
    for (auto& [path, texture] : preloaded_) CC_SAFE_RELEASE(texture);
    preloaded_.clear();
}

void AssetManager::clearSprites() {
    for (auto& [key, asset] : sprites_) asset->release();
    sprites_.clear();
}

// The recogniser's memory figure, 0 for an unrecognised device.
int32_t AssetManager::memoryFigure() {
    DeviceInfo* device = DeviceRecognizer::sharedInstance()->currentDevice();
    return device ? device->memory() : 0;
}

// Set here rather than in init, so folder-based lookups (fileExists, choosePath) only find files
// once load or reload has run.
void AssetManager::recordFolders() {
    bundlePath_ = NSBundle::mainBundle().bundlePath();
    cachePath_ = ns::cachesPath() + "/Asset";
}

// Order matters: folders before the catalogue (readCatalogue reads cachePath_), the catalogue
// before the assets, the assets before their files, and the files before their stamps.
void AssetManager::load() {
    recordFolders();
    spritePlistData_ = readCatalogue();
    clearSprites();
    loadSpriteAssets();
    generateFilePath();
    recordChosenFiles();
}

// Unlike load, it keeps folders once known and compares the chosen files before and after, so the
// engine's caches forget only pictures whose file moved or changed.
void AssetManager::reload() {
    // Files may have changed under the held textures.
    releasePreloaded();
    if (bundlePath_.empty()) recordFolders();
    // Moved out before recordChosenFiles clears and refills the map.
    auto before = std::move(chosenFiles_);
    // A package that lands may have replaced "Sprites.plist" in the download folder.
    spritePlistData_ = readCatalogue();
    clearSprites();
    loadSpriteAssets();
    generateFilePath();
    recordChosenFiles();
    dropStaleCaches(before);
}

void AssetManager::recordChosenFiles() {
    chosenFiles_.clear();
    // Stamps are taken now, so a rewrite of the same path shows up at the next reload.
    for (const auto& [key, asset] : sprites_) chosenFiles_[key] = {asset->filePath(), fileStamp(asset->filePath())};
}

// A previous path is stale when its key vanished, now maps to another path, or its file's stamp
// changed. Empty previous paths are ignored.
void AssetManager::dropStaleCaches(const std::map<std::string, std::pair<std::string, std::string>>& before) const {
    std::set<std::string> stale;
    for (const auto& [key, file] : before) {
        const auto& [path, stamp] = file;
        auto now = chosenFiles_.find(key);
        bool same = now != chosenFiles_.end() && now->second.first == path && now->second.second == stamp;
        if (!same && !path.empty()) stale.insert(path);
    }
    // Without a GL view nothing can have been loaded into the engine's caches.
    CCDirector* director = CCDirector::existingDirector();
    if (stale.empty() || !director || !director->openGLView()) return;
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    for (const std::string& path : stale) {
        // Sprites on screen keep their texture; the cache forgets it, so the next load reads the file.
        textures->removeTextureForKey(CCFileUtils::removeSuffixFromFile(path));
        // A sheet's frames go too (the frames plist lies beside its texture), and the sheet is read again.
        if (path.size() > 8 && path.compare(path.size() - 8, 8, ".pvr.ccz") == 0) {
            // "/b/ui.pvr.ccz" gives the frames plist "/b/ui.plist".
            std::string plist = TextParts::replaceAll(path, "pvr.ccz", "plist");
            if (isFile(plist)) frames->removeSpriteFramesFromFile(plist);
        }
    }
}

// Answers the bundle's Sprites dictionary unless a downloaded Sprites.plist has at least one
// usable entry; then it answers the merge. bundleEntries_ is rebuilt on each call.
PlistValue AssetManager::readCatalogue() {
    bundleEntries_.clear();
    PlistValue bundle = plistGetDictionary("Sprites");
    std::string downloaded = cachePath_ + "/Sprites.plist";
    if (!isFile(downloaded)) return bundle;

    std::vector<uint8_t> bytes;
    // This preset reason covers a file that cannot be read at all.
    std::string error = "cannot be read";
    PlistValue catalogue;
    if (ns::readFile(downloaded, bytes)) catalogue = PlistValue::fromData(bytes, &error);
    // A parsed root that is not a dictionary is unusable too.
    if (!catalogue.isNull() && !catalogue.isDict()) error = "not a dictionary";

    // Only the entries that follow the format may replace the bundle's.
    std::vector<std::pair<std::string, const PlistValue*>> usable;
    std::vector<std::string> spoiled;
    if (catalogue.isDict()) {
        for (const auto& [name, value] : catalogue.asDict()) {
            CatalogueEntry entry;
            std::string why;
            // Entries are keyed by their parsed key, not by the plist name.
            if (parseEntry(value, entry, why))
                usable.emplace_back(entry.key, &value);
            else
                spoiled.push_back(name + " (" + why + ")");
        }
        // An empty dictionary and one whose entries all fail are told apart in the log.
        if (usable.empty()) error = catalogue.count() == 0 ? "no entries" : "no usable entry";
    }
    if (usable.empty()) {
        // A catalogue that names no picture would black out every scene: the
        // bundle's stands, and the file is kept aside rather than read at every start.
        std::string why;
        std::string kept = ns::setAsideUnreadable(downloaded, &why);
        std::string where = kept.empty() ? "it cannot be moved aside: " + why : "it is kept as " + kept;
        CCLOG("AssetManager: downloaded catalogue %s is unusable (%s); %s; using the bundle's", downloaded.c_str(),
              error.c_str(), where.c_str());
        return bundle;
    }
    if (!spoiled.empty()) {
        // A hostile file may hold any number of entries: name a few.
        std::string names;
        // At most three names are joined: five unusable entries log three names followed by ",
        // ...".
        for (size_t i = 0; i < spoiled.size() && i < 3; ++i) names += (i ? ", " : "") + spoiled[i];
        CCLOG("AssetManager: downloaded catalogue %s: %zu unusable entr%s left to the bundle's (%s%s)",
              downloaded.c_str(), spoiled.size(), spoiled.size() == 1 ? "y" : "ies", names.c_str(),
              spoiled.size() > 3 ? ", ..." : "");
    }

    // The bundle's entries by key, then the download's over them; a download
    // entry whose picture cannot be found gives way to the bundle's again
    // when the files are chosen (bundleEntries_).
    PlistValue merged(PlistValue::Dict{});
    // Bundle entries that fail the format are left out of the merge as well.
    if (bundle.isDict()) {
        for (const auto& [name, value] : bundle.asDict()) {
            CatalogueEntry entry;
            std::string why;
            if (parseEntry(value, entry, why)) {
                // Keyed by the entry's key rather than its plist name, matching the download's
                // keys.
                merged.set(entry.key, value);
                bundleEntries_[entry.key] = value;
            }
        }
    }
    // Download entries overwrite bundle entries with the same key; new keys are added.
    for (const auto& [key, value] : usable) merged.set(key, *value);
    for (auto it = bundleEntries_.begin(); it != bundleEntries_.end();)
        it = merged[it->first] == it->second ? bundleEntries_.erase(it) : std::next(it);
    return merged;
}

void AssetManager::loadSpriteAssets() {
    // Without a download the dictionary keeps the plist's own names, so two names may parse to the
    // same key; the later one iterated then replaces and releases the earlier asset.
    for (const auto& [name, value] : spritePlistData_.asDict()) {
        CatalogueEntry entry;
        std::string why;
        if (!parseEntry(value, entry, why)) {
            CCLOG("AssetManager: skipping catalogue entry %s: %s", name.c_str(), why.c_str());
            continue;
        }
        Asset* asset = newAsset(this, entry);
        auto [it, inserted] = sprites_.try_emplace(entry.key, asset);
        if (!inserted) {
            it->second->release();
            it->second = asset;
        }
    }
}

// A scale of 0 (no file found) is not stored, so such an asset keeps its initial 0.
void AssetManager::generateScaleForAsset(Asset* asset) {
    if (!asset) return;
    float scale = scaleFor(asset->resolution(), deviceResolution_, hasHighMemory());
    if (scale > 0.0f) asset->setScale(scale);
}

void AssetManager::generateFilePath() {
    // With both files, only high-density screens with high memory take the "@hd" one.
    bool takesHighDensity =
        (deviceResolution_ == kAssetDeviceHighDensityPhone || deviceResolution_ == kAssetDeviceTablet) &&
        hasHighMemory();

    // A snapshot, because the loop replaces and erases entries of sprites_, and erasing would
    // invalidate an iterator over it.
    std::vector<Asset*> snapshot;
    snapshot.reserve(sprites_.size());
    for (auto& [key, asset] : sprites_) snapshot.push_back(asset);

    for (Asset* asset : snapshot) {
        if (choosePath(this, asset, takesHighDensity)) continue;
        // A downloaded entry naming no picture that is here: the bundle's entry for the key, if any.
        Asset* replacement = nullptr;
        CatalogueEntry entry;
        std::string why;
        if (auto it = bundleEntries_.find(asset->key()); it != bundleEntries_.end() && parseEntry(it->second, entry, why)) {
            replacement = newAsset(this, entry);
            if (!choosePath(this, replacement, takesHighDensity)) CC_SAFE_RELEASE_NULL(replacement);
        }
        // The map now refers to the replacement; the old asset is released below.
        if (replacement)
            sprites_[asset->key()] = replacement;
        else
            sprites_.erase(asset->key());
        // Released only after its key() is no longer needed for the map.
        asset->release();
    }
}

// The extensions are fixed, whatever the entry's own extension: "coin" is found as coin.png or
// coin.pvr.ccz in the bundle or cache folder.
bool AssetManager::fileExists(const std::string& baseName) const {
    for (const std::string* folder : {&bundlePath_, &cachePath_})
        for (const char* ext : {".png", ".pvr.ccz"})
            if (isFile(*folder + "/" + baseName + ext)) return true;
    return false;
}

// --- lookups

Asset* AssetManager::storedAssetOrFallback(const std::string& key) const {
    // An unknown key gives the fallback key's asset, so callers may get another picture than the
    // one asked for; null only when neither is stored.
    if (auto it = sprites_.find(key); it != sprites_.end()) return it->second;
    if (auto it = sprites_.find(kAssetFallbackKey); it != sprites_.end()) return it->second;
    return nullptr;
}

Asset* AssetManager::variantAsset(const std::string& key) const {
    Asset* base = storedAssetOrFallback(key.substr(0, key.find('#')));
    if (!base) return nullptr;

    // The base file's resolution tag: "hd" of "name@hd.ext".
    const std::string& baseName = base->fileName();
    const std::string& ext = base->fileExtension();
    std::string suffix;
    size_t at = baseName.find('@');
    // Start of ".ext" in the name, or 0 when the name is shorter than that, in which case no tag
    // is found.
    size_t extStart = baseName.size() >= ext.size() + 1 ? baseName.size() - ext.size() - 1 : 0;
    if (at != std::string::npos && at < extStart) suffix = baseName.substr(at + 1, extStart - at - 1);

    std::string fileName = suffix.empty() ? key + "." + ext : key + "@" + suffix + "." + ext;
    std::string path = folderOf(base->filePath()) + "/" + fileName;
    if (!isFile(path)) return base;

    // A new autoreleased asset on each call, never stored; it copies the base's bits and scale.
    Asset* variant = Asset::assetWithAssetKey(key, base->resolution());
    variant->setScale(base->scale());
    variant->setFileExtension(ext);
    variant->setFileName(fileName);
    variant->setFilePath(path);
    return variant;
}

// Keys with '#' are variants; other keys fall back to kAssetFallbackKey when unknown. Null only
// without a manager or without either asset.
Asset* AssetManager::getAssetWithKey(const std::string& key) {
    AssetManager* manager = sharedInstance();
    if (!manager) return nullptr;
    if (key.find('#') != std::string::npos) return manager->variantAsset(key);
    return manager->storedAssetOrFallback(key);
}

// Unlike getAssetWithKey there is no fallback: an unknown key is logged with the factory's name
// and answers null.
Asset* AssetManager::assetForFactory(const std::string& key, const char* factory) {
    AssetManager* manager = sharedInstance();
    if (manager) {
        if (auto it = manager->sprites_.find(key); it != manager->sprites_.end()) return it->second;
    }
    CCLOG("AssetManager: %s: no asset for key \"%s\"", factory, key.c_str());
    return nullptr;
}

// The sprite is read from the asset's file; the asset's scale then goes on both the node and its
// content size.
CCSprite* AssetManager::getSpriteWithKey(const std::string& key) {
    Asset* asset = assetForFactory(key, "getSpriteWithKey");
    if (!asset) return nullptr;
    CCSprite* sprite = CCSprite::spriteWithFile(asset->filePath());
    if (!sprite) {
        CCLOG("AssetManager: getSpriteWithKey: cannot load %s", asset->filePath().c_str());
        return nullptr;
    }
    applyAssetScale(sprite, asset);
    return sprite;
}

// The rect is passed unscaled; the content size then follows the sprite's texture rect times the
// scale.
CCSprite* AssetManager::getSpriteWithKey(const std::string& key, CGRect rect) {
    Asset* asset = assetForFactory(key, "getSpriteWithKey:rect:");
    if (!asset) return nullptr;
    CCSprite* sprite = CCSprite::spriteWithFile(asset->filePath(), rect);
    if (!sprite) {
        CCLOG("AssetManager: getSpriteWithKey:rect: cannot load %s", asset->filePath().c_str());
        return nullptr;
    }
    applyAssetScale(sprite, asset);
    return sprite;
}

// The key only supplies the scale. The frame must already be in the frame cache under frameName
// plus ".png", for example through addSpriteSheetWithKey.
CCSprite* AssetManager::getSpriteFromFrameCache(const std::string& key, const std::string& frameName) {
    Asset* asset = assetForFactory(key, "getSpriteFromFrameCache");
    if (!asset) return nullptr;
    std::string name = frameName + ".png";
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame) {
        CCLOG("AssetManager: getSpriteFromFrameCache: no sprite frame %s", name.c_str());
        return nullptr;
    }
    CCSprite* sprite = CCSprite::spriteWithSpriteFrame(frame);
    if (!sprite) return nullptr;
    applyAssetScale(sprite, asset);
    return sprite;
}

// Scaled like sprites, but from the timer's own content size rather than a sprite's texture rect.
CCProgressTimer* AssetManager::getProgressTimerWithKey(const std::string& key) {
    Asset* asset = assetForFactory(key, "getProgressTimerWithKey");
    if (!asset) return nullptr;
    CCSprite* sprite = CCSprite::spriteWithFile(asset->filePath());
    if (!sprite) {
        CCLOG("AssetManager: getProgressTimerWithKey: cannot load %s", asset->filePath().c_str());
        return nullptr;
    }
    CCProgressTimer* timer = CCProgressTimer::progressWithSprite(sprite);
    if (!timer) return nullptr;
    float scale = asset->scale();
    timer->setScale(scale);
    CGSize size = timer->contentSize();
    timer->setContentSize(CGSizeMake(size.width * scale, size.height * scale));
    return timer;
}

// Answers the same sprite, or null when the key or the texture fails; in that case the sprite is
// left unchanged.
CCSprite* AssetManager::changeSpriteTexture(CCSprite* sprite, const std::string& key) {
    if (!sprite) return nullptr;
    Asset* asset = assetForFactory(key, "changeSpriteTexture");
    if (!asset) return nullptr;
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(asset->filePath());
    if (!texture) {
        CCLOG("AssetManager: changeSpriteTexture: cannot load %s", asset->filePath().c_str());
        return nullptr;
    }
    sprite->setTexture(texture);
    applyAssetScale(sprite, asset);
    return sprite;
}

// The frames plist is the texture path with "pvr.ccz" replaced: "/b/ui.pvr.ccz" gives
// "/b/ui.plist", and its frames are bound to that texture.
void AssetManager::addSpriteSheetWithKey(const std::string& key) {
    Asset* asset = assetForFactory(key, "addSpriteSheetWithKey");
    if (!asset) return;
    std::string plist = TextParts::replaceAll(asset->filePath(), "pvr.ccz", "plist");
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plist, asset->filePath());
}

// Only the plist is passed; which texture the frames use is left to the frame cache.
void AssetManager::addSpriteFramesFromPlistWithKey(const std::string& key) {
    Asset* asset = assetForFactory(key, "addSpriteFramesFromPlistWithKey");
    if (!asset) return;
    std::string plist = TextParts::replaceAll(asset->filePath(), "pvr.ccz", "plist");
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plist);
}

// Decodes the file directly rather than through the texture cache. The view's frame is the image
// size times the asset's scale, and the picture is centred in it, not stretched.
UIImageView* AssetManager::getUIImageViewWithKey(const std::string& key) {
    Asset* asset = assetForFactory(key, "getUIImageViewWithKey");
    if (!asset) return nullptr;
    ::CGImage pixels;
    std::string error;
    UIImage* image = nullptr;
    if (ns::decodeImageFile(asset->filePath(), pixels, &error)) image = UIImage::imageWithCGImage(std::move(pixels));
    if (!image) {
        CCLOG("AssetManager: getUIImageViewWithKey: cannot load %s (%s)", asset->filePath().c_str(),
              error.empty() ? "empty picture" : error.c_str());
        return nullptr;
    }
    UIImageView* view = UIImageView::imageViewWithImage(image);
    float scale = asset->scale();
    CGSize size = image->size();
    view->setFrame(CGRectMake(0, 0, size.width * scale, size.height * scale));
    view->setContentMode(UIViewContentModeCenter);
    return view;
}

// Clears every texture in the engine's cache, not just this manager's; preloaded_ keeps its own
// references.
void AssetManager::purgeAll() { CCTextureCache::sharedTextureCache()->removeAllTextures(); }

// The keys name the whole wanted set. Preloaded textures whose path is not among them are
// released, unknown keys and repeated paths are skipped, and each new path starts one async load.
void AssetManager::preloadAssets(const std::vector<std::string>& keys) {
    AssetManager* manager = sharedInstance();
    if (!manager) return;
    std::vector<std::string> wanted;
    for (const std::string& key : keys) {
        auto it = manager->sprites_.find(key);
        if (it == manager->sprites_.end() || it->second->filePath().empty()) continue;
        if (std::find(wanted.begin(), wanted.end(), it->second->filePath()) == wanted.end())
            wanted.push_back(it->second->filePath());
    }
    for (auto it = manager->preloaded_.begin(); it != manager->preloaded_.end();) {
        if (std::find(wanted.begin(), wanted.end(), it->first) != wanted.end()) {
            ++it;
            continue;
        }
        CC_SAFE_RELEASE(it->second);
        it = manager->preloaded_.erase(it);
    }
    if (wanted.empty()) return;
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    for (const std::string& path : wanted) {
        if (manager->preloaded_.count(path)) continue;
        // Null marks a load in flight, so a second call does not start the same load again.
        manager->preloaded_[path] = nullptr;
        // Keeps the manager alive until the callback runs, even if the shared instance is purged
        // in between.
        manager->retain();
        cache->addImageAsync(path, [manager, path](CCTexture2D* texture) {
            // Still wanted and not filled in by an earlier request of the same file.
            auto it = manager->preloaded_.find(path);
            // A texture arriving after its path stopped being wanted is not kept.
            if (texture && it != manager->preloaded_.end() && !it->second) it->second = ns_retain(texture);
            manager->release();
        });
    }
}

// Includes paths whose async load has not finished yet.
std::vector<std::string> AssetManager::preloadedFiles() const {
    std::vector<std::string> files;
    for (const auto& [path, texture] : preloaded_) files.push_back(path);
    return files;
}

// Frames go first so that textures they used can become unused; the cache dump is logged
// afterwards.
void AssetManager::removedAllUnused() {
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    textures->removeUnusedTextures();
    textures->dumpCachedTextureInfo();
}

// --- plists

PlistValue AssetManager::plistRead(const std::string& name) {
    // Answers an empty value both when the bundle has no such plist and when the file cannot be
    // read.
    std::string path = NSBundle::mainBundle().pathForResource(name, "plist");
    if (path.empty()) return {};
    std::vector<uint8_t> bytes;
    if (!ns::readFile(path, bytes)) return {};
    return PlistValue::fromData(bytes);
}

// The answer is PlistHelper's success.
bool AssetManager::writePlist(const PlistValue& plist, const std::string& fileName) {
    return PlistHelper::write(plist, fileName);
}
