#pragma once
// A fading ribbon that follows a point: each frame the position last given to
// setPosition becomes a new point of a textured triangle strip once it is far
// enough from the previous points, and every point fades out over the fade
// time. The node itself stays at (0, 0); its points live in the parent's space.
//
// All storage is allocated at creation for (int)(fade x 60) + 2 points and
// never grows: faster than that, new positions are dropped until old points
// fade. In fast mode only the newest point's edges are computed; older edge
// pairs keep their texture coordinates and move down when points ahead fade.
#include <string>

#include "CCNode.h"
#include "CCProtocols.h"

class CCTexture2D;

class CCMotionStreak : public CCNode, public CCTextureProtocol, public CCRGBAProtocol {
public:
    // Autoreleased; nullptr when the fade time is not positive or the storage
    // cannot be had.
    static CCMotionStreak* streakWithFade(float fade, float minSeg, float stroke, ccColor3B color,
                                          const std::string& path);
    static CCMotionStreak* streakWithFade(float fade, float minSeg, float stroke, ccColor3B color,
                                          CCTexture2D* texture);

    // The texture comes from the shared texture cache; an empty name is a
    // precondition failure.
    bool initWithFade(float fade, float minSeg, float stroke, ccColor3B color, const std::string& path);
    // A minimum segment of exactly -1 means stroke / 5.
    bool initWithFade(float fade, float minSeg, float stroke, ccColor3B color, CCTexture2D* texture);

    // The point to follow; the node itself does not move.
    void setPosition(CGPoint position) override;
    // Sets the colour and recolours every live point, keeping its alpha.
    void tintWithColor(ccColor3B color);
    // Empties the ribbon at once.
    void reset();

    void update(float dt) override;
    void draw() override;

    // CCRGBAProtocol: the colour of new points; opacity is not supported.
    void setColor(ccColor3B color) override { color_ = color; }
    ccColor3B color() const override { return color_; }
    void setOpacity(GLubyte opacity) override;
    GLubyte opacity() const override;

    // CCTextureProtocol
    CCTexture2D* texture() const override { return texture_; }
    void setTexture(CCTexture2D* texture) override;
    ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }

    bool isFastMode() const { return fastMode_; }
    void setFastMode(bool fast) { fastMode_ = fast; }

    // --- the ribbon's state
    CGPoint followedPosition() const { return positionR_; }
    float stroke() const { return stroke_; }
    float fadeDelta() const { return fadeDelta_; }
    // Squared.
    float minSeg() const { return minSeg_; }
    uint32_t maxPoints() const { return maxPoints_; }
    uint32_t nuPoints() const { return nuPoints_; }
    const CGPoint* pointVertexes() const { return pointVertexes_; }
    const float* pointState() const { return pointState_; }
    // Two per point: the ribbon's edges.
    const ccVertex2F* vertices() const { return vertices_; }
    const ccTex2F* texCoords() const { return texCoords_; }
    // RGBA, four bytes per edge vertex.
    const GLubyte* colorPointer() const { return colorPointer_; }

protected:
    ~CCMotionStreak() override;

    CCTexture2D* texture_ = nullptr;  // retained
    CGPoint positionR_{};
    ccColor3B color_{};
    ccBlendFunc blendFunc_{};
    float stroke_ = 0.0f;
    float fadeDelta_ = 0.0f;
    float minSeg_ = 0.0f;
    uint32_t maxPoints_ = 0;
    uint32_t nuPoints_ = 0;
    CGPoint* pointVertexes_ = nullptr;
    float* pointState_ = nullptr;
    ccVertex2F* vertices_ = nullptr;
    GLubyte* colorPointer_ = nullptr;
    ccTex2F* texCoords_ = nullptr;
    bool fastMode_ = true;
};
