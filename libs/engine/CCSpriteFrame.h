#pragma once
// One picture inside a texture: its rectangle, whether it is stored turned by
// 90 degrees, and where the trimmed rectangle sits in the untrimmed picture.
// Geometry is kept in points and in pixels (pixels = points x content scale).
// A frame holds either its texture or only the texture's file name, in which
// case every texture() asks the texture cache.
#include <string>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"

class CCTexture2D;

class CCSpriteFrame : public NSObject {
public:
    // Autoreleased; nullptr when the initialiser refuses.
    static CCSpriteFrame* frameWithTexture(CCTexture2D* texture, CGRect rect);
    static CCSpriteFrame* frameWithTextureFilename(const std::string& filename, CGRect rect);
    static CCSpriteFrame* frameWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated, CGPoint offset,
                                           CGSize originalSize);
    static CCSpriteFrame* frameWithTextureFilename(const std::string& filename, CGRect rectInPixels, bool rotated,
                                                   CGPoint offset, CGSize originalSize);

    CCSpriteFrame() = default;
    // Rectangle in points; not rotated, no offset, untrimmed size = the rectangle's.
    bool initWithTexture(CCTexture2D* texture, CGRect rect);
    bool initWithTextureFilename(const std::string& filename, CGRect rect);
    // Rectangle, offset and size in pixels.
    bool initWithTexture(CCTexture2D* texture, CGRect rectInPixels, bool rotated, CGPoint offset,
                         CGSize originalSize);
    bool initWithTextureFilename(const std::string& filename, CGRect rectInPixels, bool rotated, CGPoint offset,
                                 CGSize originalSize);

    CGRect rect() const { return rect_; }
    void setRect(CGRect rect);
    CGRect rectInPixels() const { return rectInPixels_; }
    void setRectInPixels(CGRect rectInPixels);
    bool rotated() const { return rotated_; }
    void setRotated(bool rotated) { rotated_ = rotated; }
    CGPoint offset() const { return offset_; }
    void setOffset(CGPoint offset);
    CGPoint offsetInPixels() const { return offsetInPixels_; }
    void setOffsetInPixels(CGPoint offsetInPixels);
    CGSize originalSize() const { return originalSize_; }
    void setOriginalSize(CGSize size) { originalSize_ = size; }
    CGSize originalSizeInPixels() const { return originalSizeInPixels_; }
    void setOriginalSizeInPixels(CGSize size) { originalSizeInPixels_ = size; }
    const std::string& textureFilename() const { return textureFilename_; }

    // The held texture, else the texture cache's texture of the file name (not
    // stored in the frame), else nullptr.
    CCTexture2D* texture() const;
    void setTexture(CCTexture2D* texture);

    // A new frame with the same texture or file name and geometry.
    CCSpriteFrame* copyWithZone() const override;
    // "<CCSpriteFrame = ADDRESS | Texture=NAME, Rect = (x,y,w,h)> rotated:N"
    std::string description() const override;

protected:
    ~CCSpriteFrame() override;

private:
    void setGeometryInPixels(CGRect rectInPixels, bool rotated, CGPoint offset, CGSize originalSize);

    CGRect rect_{};
    CGRect rectInPixels_{};
    bool rotated_ = false;
    CGPoint offset_{};
    CGPoint offsetInPixels_{};
    CGSize originalSize_{};
    CGSize originalSizeInPixels_{};
    CCTexture2D* texture_ = nullptr;  // owned
    std::string textureFilename_;
};
