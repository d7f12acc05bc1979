/*
 * Builds sprite frames and keeps the rectangle, offset and untrimmed size in two forms, points and
 * pixels, so either can be read without converting. The factories forward to the initialisers. The
 * points-based initialisers convert the rectangle to pixels and pass it to the pixel-based ones.
 * Those store either a texture or only a file name, then fill both unit forms through
 * setGeometryInPixels. The rect and offset setters recompute the other form. texture() resolves a
 * bare file name through the texture cache on each call.
 */
#include "CCSpriteFrame.h"

#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "actions/CCAction.h"
#include "ccMacros.h"

CCSpriteFrame* CCSpriteFrame::frameWithTexture(CCTexture2D* texture, CGRect rect) {
    return cc_make<CCSpriteFrame>([&](CCSpriteFrame* f) { return f->initWithTexture(texture, rect); });
}

CCSpriteFrame* CCSpriteFrame::frameWithTextureFilename(const std::string& filename, CGRect rect) {
    return cc_make<CCSpriteFrame>([&](CCSpriteFrame* f) { return f->initWithTextureFilename(filename, rect); });
}

CCSpriteFrame* CCSpriteFrame::frameWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated,
                                               CGPoint offset, CGSize originalSize) {
    return cc_make<CCSpriteFrame>([&](CCSpriteFrame* f) {
        return f->initWithTexture(texture, rectInPixels, rotated, offset, originalSize);
    });
}

CCSpriteFrame* CCSpriteFrame::frameWithTextureFilename(const std::string& filename, CGRect rectInPixels,
                                                       bool rotated, CGPoint offset, CGSize originalSize) {
    return cc_make<CCSpriteFrame>([&](CCSpriteFrame* f) {
        return f->initWithTextureFilename(filename, rectInPixels, rotated, offset, originalSize);
    });
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, CGRect rect) {
    // Example: with a content scale of 2, a rect of (10,10,32,32) points becomes (20,20,64,64)
    // pixels, and that pixel size also becomes the untrimmed size.
    CGRect px = CC_RECT_POINTS_TO_PIXELS(rect);
    return initWithTexture(texture, px, false, CGPointZero, px.size);
}

bool CCSpriteFrame::initWithTextureFilename(const std::string& filename, CGRect rect) {
    CGRect px = CC_RECT_POINTS_TO_PIXELS(rect);
    return initWithTextureFilename(filename, px, false, CGPointZero, px.size);
}

bool CCSpriteFrame::initWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated, CGPoint offset,
                                    CGSize originalSize) {
    // texture() prefers texture_ over textureFilename_, so the texture stored here is what
    // texture() will answer.
    ns_assign(texture_, texture);
    setGeometryInPixels(rectInPixels, rotated, offset, originalSize);
    return true;
}

bool CCSpriteFrame::initWithTextureFilename(const std::string& filename, CGRect rectInPixels, bool rotated,
                                            CGPoint offset, CGSize originalSize) {
    // Drops any held texture so texture() falls through to the file name and the cache; an earlier
    // texture left in place would win over the name.
    CC_SAFE_RELEASE_NULL(texture_);
    textureFilename_ = filename;
    setGeometryInPixels(rectInPixels, rotated, offset, originalSize);
    return true;
}

// Points are always derived from the pixel values passed in, never taken separately; e.g. an
// offset of (4,-2) pixels at scale 2 gives offset_ (2,-1).
void CCSpriteFrame::setGeometryInPixels(CGRect rectInPixels, bool rotated, CGPoint offset, CGSize originalSize) {
    rectInPixels_ = rectInPixels;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rectInPixels);
    offsetInPixels_ = offset;
    offset_ = CC_POINT_PIXELS_TO_POINTS(offset);
    originalSizeInPixels_ = originalSize;
    originalSize_ = CC_SIZE_PIXELS_TO_POINTS(originalSize);
    rotated_ = rotated;
}

// Only the texture is reference-counted; the file name needs no release.
CCSpriteFrame::~CCSpriteFrame() { CC_SAFE_RELEASE(texture_); }

// Both rect setters recompute the other unit form, so rect() and rectInPixels() agree after either
// call.
void CCSpriteFrame::setRect(CGRect rect) {
    rect_ = rect;
    rectInPixels_ = CC_RECT_POINTS_TO_PIXELS(rect);
}

void CCSpriteFrame::setRectInPixels(CGRect rectInPixels) {
    rectInPixels_ = rectInPixels;
    rect_ = CC_RECT_PIXELS_TO_POINTS(rectInPixels);
}

void CCSpriteFrame::setOffset(CGPoint offset) {
    offset_ = offset;
    offsetInPixels_ = CC_POINT_POINTS_TO_PIXELS(offset);
}

void CCSpriteFrame::setOffsetInPixels(CGPoint offsetInPixels) {
    offsetInPixels_ = offsetInPixels;
    offset_ = CC_POINT_PIXELS_TO_POINTS(offsetInPixels);
}

CCTexture2D* CCSpriteFrame::texture() const {
    if (texture_) return texture_;
    // With only a name, each call asks the cache again and stores nothing, which keeps the method
    // const.
    if (!textureFilename_.empty()) return CCTextureCache::sharedTextureCache()->addImage(textureFilename_);
    return nullptr;
}

void CCSpriteFrame::setTexture(CCTexture2D* texture) { ns_assign(texture_, texture); }

CCSpriteFrame* CCSpriteFrame::copyWithZone() const {
    // A frame that only names its texture keeps naming it: a copy without
    // either would show nothing.
    auto* copy = new CCSpriteFrame();
    // The texture branch is also taken when the frame has neither texture nor name, so such a copy
    // has a null texture like its source.
    if (texture_ || textureFilename_.empty())
        copy->initWithTexture(texture_, rectInPixels_, rotated_, offsetInPixels_, originalSizeInPixels_);
    else
        copy->initWithTextureFilename(textureFilename_, rectInPixels_, rotated_, offsetInPixels_,
                                      originalSizeInPixels_);
    return copy;
}

std::string CCSpriteFrame::description() const {
    // Prints "(null)" for a frame without a file name even when it holds a texture object.
    return ns::format("<%s = %s | Texture=%s, Rect = (%.2f,%.2f,%.2f,%.2f)> rotated:%d", className().c_str(),
                      ns::hexAddress(this).c_str(), textureFilename_.empty() ? "(null)" : textureFilename_.c_str(),
                      rect_.origin.x, rect_.origin.y, rect_.size.width, rect_.size.height, int(rotated_));
}
