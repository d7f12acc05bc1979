#pragma once
// The asset catalogue: every picture of the game is named by an asset key. The
// catalogue plist "Sprites" lists, per key, a standard and a high-density
// ("@hd") file; the manager checks which of them exist in the bundle or in the
// downloaded-content folder (Library/Caches/Asset), picks one file per key for
// this device class and memory, and the scale at which it is drawn, so scenes
// are laid out once for all devices. Factories build engine objects from keys.
//
// Main thread only. Call load() once before any lookup; reload() after
// downloads makes newly downloaded pictures, and a downloaded catalogue,
// available at once.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class Asset;
class CCProgressTimer;
class CCSprite;
class CCTexture2D;
class UIImageView;

// Device classes.
inline constexpr int32_t kAssetDeviceStandardPhone = 1;
inline constexpr int32_t kAssetDeviceHighDensityPhone = 2;
inline constexpr int32_t kAssetDeviceTablet = 3;

// The key every unknown key falls back to in getAssetWithKey().
inline constexpr const char* kAssetFallbackKey = "menuScene";

class AssetManager : public NSObject {
public:
    // The shared manager, made with init() on first use.
    static AssetManager* sharedInstance();
    // Releases the shared manager; the next sharedInstance() classifies the device anew.
    static void purgeSharedInstance();

    AssetManager() = default;
    // Classifies the device and makes sure Library/Caches/Plist exists.
    bool init();

    // Reads the catalogue and resolves it. A downloaded catalogue
    // (Library/Caches/Asset/Sprites.plist) is checked entry by entry: usable
    // entries replace the bundle's of the same key, the bundle's fill in the
    // rest (and stand in for a downloaded entry whose picture is nowhere), and
    // a file with no usable entry is set aside as "Sprites.plist.unreadable".
    void load();
    // Reads the catalogue again (a content package may bring its own) and
    // resolves it against the files there now. The engine's caches let go of
    // the textures and sheet frames of pictures whose file changed or moved,
    // so the next sprite shows what is on disk.
    void reload();

    // Availability bits and scale of every catalogue entry, into sprites().
    void loadSpriteAssets();
    void generateScaleForAsset(Asset* asset);
    // Chooses each asset's file; assets whose file is in neither folder are dropped.
    void generateFilePath();
    // Whether base name + ".png" or ".pvr.ccz" is in the bundle or the download folder.
    bool fileExists(const std::string& baseName) const;

    int32_t deviceResolution() const { return deviceResolution_; }
    void setDeviceResolution(int32_t resolution) { deviceResolution_ = resolution; }
    // The live catalogue: key to asset (values retained).
    const std::map<std::string, Asset*>& sprites() const { return sprites_; }
    const PlistValue& spritePlistData() const { return spritePlistData_; }
    void setSpritePlistData(const PlistValue& data) { spritePlistData_ = data; }
    const std::string& bundlePath() const { return bundlePath_; }
    const std::string& cachePath() const { return cachePath_; }

    // The device's memory figure (MB) from the device recognizer, read anew at
    // every scale and file decision; above 256 counts as high memory.
    static int32_t memoryFigure();
    static bool hasHighMemory() { return memoryFigure() > 256; }

    // --- lookups on the shared manager
    // With variants ("key#variant") and the fallback to "menuScene"; nullptr
    // when neither the key nor the fallback is known.
    static Asset* getAssetWithKey(const std::string& key);

    // Direct factories: the key must be in the catalogue as it stands (no
    // variants, no fallback); an unknown key is logged and answers nullptr.
    static CCSprite* getSpriteWithKey(const std::string& key);
    static CCSprite* getSpriteWithKey(const std::string& key, CGRect rect);
    // The sprite frame named frameName + ".png", at the scale of the asset `key`.
    static CCSprite* getSpriteFromFrameCache(const std::string& key, const std::string& frameName);
    // A progress timer around a sprite of the asset's file, at the asset scale.
    static CCProgressTimer* getProgressTimerWithKey(const std::string& key);
    // Gives the sprite the asset's texture and scale; answers the sprite (nullptr when it cannot).
    static CCSprite* changeSpriteTexture(CCSprite* sprite, const std::string& key);
    // Loads the sheet: the asset's ".pvr.ccz" texture with the frames plist beside it.
    static void addSpriteSheetWithKey(const std::string& key);
    // Loads the sheet's frames plist with the texture it names itself.
    static void addSpriteFramesFromPlistWithKey(const std::string& key);
    // An image view of the asset's picture (autoreleased): frame (0, 0, picture
    // size x asset scale), content mode centre. nullptr when the picture cannot be read.
    static UIImageView* getUIImageViewWithKey(const std::string& key);

    static void purgeAll();
    static void removedAllUnused();

    // Loads the pictures of these keys in the background (read and decoded
    // off the main thread, uploaded a band at a time) and holds them, so a
    // scene built later finds them in the texture cache; what was held for
    // keys not named again is let go. Unknown keys are skipped.
    static void preloadAssets(const std::vector<std::string>& keys);
    // The files held or loading for preloadAssets (the asset's file paths).
    std::vector<std::string> preloadedFiles() const;

    // Bundle plists by name; null when missing or unreadable (nothing logged).
    static PlistValue plistRead(const std::string& name);
    static PlistValue plistGetArray(const std::string& name) { return plistRead(name); }
    static PlistValue plistGetDictionary(const std::string& name) { return plistRead(name); }
    // Writes Library/Caches/Plist/<fileName>.plist atomically; false when it cannot.
    static bool writePlist(const PlistValue& plist, const std::string& fileName);

protected:
    ~AssetManager() override;

private:
    void clearSprites();
    PlistValue readCatalogue();
    void recordFolders();
    // Notes the file each key names now, and its stamp (inode, size, time of change).
    void recordChosenFiles();
    // Drops cached textures and frames of files a key no longer names, or that were replaced.
    void dropStaleCaches(const std::map<std::string, std::pair<std::string, std::string>>& before) const;
    // The asset stored under the key, else the fallback asset, else nullptr.
    Asset* storedAssetOrFallback(const std::string& key) const;
    Asset* variantAsset(const std::string& key) const;
    // The stored asset for a direct factory; logs and answers nullptr when unknown.
    static Asset* assetForFactory(const std::string& key, const char* factory);

    std::map<std::string, Asset*> sprites_;
    // File path -> its texture held for preloadAssets (null while it loads).
    std::map<std::string, CCTexture2D*> preloaded_;
    void releasePreloaded();
    // Key -> (chosen file, its stamp) at the last load or reload.
    std::map<std::string, std::pair<std::string, std::string>> chosenFiles_;
    PlistValue spritePlistData_;
    // Key -> the bundle's entry, for keys whose entry came from a downloaded catalogue.
    std::map<std::string, PlistValue> bundleEntries_;
    int32_t deviceResolution_ = kAssetDeviceStandardPhone;
    std::string bundlePath_;
    std::string cachePath_;
};
