#pragma once
// The process-wide table of named sprite frames and frame-name aliases, filled
// from sprite-sheet property lists (formats 0 to 3, XML or binary).
//
// Sheets may come from a download: a sheet that cannot be read, a format the
// cache does not know, and any frame entry with a missing or wrongly typed
// value or a malformed geometry string are logged and left out, never trusted.
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "foundation/NSObject.h"

class CCSpriteFrame;
class CCTexture2D;
class PlistValue;

class CCSpriteFrameCache : public NSObject {
public:
    // Made on first use.
    static CCSpriteFrameCache* sharedSpriteFrameCache();
    // Releases the shared cache and forgets it.
    static void purgeSharedSpriteFrameCache();

    // A second instance while the shared one exists is a precondition failure.
    CCSpriteFrameCache();
    bool init();

    // --- adding sheets (a null texture or an empty name is a precondition failure)
    void addSpriteFramesWithDictionary(const PlistValue& dictionary, const std::string& textureFilename);
    void addSpriteFramesWithDictionary(const PlistValue& dictionary, CCTexture2D* texture);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFilename);
    void addSpriteFramesWithFile(const std::string& plist, CCTexture2D* texture);
    // The texture is the sheet's "textureFileName" beside the plist, else the plist's name with ".png".
    void addSpriteFramesWithFile(const std::string& plist);
    // Replaces any frame of that name.
    void addSpriteFrame(CCSpriteFrame* frame, const std::string& name);

    // The frame of that name, else the frame the alias names, else nullptr.
    CCSpriteFrame* spriteFrameByName(const std::string& name) const;

    // --- removing
    void removeSpriteFrames();
    // Frames that nothing but the cache holds; aliases stay.
    void removeUnusedSpriteFrames();
    // An alias removes the frame it names and the alias itself.
    void removeSpriteFrameByName(const std::string& name);
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromDictionary(const PlistValue& dictionary);
    // Frames whose texture is this one (a frame that names its texture loads it to answer).
    void removeSpriteFramesFromTexture(CCTexture2D* texture);

    // Number of frames held.
    size_t count() const { return spriteFrames_.size(); }
    // "<CCSpriteFrameCache = ADDRESS | num of sprite frames =  N>"
    std::string description() const override;

protected:
    ~CCSpriteFrameCache() override;

private:
    // Exactly one of texture and textureFilename is used; neither gives frames without a texture.
    void addSpriteFrames(const PlistValue& dictionary, CCTexture2D* texture, const std::string* textureFilename);

    std::unordered_map<std::string, CCSpriteFrame*> spriteFrames_;  // values retained
    std::unordered_map<std::string, std::string> spriteFramesAliases_;
    // Sheet files as they were read (place, size, time of change, texture's
    // file name) whose frames are all still here, so loading them again need
    // not read them again. Any removal or replaced frame forgets them all.
    std::unordered_set<std::string> loadedSheets_;
};
