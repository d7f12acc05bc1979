#pragma once
// An off-screen drawing target: a node owning a framebuffer whose colour
// attachment is a texture, shown through a child sprite. Between begin() and
// end() everything drawn lands in the texture. The texture is a power of two
// on each side; the picture takes its lower-left (width x scale, height x scale)
// pixels. begin/end pairs must not nest: each begin() overwrites the saved
// framebuffer binding.
#include <GLES2/gl2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "CCNode.h"
#include "CCTexture2D.h"

class CCSprite;
class UIImage;

// Encodings of the read-back.
enum tCCImageFormat : int {
    kCCImageFormatJPG = 0,
    kCCImageFormatPNG = 1,
    kCCImageFormatRawData = 2,
};

class CCRenderTexture : public CCNode {
public:
    // Autoreleased; nullptr when the initialiser refuses. Width and height in points.
    static CCRenderTexture* renderTextureWithWidth(int w, int h, CCTexture2DPixelFormat format);
    static CCRenderTexture* renderTextureWithWidth(int w, int h);

    CCRenderTexture() = default;
    // A8 is a precondition failure ("only RGB and RGBA formats are valid for a
    // render texture"); a framebuffer the GL refuses throws ns::Exception
    // "Render Texture" after restoring the previous binding and freeing its own.
    virtual bool initWithWidth(int w, int h, CCTexture2DPixelFormat format);
    bool initWithWidth(int w, int h);

    // Redirects drawing into the texture (matrix pushed, viewport set, framebuffer bound).
    void begin();
    // begin(), then clears colour and depth to (r, g, b, a), keeping the GL clear colour.
    void beginWithClear(float r, float g, float b, float a);
    // Binds the saved framebuffer, pops the matrix and restores the director's viewport.
    void end();
    // beginWithClear() then end().
    void clear(float r, float g, float b, float a);

    // The picture (content size in pixels, rows top first, straight alpha) with
    // the content scale as its scale; autoreleased. nullptr when memory fails.
    // Only RGBA8888 ("only RGBA8888 can be saved as image").
    UIImage* getUIImageFromBuffer();
    // The same for the part inside x, y, w, h (pixels, origin at the picture's
    // top left), clipped to the picture; nullptr when none of it lies inside.
    UIImage* getUIImageFromBuffer(int x, int y, int w, int h);
    // JPEG (quality 1.0, kCCImageFormatJPG and any unknown value), PNG, or raw
    // RGBA top row first (width x 4 x height bytes, premultiplied as drawn).
    // Empty optional when memory or the encoder fails.
    std::optional<std::vector<uint8_t>> getUIImageAsDataFromBuffer(int format);
    // The raw read-back into `rows`, its memory reused when large enough (a
    // fresh window-sized buffer costs a page fault every 4 KiB); width and
    // height in pixels. False when memory fails or the format is not RGBA8888.
    bool readRawRows(std::vector<uint8_t>& rows, int& width, int& height);
    // JPEG into the documents-relative path the file lookup gives for `name`.
    bool saveBuffer(const std::string& name);
    // Written atomically; false when the read-back or the write fails.
    bool saveBuffer(const std::string& name, int format);

    CCSprite* sprite() const { return sprite_; }
    void setSprite(CCSprite* sprite) { sprite_ = sprite; }
    CCTexture2D* texture() const { return texture_; }
    GLuint fbo() const { return fbo_; }
    CCTexture2DPixelFormat pixelFormat() const { return CCTexture2DPixelFormat(pixelFormat_); }

    // The GL storage of the last render textures freed is kept for the next
    // ones of the same size: a new window-sized texture costs the GL zeroing
    // megabytes of fresh memory, page by page, in the frame that makes it.
    // Called by the director on a memory warning and before its GL goes.
    static void purgeKeptStorage();

protected:
    ~CCRenderTexture() override;

    // Reads the content rectangle (bottom row first) into `out`; false when memory fails.
    bool readPixels(std::vector<uint8_t>& out, int& w, int& h);
    // The rectangle at x, y (pixels, GL's origin at the bottom left) of w x h.
    bool readPixels(std::vector<uint8_t>& out, int x, int y, int w, int h);

    GLuint fbo_ = 0;  // owned
    GLint oldFBO_ = 0;
    CCTexture2D* texture_ = nullptr;  // kept alive by the sprite
    CCSprite* sprite_ = nullptr;      // owned through the child list
    uint32_t pixelFormat_ = kCCTexture2DPixelFormat_RGBA8888;
};
