#pragma once
// A sprite built from an asset key, drawn at the asset's scale, whose content
// size is its displayed size (texture rectangle x scale). Given a delegate it
// joins the shared TouchHandler and hit-tests every tap against its own
// rectangle in node space, (0, 0, content size / scale), whether or not it is
// visible or on stage, and reports touched, not touched or double-tapped (see
// CCSpriteTouchableDelegate.h). A double tap counts only after a tap inside
// armed it. Setting the delegate to null, or cleaning the sprite up, leaves
// the handler again.
//
// isAnimating is for the owner to set while it animates the sprite's scale:
// the content size then follows the current scale and the hit rectangle is
// the content size itself.
#include <string>

#include "CCSprite.h"
#include "touch/AssetProtocol.h"
#include "touch/CCSpriteTouchableDelegate.h"
#include "touch/TouchHandlerDelegate.h"

class Asset;
class CCTexture2D;

class CCSpriteTouchable : public CCSprite,
                          public TouchHandlerTapDelegate,
                          public TouchHandlerDoubleTapDelegate,
                          public AssetProtocol {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCSpriteTouchable* spriteWithAssetKey(const std::string& key);
    static CCSpriteTouchable* spriteWithAsset(Asset* asset);
    static CCSpriteTouchable* spriteWithAssetKey(const std::string& key, const std::string& frameName);
    static CCSpriteTouchable* spriteWithAssetKeyFromBatchNode(const std::string& key, const std::string& frameName);
    static CCSpriteTouchable* spriteWithAssetKey(const std::string& key, CCTexture2D* texture);

    CCSpriteTouchable() = default;

    // --- AssetProtocol
    // The catalogue's entry for the key (variants and fallback included).
    bool initWithAssetKey(const std::string& key) override;
    // The sprite of the asset's file at the asset's scale; false for a null asset or an unloadable file.
    bool initWithAsset(Asset* asset) override;
    // The sprite frame named frameName + ".png", at the key's asset scale.
    bool initWithAssetKey(const std::string& key, const std::string& frameName);
    // The sprite frame named frameName as it is, at the key's asset scale.
    bool initWithAssetKeyFromBatchNode(const std::string& key, const std::string& frameName);
    // The texture, at the key's asset scale.
    bool initWithAssetKey(const std::string& key, CCTexture2D* texture);
    using CCSprite::initWithTexture;

    // --- delegate (not retained)
    CCSpriteTouchableDelegate* delegate() const { return delegate_; }
    // A delegate joins the shared TouchHandler (again each time it is set); null leaves it.
    void setDelegate(CCSpriteTouchableDelegate* delegate);

    // --- TouchHandlerDelegate
    void _didTapLocation(CGPoint location) override;
    void _didDoubleTapLocation(CGPoint location) override;

    // The hit rectangle in node space.
    CGRect hitRect() const;

    Asset* asset() const { return asset_; }
    bool isAnimating() const { return isAnimating_; }
    void setIsAnimating(bool animating) { isAnimating_ = animating; }
    bool isDoubleTapEnabled() const { return isDoubleTapEnabled_; }
    // The position last asked for through setPosition, before the adjustment of flipped sprites.
    CGPoint absolutePosition() const { return absolutePosition_; }

    // --- overrides
    // Flipped sprites drawn from a file of the other density are moved to
    // where the flip puts their picture.
    void setPosition(CGPoint p) override;
    // While animating: the texture rectangle x the current scale.
    CGSize contentSize() const override;
    // Keeps the content size the displayed size: it changes by the ratio of the new scale to the old.
    void setScale(float s) override;
    // Leaves the TouchHandler when a delegate is set.
    void cleanup() override;

protected:
    ~CCSpriteTouchable() override;

private:
    // Node scale = asset scale, content size = texture rectangle x scale.
    void applyAssetScale();
    bool initWithAssetFrame(const std::string& key, const std::string& frameName);

    Asset* asset_ = nullptr;                          // retained
    CCSpriteTouchableDelegate* delegate_ = nullptr;   // not retained
    bool isDoubleTapEnabled_ = false;
    bool isAnimating_ = false;
    CGPoint absolutePosition_{};
};
