#include "CCRenderTexture.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <memory>
#include <new>
#include <utility>

#include "CCDirector.h"
#include "CCSprite.h"
#include "Platforms/Linux/EAGLView.h"
#include "Support/CCFileUtils.h"
#include "Support/ccUtils.h"
#include "actions/CCAction.h"
#include "foundation/AppPaths.h"
#include "gl/EAGLContext.h"
#include "image/ImageEncoder.h"
#include "image/UIImage.h"
#include "kazmath/kmGL.h"
#include "kazmath/kmMat4.h"

namespace {
GLint boundFramebuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &fbo);
    return fbo;
}

// The viewport the director uses for a surface of `size` pixels.
void setViewportLikeTheDirector(CGSize size) {
    float s = ccContentScaleFactor;
    CCDirector* director = CCDirector::existingDirector();
    if (director && director->projection() == kCCDirectorProjection3D && s != 1.0f)
        glViewport(GLint(-size.width / 2), GLint(-size.height / 2), GLsizei(size.width * s), GLsizei(size.height * s));
    else
        glViewport(0, 0, GLsizei(size.width * s), GLsizei(size.height * s));
}

// Rows in reverse order (GL's bottom-up read into top-down).
// In place: a second window-sized buffer (zeroed, then faulted in page by
// page) cost more than the read-back itself.
void flipRows(std::vector<uint8_t>& pixels, int w, int h) {
    const size_t row = size_t(w) * 4;
    for (int top = 0, bottom = h - 1; top < bottom; ++top, --bottom)
        std::swap_ranges(pixels.data() + size_t(top) * row, pixels.data() + size_t(top + 1) * row,
                         pixels.data() + size_t(bottom) * row);
}

// The texture and framebuffer of a freed render texture, kept for the next
// one of the same pixel size and format in the same GL context.
struct KeptStorage {
    CCTexture2D* texture = nullptr;  // retained
    GLuint fbo = 0;
    uint32_t pixelsW = 0, pixelsH = 0, format = 0;
    EAGLContext* context = nullptr;
};
// A scene change frees the old scene's two window-sized pictures while the
// new scene makes its own: two are enough to make the next ones free.
constexpr size_t kKeptStorages = 2;
std::vector<KeptStorage> keptStorage;

void dropStorage(KeptStorage& kept) {
    if (kept.fbo && EAGLContext::currentContext() == kept.context) glDeleteFramebuffers(1, &kept.fbo);
    CC_SAFE_RELEASE_NULL(kept.texture);
}

bool takeStorage(uint32_t pixelsW, uint32_t pixelsH, uint32_t format, CCTexture2D** texture, GLuint* fbo) {
    EAGLContext* context = EAGLContext::currentContext();
    for (auto it = keptStorage.begin(); it != keptStorage.end(); ++it) {
        if (it->pixelsW != pixelsW || it->pixelsH != pixelsH || it->format != format || it->context != context)
            continue;
        *texture = it->texture;  // the caller's reference now
        *fbo = it->fbo;
        keptStorage.erase(it);
        return true;
    }
    return false;
}

void keepStorage(KeptStorage kept) {
    if (keptStorage.size() >= kKeptStorages) {
        dropStorage(keptStorage.front());
        keptStorage.erase(keptStorage.begin());
    }
    keptStorage.push_back(kept);
}

bool writeAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::path target(path);
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::filesystem::path temporary = target;
    temporary += ".part";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) return false;
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        file.close();
        if (!file) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}
}  // namespace

CCRenderTexture* CCRenderTexture::renderTextureWithWidth(int w, int h, CCTexture2DPixelFormat format) {
    return cc_make<CCRenderTexture>([&](CCRenderTexture* r) { return r->initWithWidth(w, h, format); });
}

CCRenderTexture* CCRenderTexture::renderTextureWithWidth(int w, int h) {
    return renderTextureWithWidth(w, h, kCCTexture2DPixelFormat_RGBA8888);
}

bool CCRenderTexture::initWithWidth(int w, int h) { return initWithWidth(w, h, kCCTexture2DPixelFormat_RGBA8888); }

bool CCRenderTexture::initWithWidth(int w, int h, CCTexture2DPixelFormat format) {
    if (!CCNode::init()) return false;
    NSAssert(format != kCCTexture2DPixelFormat_A8, "only RGB and RGBA formats are valid for a render texture");
    if (format == kCCTexture2DPixelFormat_A8) return false;

    oldFBO_ = boundFramebuffer();

    float scale = ccContentScaleFactor;
    uint32_t pixelsW = w > 0 ? uint32_t(float(w) * scale) : 0;
    uint32_t pixelsH = h > 0 ? uint32_t(float(h) * scale) : 0;
    uint32_t powW = ccRoundUpToPowerOfTwo(pixelsW);
    uint32_t powH = ccRoundUpToPowerOfTwo(pixelsH);

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    if (maxSize > 0 && (powW > uint32_t(maxSize) || powH > uint32_t(maxSize))) {
        CCLOG("engine: CCRenderTexture: %ux%u is larger than the GL allows (%d)", powW, powH, int(maxSize));
        return false;
    }

    if (takeStorage(pixelsW, pixelsH, uint32_t(format), &texture_, &fbo_)) {
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    } else {
        // Released on every way out, a throwing precondition included. No pixels
        // are handed over: zeroing a window-sized buffer here and copying it into
        // the texture cost two passes over megabytes on this thread; the GL clears
        // it below instead.
        std::unique_ptr<CCTexture2D, void (*)(CCTexture2D*)> texture(new CCTexture2D(),
                                                                     [](CCTexture2D* t) { t->release(); });
        if (!texture->initWithData(nullptr, format, powW, powH, CGSizeMake(float(pixelsW), float(pixelsH))))
            return false;
        // Storage the GL could not make leaves the framebuffer incomplete (below).
        texture_ = texture.release();

        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->name(), 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Leave GL as it was: the caller's framebuffer bound, ours and the texture gone.
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_));
            glDeleteFramebuffers(1, &fbo_);
            fbo_ = 0;
            CC_SAFE_RELEASE_NULL(texture_);
            NSAssert(false, "Could not attach texture to framebuffer");
            return false;
        }
    }
    pixelFormat_ = uint32_t(format);

    // A new picture is transparent black, all of it: kept storage still holds
    // an earlier picture.
    GLfloat savedClear[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, savedClear);
    const GLboolean scissor = glIsEnabled(GL_SCISSOR_TEST);
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glClearColor(savedClear[0], savedClear[1], savedClear[2], savedClear[3]);
    if (scissor) glEnable(GL_SCISSOR_TEST);

    texture_->setAliasTexParameters();

    sprite_ = CCSprite::spriteWithTexture(texture_);
    texture_->release();  // the sprite holds it now
    if (!sprite_) {
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_));
        texture_ = nullptr;
        return false;
    }
    sprite_->setScaleY(-1);
    addChild(sprite_);
    sprite_->setBlendFunc(ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA});

    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_));
    return true;
}

CCRenderTexture::~CCRenderTexture() {
    // Kept only when nothing else can still show or draw into the texture, and
    // only in the director's context, which the director purges before it goes.
    const bool unshared = texture_ && sprite_ && sprite_->texture() == texture_ && texture_->retainCount() == 1 &&
                          sprite_->retainCount() == 1;
    CCDirector* director = CCDirector::existingDirector();
    EAGLContext* context = EAGLContext::currentContext();
    const bool directors = director && director->openGLView() && context && director->openGLView()->context() == context;
    if (fbo_ && unshared && directors) {
        const CGSize pixels = texture_->contentSizeInPixels();
        keepStorage(KeptStorage{ns_retain(texture_), fbo_, uint32_t(pixels.width), uint32_t(pixels.height),
                                pixelFormat_, context});
        return;
    }
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
}

void CCRenderTexture::purgeKeptStorage() {
    for (KeptStorage& kept : keptStorage) dropStorage(kept);
    keptStorage.clear();
}

void CCRenderTexture::begin() {
    if (!texture_) return;
    kmGLPushMatrix();

    CGSize texSize = texture_->contentSizeInPixels();
    CCDirector* director = CCDirector::existingDirector();
    CGSize winSize = director ? director->winSizeInPixels() : texSize;
    float widthRatio = texSize.width > 0 ? winSize.width / texSize.width : 1.0f;
    float heightRatio = texSize.height > 0 ? winSize.height / texSize.height : 1.0f;
    if (widthRatio == 0) widthRatio = 1.0f;
    if (heightRatio == 0) heightRatio = 1.0f;

    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, -1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                 1.0f / heightRatio, -1, 1);
    kmGLMultMatrix(&ortho);

    setViewportLikeTheDirector(texSize);

    oldFBO_ = boundFramebuffer();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    GLfloat saved[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

void CCRenderTexture::end() {
    if (!texture_) return;
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(oldFBO_));
    kmGLPopMatrix();
    CCDirector* director = CCDirector::existingDirector();
    if (director) setViewportLikeTheDirector(director->winSizeInPixels());
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

bool CCRenderTexture::readPixels(std::vector<uint8_t>& out, int& w, int& h) {
    CGSize size = texture_->contentSizeInPixels();
    return readPixels(out, 0, 0, w = int(size.width), h = int(size.height));
}

bool CCRenderTexture::readPixels(std::vector<uint8_t>& out, int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) return false;
    try {
        // All of it is read over: a buffer of the right size is not cleared first.
        out.resize(size_t(w) * 4 * size_t(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    begin();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
    end();
    return true;
}

UIImage* CCRenderTexture::getUIImageFromBuffer() {
    const CGSize size = texture_ ? texture_->contentSizeInPixels() : CGSizeZero;
    return getUIImageFromBuffer(0, 0, int(size.width), int(size.height));
}

UIImage* CCRenderTexture::getUIImageFromBuffer(int x, int y, int w, int h) {
    NSAssert(pixelFormat_ == kCCTexture2DPixelFormat_RGBA8888, "only RGBA8888 can be saved as image");
    if (pixelFormat_ != kCCTexture2DPixelFormat_RGBA8888 || !texture_) return nullptr;
    const CGSize size = texture_->contentSizeInPixels();
    const int left = std::max(x, 0), top = std::max(y, 0);
    const int right = std::min(x + w, int(size.width)), bottom = std::min(y + h, int(size.height));
    CGImage image;
    // GL counts rows from the bottom.
    if (!readPixels(image.pixels, left, int(size.height) - bottom, right - left, bottom - top)) return nullptr;
    w = right - left;
    h = bottom - top;
    flipRows(image.pixels, w, h);
    ns::unpremultiplyAlpha(image.pixels);
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.bitsPerComponent = 8;
    image.alphaInfo = kCGImageAlphaLast;
    image.colorSpace = CGColorSpaceModel::RGB;
    return UIImage::imageWithCGImage(std::move(image), ccContentScaleFactor, UIImageOrientationUp);
}

bool CCRenderTexture::readRawRows(std::vector<uint8_t>& rows, int& width, int& height) {
    NSAssert(pixelFormat_ == kCCTexture2DPixelFormat_RGBA8888, "only RGBA8888 can be saved as image");
    if (pixelFormat_ != kCCTexture2DPixelFormat_RGBA8888 || !texture_) return false;
    if (!readPixels(rows, width, height)) return false;
    flipRows(rows, width, height);
    return true;
}

std::optional<std::vector<uint8_t>> CCRenderTexture::getUIImageAsDataFromBuffer(int format) {
    std::vector<uint8_t> rows;
    int w = 0, h = 0;
    if (!readRawRows(rows, w, h)) return std::nullopt;

    std::vector<uint8_t> encoded;
    if (format == kCCImageFormatRawData) return rows;
    if (format == kCCImageFormatPNG) {
        ns::unpremultiplyAlpha(rows);
        if (!ns::encodePNG(w, h, rows.data(), encoded)) return std::nullopt;
    } else {
        // Premultiplied colour is the picture over black, which is what a JPEG keeps.
        if (!ns::encodeJPEG(w, h, rows.data(), 1.0f, encoded)) return std::nullopt;
    }
    return encoded;
}

bool CCRenderTexture::saveBuffer(const std::string& name) { return saveBuffer(name, kCCImageFormatJPG); }

bool CCRenderTexture::saveBuffer(const std::string& name, int format) {
    if (name.empty()) return false;
    std::optional<std::vector<uint8_t>> data = getUIImageAsDataFromBuffer(format);
    if (!data) return false;
    // The bundle is read-only: relative names land in the documents folder.
    std::filesystem::path path(name);
    std::string full = path.is_absolute() ? name : (std::filesystem::path(ns::documentsPath()) / path).string();
    return writeAtomically(full, *data);
}
